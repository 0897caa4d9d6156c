#include "MinimumPhaseFilter.h"

#include "SpectralState.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr int hopSize = SpectralState::hopSize;
constexpr int firLength = SpectralState::firLength;
constexpr int historyLength = firLength - 1;
constexpr int cepstrumSize = SpectralState::cepstrumSize;
constexpr int cepstrumHalf = cepstrumSize / 2;
constexpr float logGainFloor = 1.0e-7f;

// The delay lines grow downwards: each new sample goes one index below the newest one.
int newestPositionAfterWrite (int position) noexcept
{
    return position == 0 ? firLength - 1 : position - 1;
}

// Stores a hop's input as the newest samples of a channel's circular delay line.
void feedDelayLine (SpectralState& state, int channel, const float* input, int length) noexcept
{
    auto* line = state.delayLines[channel];
    int position = state.delayWritePositions[channel];
    for (int i = 0; i < length; ++i)
    {
        position = newestPositionAfterWrite (position);
        line[position] = input[i];
    }
    state.delayWritePositions[channel] = position;
}

// Runs both filters over the outputCount samples that follow the 127 history samples. The
// vector lanes run over neighbouring outputs, so each output still sums its 128 products in
// tap order, bit for bit as a dot product over the circular delay line would.
void filterBothInto (const float* previousTaps, const float* taps, const float* history, int outputCount,
                     float* previousOutputs, float* outputs) noexcept
{
    std::fill (previousOutputs, previousOutputs + outputCount, 0.0f);
    std::fill (outputs, outputs + outputCount, 0.0f);
    for (int j = 0; j < firLength; ++j)
    {
        const float previousTap = previousTaps[j];
        const float tap = taps[j];
        const float* input = history + historyLength - j;
        for (int i = 0; i < outputCount; ++i)
        {
            previousOutputs[i] += previousTap * input[i];
            outputs[i] += tap * input[i];
        }
    }
}

// The design's exponents are finite; for them this gives the library's values without its
// classification of every argument. Anything else takes the library's route.
juce::dsp::Complex<float> complexExp (juce::dsp::Complex<float> z) noexcept
{
    const float a = z.real();
    const float b = z.imag();
    if (std::isfinite (a) && std::isfinite (b) && a <= 88.0f)
    {
        const float magnitude = std::exp (a);
        return { magnitude * std::cos (b), magnitude * std::sin (b) };
    }
    return std::exp (z);
}

void setUnitImpulse (float* taps) noexcept
{
    std::fill (taps, taps + firLength, 0.0f);
    taps[0] = 1.0f;
}
} // namespace

void designMinimumPhaseFilter (SpectralState& state) noexcept
{
    std::copy (std::begin (state.firTaps), std::end (state.firTaps), state.previousFirTaps);

    auto* buffer = state.cepstrumBuffer;
    auto* spectrum = state.cepstrumSpectrum;

    // The 1024-point grid's even bins are the 512-point grid; mirroring them gives an even, real spectrum.
    for (int n = 0; n <= cepstrumHalf; ++n)
        buffer[n] = { std::log (std::max (state.smoothedGains[2 * n], logGainFloor)), 0.0f };
    for (int j = cepstrumHalf + 1; j < cepstrumSize; ++j)
        buffer[j] = buffer[cepstrumSize - j];

    state.cepstrumFft.perform (buffer, spectrum, true);

    // Folding the real cepstrum onto its causal half gives the minimum-phase cepstrum.
    buffer[0] = { spectrum[0].real(), 0.0f };
    for (int j = 1; j < cepstrumHalf; ++j)
        buffer[j] = { 2.0f * spectrum[j].real(), 0.0f };
    buffer[cepstrumHalf] = { spectrum[cepstrumHalf].real(), 0.0f };
    for (int j = cepstrumHalf + 1; j < cepstrumSize; ++j)
        buffer[j] = { 0.0f, 0.0f };

    state.cepstrumFft.perform (buffer, spectrum, false);

    for (int j = 0; j < cepstrumSize; ++j)
        buffer[j] = complexExp (spectrum[j]);

    state.cepstrumFft.perform (buffer, spectrum, true);

    for (int j = 0; j < firLength; ++j)
        state.firTaps[j] = spectrum[j].real() * state.firTaper[j];
}

void applyMinimumPhaseFilter (SpectralState& state, float* const* channels, int numChannels, int start, int length) noexcept
{
    float weights[hopSize];
    for (int i = 0; i < length; ++i)
    {
        const float a = length > 1 ? (float) i / (float) (length - 1) : 1.0f;
        weights[i] = (3.0f - 2.0f * a) * (a * a);
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = channels[channel] + start;

        // The 127 samples before the hop, oldest first, then the hop's input: every tap
        // then reads one contiguous run.
        float history[historyLength + hopSize];
        const float* line = state.delayLines[channel];
        const int newest = state.delayWritePositions[channel];
        for (int back = 1; back < firLength; ++back)
            history[historyLength - back] = line[(newest + back - 1) % firLength];
        std::copy (samples, samples + length, history + historyLength);

        float oldOutputs[hopSize];
        float newOutputs[hopSize];
        filterBothInto (state.previousFirTaps, state.firTaps, history, length, oldOutputs, newOutputs);

        feedDelayLine (state, channel, history + historyLength, length);

        for (int i = 0; i < length; ++i)
            samples[i] = (1.0f - weights[i]) * oldOutputs[i] + weights[i] * newOutputs[i];
    }
}

void passThroughMinimumPhaseFilter (SpectralState& state, const float* const* channels, int numChannels, int start, int length) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        feedDelayLine (state, channel, channels[channel] + start, length);

    setUnitImpulse (state.firTaps);
    setUnitImpulse (state.previousFirTaps);
}
