/*
 * Checks the minimum-phase FIR stage that SpectralState uses to filter audio by its smoothed
 * gains. The design tests fill smoothedGains, call designMinimumPhaseFilter and read back firTaps,
 * comparing them with a direct DFT and with the taper. The filtering tests compare
 * applyMinimumPhaseFilter bit for bit with referenceFilter, a plain loop over the same circular
 * delay lines that crossfades from previousFirTaps to firTaps across each hop. The last tests
 * cover passThroughMinimumPhaseFilter, which leaves samples unchanged while feeding the delay
 * lines, and the first filtered hop after process adopts a profile.
 */
#include "processor/MinimumPhaseFilter.h"
#include "processor/SpectralState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int firLength = SpectralState::firLength;

// The tests rely on prepare to size the delay lines for the channel count and to reset the taps to
// a unit impulse.
std::unique_ptr<SpectralState> makePreparedState (int channels = 2)
{
    auto state = std::make_unique<SpectralState>();
    state->prepare (48000.0, channels);
    return state;
}

// The seeded mt19937 makes each call repeatable: the same seed gives the same values, uniform in
// [-amplitude, amplitude).
std::vector<float> randomValues (int count, float amplitude, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> values ((size_t) count);
    for (auto& value : values)
        value = distribution (generator);
    return values;
}

// The filter written out directly on the circular delay line, one sample and channel at a
// time, summing the products in tap order.
void referenceFilter (SpectralState& state, std::vector<std::vector<float>>& channels, int length)
{
    for (int i = 0; i < length; ++i)
    {
        // a runs from 0 at the hop's first sample to 1 at its last; a one-sample hop takes a = 1,
        // so it uses only the new taps.
        const float a = length > 1 ? (float) i / (float) (length - 1) : 1.0f;
        // This is smoothstep 3a² − 2a³: for a hop of 64, i = 0 gives 0, i = 63 gives 1, and a =
        // 0.5 gives 0.5.
        const float weight = (3.0f - 2.0f * a) * (a * a);
        for (size_t c = 0; c < channels.size(); ++c)
        {
            int& position = state.delayWritePositions[c];
            // The write position moves down one slot; adding firLength − 1 instead of subtracting
            // 1 keeps the operand non-negative, so 0 wraps to firLength − 1.
            position = (position + firLength - 1) % firLength;
            state.delayLines[c][position] = channels[c][(size_t) i];
            float oldOutput = 0.0f;
            float newOutput = 0.0f;
            // Tap j meets the sample j steps older, j slots above the write position. Both filters
            // run over the same history in tap order, so the float rounding matches the tested
            // code exactly.
            for (int j = 0; j < firLength; ++j)
            {
                oldOutput += state.previousFirTaps[j] * state.delayLines[c][(position + j) % firLength];
                newOutput += state.firTaps[j] * state.delayLines[c][(position + j) % firLength];
            }
            channels[c][(size_t) i] = (1.0f - weight) * oldOutput + weight * newOutput;
        }
    }
}

// |H| of the taps at bin k of a 512-point grid.
float magnitudeAt (const float* taps, int k)
{
    // Evaluates the taps' DFT at k/512 cycles per sample in double, with taps past firLength
    // counted as zero.
    std::complex<double> sum;
    for (int n = 0; n < firLength; ++n)
        sum += (double) taps[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * n / 512.0);
    return (float) std::abs (sum);
}
} // namespace

TEST (MinimumPhaseFilter, UnityGainsDesignTheTaperedUnitImpulse)
{
    auto state = makePreparedState();
    designMinimumPhaseFilter (*state);
    // Unity gains give a unit impulse scaled by the taper, whose first value is just under 1.
    EXPECT_NEAR (state->firTaps[0], 0.99996f, 1.0e-5f);
    EXPECT_EQ (state->firTaps[0], state->firTaper[0]);
    for (int j = 1; j < firLength; ++j)
        EXPECT_NEAR (state->firTaps[j], 0.0f, 1.0e-6f) << j;
    // The unit impulse of the reset became the start of the crossfade.
    EXPECT_EQ (state->previousFirTaps[0], 1.0f);
    EXPECT_EQ (state->previousFirTaps[1], 0.0f);
}

