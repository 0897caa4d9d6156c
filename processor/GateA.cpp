#include "GateA.h"

void GateA::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void GateA::reset() noexcept
{
    gateASmoothedGain = 1.0f;
}

void GateA::processGateA (juce::AudioBuffer<float>&, float) noexcept
{
    gateASmoothedGain = 1.0f;
}
