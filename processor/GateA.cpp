/*
 * Implements Gate A, a soft gate run block by block. Per sample, a high-passed side chain feeds a
 * rectified envelope with separate attack and release. Where the envelope is below the threshold,
 * it sets a target gain, which a low-pass smooths before it scales the band above a 40 Hz split.
 * prepare sets the rate-dependent coefficients and then resets; the filter and envelope memories
 * persist in public fields between blocks.
 */
#include "GateA.h"

#include "GainMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
constexpr float sideChainHighPassHz = 100.0f;
constexpr float gainSmootherHz = 160.0f;
constexpr float bandSplitHz = 40.0f;
constexpr float attackSeconds = 0.05f;
constexpr float releaseSeconds = 0.1f;
constexpr std::int32_t flushInterval = 32;
constexpr float envelopeFlushLevel = 0.00001f;

// 10^(-1 / (t * fs)): the envelope moves by a factor of ten per time constant.
float decadeCoefficient (double sampleRate, float seconds) noexcept
{
    // Example at 48 kHz: 0.1 s gives 4800 samples and a coefficient of 10^(-1/4800), about 0.99952
    // per sample.
    const auto samples = static_cast<float> (sampleRate * static_cast<double> (seconds));
    return std::pow (10.0f, -1.0f / samples);
}
} // namespace

float gateAThresholdDb (float amount) noexcept
{
    // The amount is clamped to 0..1 and mapped linearly: 0 gives -85 dB, 0.5 gives -45 dB and 1
    // gives -5 dB.
    return std::min (std::max (amount, 0.0f), 1.0f) * 80.0f - 85.0f;
}

void GateA::prepare (double sampleRate) noexcept
{
    // The attack factor is the share of the gap to a louder level closed per sample, about 0.00096
    // at 48 kHz; the release factor multiplies the envelope directly.
    attackFactor = 1.0f - decadeCoefficient (sampleRate, attackSeconds);
    releaseFactor = decadeCoefficient (sampleRate, releaseSeconds);
    sideChainHighPass = firstOrderHighPass (sampleRate, sideChainHighPassHz);
    gainSmoother = firstOrderLowPass (sampleRate, gainSmootherHz);
    bandSplit = firstOrderLowPass (sampleRate, bandSplitHz);
    reset();
}

void GateA::reset() noexcept
{
    gateAHighPassX1 = 0.0f;
    gateAHighPassY1 = 0.0f;
    gateAGainX1 = 0.0f;
    gateAGainY1 = 0.0f;
    gateALowPassX1 = { 0.0f, 0.0f };
    gateALowPassY1 = { 0.0f, 0.0f };
    gateAEnvelope = 0.0f;
    gateASmoothedGain = 1.0f;
    gateADenormalCounter = 0;
}

void GateA::processGateA (juce::AudioBuffer<float>& buffer, float amount) noexcept
{
    // Only two channels are processed because the band-split state holds two entries.
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (amount <= minActiveAmount)
    {
        // Switching off drops the state at once, so the next switch-on starts from silence.
        reset();
        return;
    }

    const float threshold = std::pow (10.0f, gateAThresholdDb (amount) / 20.0f);
    const float channelCount = static_cast<float> (numChannels);
    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int channel = 0; channel < numChannels; ++channel)
            sum += channels[channel][i];
        // Twice the mean, which for two channels is their plain sum.
        const float sideChain = sum / channelCount * 2.0f;

        const float level = std::abs (firstOrderStep (sideChain, gateAHighPassX1, gateAHighPassY1, sideChainHighPass));
        if (level >= gateAEnvelope)
            gateAEnvelope = (level - gateAEnvelope) * attackFactor + gateAEnvelope;
        else
            gateAEnvelope = releaseFactor * gateAEnvelope;

        // Below the threshold the gain is proportional to the envelope: the level drops by as
        // many decibels again as it lies below the threshold.
        const float target = gateAEnvelope >= threshold ? 1.0f : std::min (std::max (gateAEnvelope / threshold, 0.0f), 1.0f);
        const float gain = firstOrderStep (target, gateAGainX1, gateAGainY1, gainSmoother);
        gateASmoothedGain = gain;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto index = static_cast<std::size_t> (channel);
            const float x = channels[channel][i];
            const float low = firstOrderStep (x, gateALowPassX1[index], gateALowPassY1[index], bandSplit);
            // x - low is the band above 40 Hz; only it is scaled, and the low band passes
            // unchanged.
            channels[channel][i] = (x - low) * gain + low;
        }

        if (++gateADenormalCounter == flushInterval)
        {
            gateADenormalCounter = 0;
            // The release only multiplies, so the envelope would keep shrinking toward zero; every
            // 32 samples a level below 1e-5 is set to zero.
            if (gateAEnvelope < envelopeFlushLevel)
                gateAEnvelope = 0.0f;
        }
    }
}