TEST (MinimumPhaseFilter, DesignFollowsTheGainsWithItsEnergyUpFront)
{
    auto state = makePreparedState();
    // A smooth shelf from unity at low frequencies to -20 dB at high ones.
    for (int k = 0; k < numProfileBins; ++k)
        state->smoothedGains[k] = 0.1f + 0.9f / (1.0f + std::exp ((float) (k - 200) / 20.0f));
    designMinimumPhaseFilter (*state);

    // Bin k of the 512-point design grid is bin 2k of the analysis grid.
    for (int k : { 0, 25, 50, 75, 100, 125, 150, 200, 256 })
    {
        const float wanted = state->smoothedGains[2 * k];
        // Measuring the error in dB, within ±0.5, weighs the high and low gains alike.
        EXPECT_NEAR (20.0f * std::log10 (magnitudeAt (state->firTaps, k) / wanted), 0.0f, 0.5f) << "bin " << k;
    }

    // Minimum phase: the energy sits at the start of the response.
    double firstQuarter = 0.0;
    double total = 0.0;
    for (int j = 0; j < firLength; ++j)
    {
        total += (double) state->firTaps[j] * state->firTaps[j];
        if (j < firLength / 4)
            firstQuarter += (double) state->firTaps[j] * state->firTaps[j];
    }
    // More than 95% of the squared taps must lie in the first quarter.
    EXPECT_GT (firstQuarter / total, 0.95);
    EXPECT_EQ (state->firTaps[firLength - 1], 0.0f); // the taper's end
}

TEST (MinimumPhaseFilter, ZeroGainsAreFlooredBeforeTheLogarithm)
{
    auto state = makePreparedState();
    std::fill (std::begin (state->smoothedGains), std::end (state->smoothedGains), 0.0f);
    designMinimumPhaseFilter (*state);
    // The 1e-7 floor gives a flat magnitude, so the design yields an impulse of height 1e-7 times
    // the taper rather than infinities from a log of zero.
    EXPECT_NEAR (state->firTaps[0], 1.0e-7f * state->firTaper[0], 1.0e-12f);
    for (int j = 1; j < firLength; ++j)
        ASSERT_NEAR (state->firTaps[j], 0.0f, 1.0e-12f) << j;
}

TEST (MinimumPhaseFilter, FilteringMatchesTheCircularDelayLineFormBitForBit)
{
    for (int channels : { 1, 2 })
    {
        // The hop lengths cover 1 (weight 1 only), 2 (weights 0 and 1), odd lengths and a full 64.
        for (int length : { 64, 1, 2, 17, 63 })
        {
            auto state = makePreparedState (channels);
            const auto previous = randomValues (firLength, 0.3f, 1);
            const auto current = randomValues (firLength, 0.3f, 2);
            std::copy (previous.begin(), previous.end(), state->previousFirTaps);
            std::copy (current.begin(), current.end(), state->firTaps);
            for (int c = 0; c < channels; ++c)
            {
                const auto history = randomValues (firLength, 1.0f, 3 + (unsigned) c);
                std::copy (history.begin(), history.end(), state->delayLines[c]);
                state->delayWritePositions[c] = 5 + 100 * c; // wraps within the hop
            }
            // The reference gets only the copied taps, delay lines and write positions, which is
            // all referenceFilter reads.
            auto reference = std::make_unique<SpectralState>();
            std::copy (std::begin (state->previousFirTaps), std::end (state->previousFirTaps), reference->previousFirTaps);
            std::copy (std::begin (state->firTaps), std::end (state->firTaps), reference->firTaps);
            // Copies 2 × firLength floats starting at the first row, taking both channel rows as
            // one contiguous block.
            std::copy (&state->delayLines[0][0], &state->delayLines[0][0] + 2 * firLength, &reference->delayLines[0][0]);
            std::copy (std::begin (state->delayWritePositions), std::end (state->delayWritePositions), reference->delayWritePositions);

            std::vector<std::vector<float>> expected;
            // The ten leading samples make the filter start at index 10, testing that startSample
            // is honoured.
            juce::AudioBuffer<float> buffer (channels, 10 + length);
            for (int c = 0; c < channels; ++c)
            {
                const auto input = randomValues (10 + length, 1.0f, 10 + (unsigned) c);
                buffer.copyFrom (c, 0, input.data(), 10 + length);
                expected.emplace_back (input.begin() + 10, input.end());
            }

            applyMinimumPhaseFilter (*state, buffer.getArrayOfWritePointers(), channels, 10, length);
            referenceFilter (*reference, expected, length);

            for (int c = 0; c < channels; ++c)
            {
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (buffer.getSample (c, 10 + i), expected[(size_t) c][(size_t) i]) << channels << " channels, hop " << length << ", sample " << i;
                EXPECT_EQ (state->delayWritePositions[c], reference->delayWritePositions[c]);
                EXPECT_TRUE (std::equal (std::begin (state->delayLines[c]), std::end (state->delayLines[c]), reference->delayLines[c]));
            }
        }
    }
}

