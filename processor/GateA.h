#pragma once

#include "FirstOrderFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Threshold in dB of a "decimator" amount; the editor prints the same value.
float gateAThresholdDb (float amount) noexcept;

// Gate A: a soft gate on the band above 40 Hz, driven by a 100 Hz high-passed side chain.
class GateA
{
public:
    GateA() noexcept { prepare (48000.0); }

    // Coefficients that depend on the rate alone are formed once here, not per block.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Processes the first min(channels, 2) channels of the whole block in place.
    void processGateA (juce::AudioBuffer<float>& buffer, float amount) noexcept;

    float gateAHighPassX1;
    float gateAHighPassY1;
    float gateAGainX1;
    float gateAGainY1;
    std::array<float, 2> gateALowPassX1;
    std::array<float, 2> gateALowPassY1;
    float gateAEnvelope;
    float gateASmoothedGain;
    std::int32_t gateADenormalCounter;

private:
    float attackFactor = 0.0f;
    float releaseFactor = 0.0f;
    FirstOrderCoefficients sideChainHighPass {};
    FirstOrderCoefficients gainSmoother {};
    FirstOrderCoefficients bandSplit {};
};
