#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Gate A: a soft gate on the band above 40 Hz, driven by a 100 Hz high-passed side chain.
class GateA
{
public:
    GateA() noexcept { reset(); }

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Processes the first min(channels, 2) channels of the whole block in place.
    void processGateA (juce::AudioBuffer<float>& buffer, float amount) noexcept;

    float gateASmoothedGain;

private:
    double sampleRate = 48000.0;
};