TEST (MinimumPhaseFilter, HopOfOneSampleUsesOnlyTheNewFilter)
{
    auto state = makePreparedState (1);
    // Huge old taps would show in the output if any old-filter weight remained.
    std::fill (std::begin (state->previousFirTaps), std::end (state->previousFirTaps), 100.0f);
    std::fill (std::begin (state->firTaps), std::end (state->firTaps), 0.0f);
    // Only tap 0 is non-zero, so the delay-line history cannot matter: 0.8 × 0.5 = 0.4 exactly in
    // float.
    state->firTaps[0] = 0.5f;
    float sample = 0.8f;
    float* channel = &sample;
    applyMinimumPhaseFilter (*state, &channel, 1, 0, 1);
    EXPECT_EQ (sample, 0.4f);
}

TEST (MinimumPhaseFilter, PassThroughFeedsTheDelayLinesAndReturnsToTheUnitImpulse)
{
    auto state = makePreparedState (2);
    std::fill (std::begin (state->firTaps), std::end (state->firTaps), 0.25f);
    std::fill (std::begin (state->previousFirTaps), std::end (state->previousFirTaps), 0.5f);

    juce::AudioBuffer<float> buffer (2, 130);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 130; ++i)
            buffer.setSample (c, i, (float) (1000 * c + i));
    const auto original = buffer;

    passThroughMinimumPhaseFilter (*state, buffer.getArrayOfReadPointers(), 2, 0, 64);
    // Splitting the run into 64 and 66 samples checks that the write position carries across
    // calls.
    passThroughMinimumPhaseFilter (*state, buffer.getArrayOfReadPointers(), 2, 64, 66);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (c), original.getReadPointer (c), sizeof (float) * 130));
        // 130 writes going downwards from 0: the newest sample sits at index 126.
        EXPECT_EQ (state->delayWritePositions[c], 126);
        for (int back = 0; back < firLength; ++back)
            ASSERT_EQ (state->delayLines[c][(126 + back) % firLength], (float) (1000 * c + 129 - back)) << back;
    }
    // Both tap sets end as the unit impulse, so a later hop crossfades from an identity filter.
    EXPECT_EQ (state->firTaps[0], 1.0f);
    EXPECT_EQ (state->previousFirTaps[0], 1.0f);
    for (int j = 1; j < firLength; ++j)
    {
        ASSERT_EQ (state->firTaps[j], 0.0f);
        ASSERT_EQ (state->previousFirTaps[j], 0.0f);
    }
}

TEST (MinimumPhaseFilter, FirstActiveHopCrossfadesFromTheUnitImpulse)
{
    auto state = makePreparedState (2);
    std::mt19937 generator (7);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    juce::AudioBuffer<float> signal (2, 4096 + 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (c, i, noise (generator));
    const auto original = signal;

    // Inactive without a profile: the hops pass the samples and keep the delay lines fed.
    juce::AudioBuffer<float> inactive (signal.getArrayOfWritePointers(), 2, 0, 4096);
    state->process (inactive, 1.0f);

    std::vector<float> profile ((size_t) numProfileBins, 0.03f);
    // Publishing then adopting installs a flat 0.03 profile before the next hop.
    state->publishStoredProfile (profile.data(), true, 1.0f);
    state->adoptStoredProfile();
    // Wraps samples 4096 to 4159 the same way, so this hop reads the same data the inactive
    // stretch left behind.
    juce::AudioBuffer<float> hop (signal.getArrayOfWritePointers(), 2, 4096, 64);
    state->process (hop, 1.0f);

    for (int c = 0; c < 2; ++c)
    {
        // Weight 0 at the first sample: the unit impulse passes it unchanged.
        EXPECT_EQ (signal.getSample (c, 4096), original.getSample (c, 4096));
        // Weight 1 at the last sample: the new filter alone over the last 128 inputs.
        double expected = 0.0;
        for (int j = 0; j < firLength; ++j)
            expected += (double) state->firTaps[j] * original.getSample (c, 4096 + 63 - j);
        // The reference sums in double while the filter sums in float, so a 1e-6 tolerance is
        // needed.
        EXPECT_NEAR (signal.getSample (c, 4096 + 63), expected, 1.0e-6) << c;
        EXPECT_NE (signal.getSample (c, 4096 + 63), original.getSample (c, 4096 + 63));
    }
}
