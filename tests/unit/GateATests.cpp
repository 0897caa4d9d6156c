/*
 * Tests GateA. It splits the audio with a 40 Hz low-pass and scales the part above the split by a
 * smoothed gain. The gain falls when a 100 Hz high-passed side chain drops below a threshold set
 * by the amount. The helpers build tone and noise buffers and flatten the stage's state into one
 * comparable vector. State carries over between processGateA calls, so tests that make several
 * calls depend on their order. The last test runs GateAReference, which writes the equations out
 * again, beside the stage on random blocks and demands bit-identical audio and state.
 */
#include "TestHelpers.h"
#include "processor/GainMath.h"
#include "processor/GateA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Also the rate makeTones uses for phase, whatever rate the gate is prepared with.
constexpr double rate = 48000.0;

GateA preparedGateA (double sampleRate = rate)
{
    GateA gate;
    gate.prepare (sampleRate);
    return gate;
}

// Every state member, so that "nothing changed" and "all zero" compare as one value.
std::vector<float> stateOf (const GateA& gate)
{
    // The counter is cast to float so it fits in the same vector. The order must match
    // initialState.
    return { gate.gateAHighPassX1,   gate.gateAHighPassY1,   gate.gateAGainX1,   gate.gateAGainY1,
             gate.gateALowPassX1[0], gate.gateALowPassX1[1], gate.gateALowPassY1[0], gate.gateALowPassY1[1],
             gate.gateAEnvelope,     gate.gateASmoothedGain, static_cast<float> (gate.gateADenormalCounter) };
}

// A fresh gate reports unity smoothed gain, yet its smoother memory (gainX1, gainY1) is zero. That
// zero memory is why the first processed sample comes out nearly closed.
const std::vector<float> initialState { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0 };

// Sum of sines (and an offset), the same in every channel.
juce::AudioBuffer<float> makeTones (int channels, int samples, std::initializer_list<std::array<float, 2>> tones, float offset = 0.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        // tone[0] is the frequency in Hz and tone[1] the amplitude. The offset adds a constant to
        // every sample.
        float value = offset;
        for (const auto& tone : tones)
            value += tone[1] * std::sin (juce::MathConstants<float>::twoPi * tone[0] * static_cast<float> (i) / static_cast<float> (rate));
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, i, value);
    }
    return buffer;
}

// A one-channel, one-sample buffer lets a test read the state after exactly one step.
float processOneSample (GateA& gate, float left, float amount)
{
    juce::AudioBuffer<float> frame (1, 1);
    frame.setSample (0, 0, left);
    gate.processGateA (frame, amount);
    return frame.getSample (0, 0);
}
} // namespace

TEST (GateA, ThresholdMap)
{
    // The amount is clamped to [0, 1] and mapped linearly from -85 to -5 dB: 0.5 gives 0.5 × 80 -
    // 85 = -45.
    EXPECT_EQ (gateAThresholdDb (0.0f), -85.0f);
    EXPECT_EQ (gateAThresholdDb (1.0f), -5.0f);
    EXPECT_EQ (gateAThresholdDb (0.5f), -45.0f);
    EXPECT_EQ (gateAThresholdDb (-2.0f), -85.0f);
    EXPECT_EQ (gateAThresholdDb (4.0f), -5.0f);
    // Written as the exact float expression, so the product and the sum must be formed in this
    // order.
    EXPECT_EQ (gateAThresholdDb (0.3f), 0.3f * 80.0f - 85.0f);
}

TEST (GateA, FirstOrderSections)
{
    // At 48 kHz, k = 96000 and w = 2π × 100 ≈ 628.3. The high-pass has b0 = k/(k+w) and b1 = -b0,
    // and both sections share a1 = (k-w)/(k+w).
    const double k = 2.0 * rate;
    const double w = 2.0 * juce::MathConstants<double>::pi * 100.0;
    const auto highPass = firstOrderHighPass (rate, 100.0f);
    const auto lowPass = firstOrderLowPass (rate, 100.0f);
    const double n = 1.0 / (k + w);
    EXPECT_EQ (highPass.b0, static_cast<float> (k * n));
    EXPECT_EQ (highPass.b1, -highPass.b0);
    EXPECT_EQ (highPass.a1, static_cast<float> ((k - w) * n));
    EXPECT_EQ (lowPass.b0, static_cast<float> (w * n));
    EXPECT_EQ (lowPass.b1, lowPass.b0);
    EXPECT_EQ (lowPass.a1, highPass.a1);

    // The feedback term and the current input are added first: with this order the large
    // terms cancel before the small one is added.
    float x1 = 1.0f;
    float y1 = 1e8f;
    // With every coefficient 1, x = -1e8, x1 = 1 and y1 = 1e8, (y1 + x) + x1 = 0 + 1 = 1. Adding x
    // + x1 first would give -1e8 in float, and the final result would be 0.
    EXPECT_EQ (firstOrderStep (-1e8f, x1, y1, FirstOrderCoefficients { 1.0f, 1.0f, 1.0f }), 1.0f);
    // After a step, x1 holds the input and y1 the output.
    EXPECT_EQ (x1, -1e8f);
    EXPECT_EQ (y1, 1.0f);

    // A constant passes the low-pass and is blocked by the high-pass, down to the rounding
    // left where the two input terms cancel.
    float lowX1 = 0.0f, lowY1 = 0.0f, highX1 = 0.0f, highY1 = 0.0f;
    float low = 0.0f, high = 0.0f;
    // 4800 samples is 100 ms, far longer than the 1.6 ms time constant of a 100 Hz section.
    for (int i = 0; i < 4800; ++i)
    {
        low = firstOrderStep (0.5f, lowX1, lowY1, lowPass);
        high = firstOrderStep (0.5f, highX1, highY1, highPass);
    }
    EXPECT_NEAR (low, 0.5f, 1e-5f);
    EXPECT_NEAR (high, 0.0f, 1e-5f);
}

TEST (GateA, SideChainIsTwiceTheChannelMean)
{
    // 2400 samples is 48000 × 0.05, the attack time.
    const float attack = 1.0f - std::pow (10.0f, -1.0f / 2400.0f);
    const float b0 = firstOrderHighPass (rate, 100.0f).b0;

    auto mono = preparedGateA();
    processOneSample (mono, 0.3f, 0.5f);
    // With one channel the side chain is 0.3 / 1 × 2 = 0.6, kept as the high-pass's previous
    // input.
    EXPECT_EQ (mono.gateAHighPassX1, 0.6f);
    // From zero state the high-pass outputs b0 × 0.6, and the envelope rises from 0 by that level
    // times attack.
    EXPECT_EQ (mono.gateAEnvelope, std::abs (b0 * 0.6f) * attack);

    auto stereo = preparedGateA();
    juce::AudioBuffer<float> frame (2, 1);
    frame.setSample (0, 0, 0.3f);
    frame.setSample (1, 0, -0.1f);
    stereo.processGateA (frame, 0.5f);
    // (0.3 + -0.1) / 2 × 2 is exact in float, because halving and doubling only change the
    // exponent.
    EXPECT_EQ (stereo.gateAHighPassX1, 0.3f + -0.1f);

    // Opposite channels cancel in the side chain.
    auto antiphase = preparedGateA();
    auto buffer = testing_support::makeNoise (2, 4800, 0.5f, 3);
    // Channel 1 becomes the negation of channel 0, so every side-chain sum is zero and the target
    // gain stays 0.
    buffer.copyFrom (1, 0, buffer, 0, 0, 4800);
    buffer.applyGain (1, 0, 4800, -1.0f);
    antiphase.processGateA (buffer, 0.5f);
    EXPECT_EQ (antiphase.gateAEnvelope, 0.0f);
    EXPECT_LT (antiphase.gateASmoothedGain, 1e-6f);

    // A side chain exactly at the envelope counts as attack and leaves it where it is; release
    // would lower it by 10^(-1/4800).
    auto equal = preparedGateA();
    // The envelope is preset to the first sample's level. The attack branch gives (level - env) ×
    // attack + env = env, so it is unchanged.
    equal.gateAEnvelope = std::abs (b0 * 0.6f);
    processOneSample (equal, 0.3f, 0.5f);
    EXPECT_EQ (equal.gateAEnvelope, std::abs (b0 * 0.6f));
}

TEST (GateA, EnvelopeFallsTwentyDecibelsPerHundredMilliseconds)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        auto gate = preparedGateA (sampleRate);
        gate.gateAEnvelope = 1.0f;
        processOneSample (gate, 0.0f, 0.5f);
        // Formed the way the stage forms it: the double product with the float constant 0.1f, then
        // rounded to float.
        const auto releaseSamples = static_cast<float> (sampleRate * static_cast<double> (0.1f));
        // At 48 kHz there are 4800 release samples, so over 4800 samples the factor is 10^-1,
        // which is -20 dB.
        EXPECT_EQ (gate.gateAEnvelope, std::pow (10.0f, -1.0f / releaseSamples)) << sampleRate;

        // For example, 4410 samples at 44.1 kHz.
        const int hundredMs = static_cast<int> (sampleRate / 10.0);
        juce::AudioBuffer<float> silence (1, hundredMs);
        silence.clear();
        const float start = gate.gateAEnvelope;
        gate.processGateA (silence, 0.5f);
        // The tolerance allows for accumulated rounding over thousands of multiplications.
        EXPECT_NEAR (gate.gateAEnvelope / start, 0.1f, 1e-4f) << sampleRate;
    }
}

TEST (GateA, UpperBandFadesWhileLowBandPasses)
{
    // The offset lies below 40 Hz and outside the side chain; the 1 kHz tone lies above both.
    const float offset = 0.25f;
    // Amount 0.9 sets a threshold of 0.9 × 80 - 85 = -13 dB, about 0.22 linear. The loud tone's
    // side chain has amplitude 1.0 and is far above it.
    const float amount = 0.9f;
    auto gate = preparedGateA();
    auto loud = makeTones (1, 24000, { { 1000.0f, 0.5f } }, offset);
    const auto loudInput = loud;
    gate.processGateA (loud, amount);
    EXPECT_NEAR (gate.gateASmoothedGain, 1.0f, 1e-5f);
    // Only the last 100 ms are checked, after the smoother has settled.
    for (int i = 19200; i < 24000; ++i)
        ASSERT_NEAR (loud.getSample (0, i), loudInput.getSample (0, i), 1e-5f);

    // Its side chain has amplitude 0.002, well below the 0.22 threshold.
    const float quietTone = 0.001f;
    auto quiet = makeTones (1, 48000, { { 1000.0f, quietTone } }, offset);
    const auto quietInput = quiet;
    gate.processGateA (quiet, amount);

    // The same band split run alongside gives the low band; the rest of the output is the upper band.
    const auto split = firstOrderLowPass (rate, 40.0f);
    float x1 = 0.0f, y1 = 0.0f;
    for (int i = 0; i < loudInput.getNumSamples(); ++i)
        firstOrderStep (loudInput.getSample (0, i), x1, y1, split);
    std::vector<float> upperBand;
    for (int i = 0; i < quietInput.getNumSamples(); ++i)
        upperBand.push_back (quiet.getSample (0, i) - firstOrderStep (quietInput.getSample (0, i), x1, y1, split));
    auto upperBandPeak = [&] (int firstSample)
    {
        float peak = 0.0f;
        for (int i = firstSample; i < firstSample + 480; ++i)
            peak = std::max (peak, std::abs (upperBand[(size_t) i]));
        return peak;
    };

    // Below the threshold the gain follows the envelope down by 20 dB per 100 ms.
    EXPECT_NEAR (upperBandPeak (9600) / upperBandPeak (4800), 0.1f, 0.01f);
    // Over the last 10 ms of the one-second block, the upper band stays under 2% of the tone.
    EXPECT_LT (upperBandPeak (47520), quietTone * 0.02f);

    float mean = 0.0f;
    for (int i = 43200; i < 48000; ++i)
        mean += quiet.getSample (0, i);
    // The last 4800 samples hold 100 whole cycles of 1 kHz, so only the offset, carried by the
    // passing low band, remains in the mean.
    EXPECT_NEAR (mean / 4800.0f, offset, 1e-5f);
}

TEST (GateA, EnvelopeFlushesToExactlyZero)
{
    auto gate = preparedGateA();
    // 2e-5 is above the 1e-5 flush level. Releasing at 10^(-1/4800) per sample, it crosses that
    // level after about 4800 × log10 2 ≈ 1445 samples, well inside the 4000-sample limit.
    gate.gateAEnvelope = 2e-5f;
    int belowSince = -1;
    for (int i = 0; i < 4000 && gate.gateAEnvelope != 0.0f; ++i)
    {
        processOneSample (gate, 0.0f, 0.5f);
        ASSERT_GE (gate.gateADenormalCounter, 0);
        ASSERT_LT (gate.gateADenormalCounter, 32);
        if (belowSince < 0 && gate.gateAEnvelope < 1e-5f)
            belowSince = i;
        if (belowSince >= 0)
        {
            // The flush check runs every 32 samples, so a value below 1e-5 is zeroed within 32
            // samples.
            ASSERT_LE (i - belowSince, 32);
        }
    }
    EXPECT_GE (belowSince, 0);
    EXPECT_EQ (gate.gateAEnvelope, 0.0f);
    // The loop stops on the sample that zeroed the envelope, which is also the sample that reset
    // the counter.
    EXPECT_EQ (gate.gateADenormalCounter, 0);
}

TEST (GateA, AmountAtTheMinimumIsOffAndDropsTheState)
{
    for (const auto& row : testing_support::switchOffRows)
    {
        SCOPED_TRACE (::testing::Message() << "amount " << row.amount);
        auto gate = preparedGateA();
        auto buffer = testing_support::makeNoise (2, 2000, 0.4f, 5);
        // This run leaves non-zero state, so a reset is visible.
        gate.processGateA (buffer, 0.6f);
        ASSERT_NE (stateOf (gate), initialState);

        buffer = testing_support::makeNoise (2, 512, 0.4f, 6);
        const auto original = buffer;
        gate.processGateA (buffer, row.amount);
        if (row.off)
        {
            EXPECT_TRUE (testing_support::buffersIdentical (buffer, original));
            EXPECT_EQ (stateOf (gate), initialState);
        }
        else
        {
            EXPECT_FALSE (testing_support::buffersIdentical (buffer, original));
            EXPECT_NE (stateOf (gate), initialState);
        }
    }
    // The reference switches off at amount <= 0.0001, the same value.
    EXPECT_EQ (minActiveAmount, 0.0001f);
}

TEST (GateA, EmptyBlocksChangeNothing)
{
    auto gate = preparedGateA();
    auto buffer = testing_support::makeNoise (2, 1000, 0.4f, 7);
    gate.processGateA (buffer, 0.6f);
    const auto before = stateOf (gate);

    juce::AudioBuffer<float> noSamples (2, 0);
    juce::AudioBuffer<float> noChannels (0, 64);
    // Empty blocks return before the off check, so even amount 0 must not reset the state here.
    for (float amount : { 0.6f, 0.0f })
    {
        gate.processGateA (noSamples, amount);
        gate.processGateA (noChannels, amount);
        EXPECT_EQ (stateOf (gate), before);
    }
}

TEST (GateA, LoudSideChainLeavesTheAudioUnchanged)
{
    auto gate = preparedGateA();
    // The 25 Hz tone lies below the 40 Hz split. The 1 kHz tone drives the side chain far above
    // the -45 dB threshold.
    auto buffer = makeTones (2, 48000, { { 1000.0f, 0.5f }, { 25.0f, 0.2f } });
    const auto input = buffer;
    gate.processGateA (buffer, 0.5f);
    // The smoother settles within single-precision rounding of unity, not on it.
    EXPECT_NEAR (gate.gateASmoothedGain, 1.0f, 1e-5f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 24000; i < 48000; ++i)
            ASSERT_NEAR (buffer.getSample (channel, i), input.getSample (channel, i), 1e-5f);
}

TEST (GateA, SwitchingOnStartsClosedAndOpensSoonerWhenLouder)
{
    auto samplesToOpen = [] (float amplitude)
    {
        auto gate = preparedGateA();
        auto buffer = makeTones (1, 9600, { { 1000.0f, amplitude } });
        int firstOpen = -1;
        for (int i = 0; i < buffer.getNumSamples() && firstOpen < 0; ++i)
        {
            processOneSample (gate, buffer.getSample (0, i), 0.5f);
            if (i == 0)
            {
                // The filter memory starts at zero, so the first smoothed gain is close to zero
                // even though the field starts at 1.
                EXPECT_LT (gate.gateASmoothedGain, 0.01f);
            }
            if (gate.gateASmoothedGain > 0.5f)
                firstOpen = i;
        }
        return firstOpen;
    };
    const int loud = samplesToOpen (0.5f);
    const int quiet = samplesToOpen (0.02f);
    EXPECT_GT (loud, 0);
    // A louder side chain brings envelope / threshold to unity after fewer attack steps, so the
    // gain passes 0.5 sooner.
    EXPECT_GT (quiet, loud);
}

TEST (GateA, ChannelsBeyondTheSecondAreNotProcessed)
{
    auto gate = preparedGateA();
    auto buffer = testing_support::makeNoise (3, 1000, 0.01f, 8);
    const auto original = buffer;
    gate.processGateA (buffer, 1.0f);
    // Only the first two channels take part, so the third must stay byte-identical.
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (2), original.getReadPointer (2), sizeof (float) * 1000), 0);
    // Amount 1.0 sets a -5 dB threshold. Noise at 0.01 is far below it, so the first channel is
    // changed.
    EXPECT_GT (std::abs (buffer.getSample (0, 999) - original.getSample (0, 999)), 0.0f);
}

TEST (GateAChain, ActivityFlagFollowsTheSmoothedGain)
{
    StillmereAudioProcessor processor;
    testing_support::prepareProcessor (processor, 2, rate);
    testing_support::setAllStagesAtRest (processor);
    juce::MidiBuffer midi;

    // Quiet noise at the highest threshold keeps the upper band down.
    testing_support::setParameter (processor, "decimator", 1.0f);
    for (int block = 0; block < 10; ++block)
    {
        auto quiet = testing_support::makeNoise (2, 512, 0.01f, (unsigned) block);
        processor.processBlock (quiet, midi);
        EXPECT_TRUE (processor.gateAActive.load());
    }

    // Off: the flag clears and the state is dropped on that very block.
    testing_support::setParameter (processor, "decimator", 0.0f);
    auto quiet = testing_support::makeNoise (2, 512, 0.01f, 20);
    const auto original = quiet;
    processor.processBlock (quiet, midi);
    EXPECT_FALSE (processor.gateAActive.load());
    EXPECT_EQ (stateOf (processor.gateA), initialState);
    EXPECT_TRUE (testing_support::buffersIdentical (quiet, original));

    // A loud side chain opens the gate fully.
    testing_support::setParameter (processor, "decimator", 0.5f);
    auto loud = makeTones (2, 48000, { { 1000.0f, 0.5f } });
    testing_support::processInBlocks (processor, loud, 512);
    // After a second of loud tone the gain sits near unity and the flag is false.
    EXPECT_FALSE (processor.gateAActive.load());
    EXPECT_GE (processor.gateA.gateASmoothedGain, 0.98f);
}

namespace
{
// The gate written out once more from its equations, independent of the stage's code: a sum or
// product regrouped in the stage changes the rounding and shows up as a bit difference here.
class GateAReference
{
public:
    void process (juce::AudioBuffer<float>& buffer, float amount, double sampleRate)
    {
        // At most two channels take part. Further channels pass untouched.
        const int numChannels = std::min (buffer.getNumChannels(), 2);
        const int numSamples = buffer.getNumSamples();
        // This return comes before the off check, so an empty block keeps the state even at amount
        // 0.
        if (numChannels <= 0 || numSamples <= 0)
            return;
        // Switching off restores every field to its default, including smoothed gain 1 and counter
        // 0.
        if (amount <= 0.0001f)
        {
            *this = GateAReference();
            return;
        }

        // Converts decibels to linear as 10^(dB/20). Amount 0.5 gives -45 dB, about 0.0056.
        const float threshold = std::pow (10.0f, (std::min (std::max (amount, 0.0f), 1.0f) * 80.0f - 85.0f) / 20.0f);
        // The time in samples is formed in double from the float constant, then rounded to float.
        const float attack = 1.0f - std::pow (10.0f, -1.0f / static_cast<float> (sampleRate * static_cast<double> (0.05f)));
        const float release = std::pow (10.0f, -1.0f / static_cast<float> (sampleRate * static_cast<double> (0.1f)));
        const auto sideChainHighPass = highPass (sampleRate, 100.0f);
        const auto gainSmoother = lowPass (sampleRate, 160.0f);
        const auto bandSplit = lowPass (sampleRate, 40.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            float sum = 0.0f;
            for (int channel = 0; channel < numChannels; ++channel)
                sum += buffer.getSample (channel, i);
            // Mono doubles the sample; stereo doubles the mean. Dividing before multiplying is the
            // rounding order the stage must share.
            const float sideChain = sum / static_cast<float> (numChannels) * 2.0f;

            const float level = std::abs (step (sideChain, highPassX1, highPassY1, sideChainHighPass));
            // Attack moves the envelope a fraction of the way toward a rising level. Release
            // multiplies it down when the level is lower.
            envelope = level >= envelope ? (level - envelope) * attack + envelope : release * envelope;

            // Below the threshold the target is proportional to the envelope, clamped to [0, 1].
            const float target = envelope >= threshold ? 1.0f : std::min (std::max (envelope / threshold, 0.0f), 1.0f);
            smoothedGain = step (target, gainX1, gainY1, gainSmoother);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const float x = buffer.getSample (channel, i);
                const float low = step (x, lowPassX1[channel], lowPassY1[channel], bandSplit);
                // The low band passes unchanged and only the part above it is scaled.
                buffer.setSample (channel, i, (x - low) * smoothedGain + low);
            }

            // The counter carries across blocks, so flushes stay 32 samples apart however the
            // blocks are cut.
            if (++samplesSinceFlush == 32)
            {
                samplesSinceFlush = 0;
                if (envelope < 0.00001f)
                    envelope = 0.0f;
            }
        }
    }

    // These fields are public so the test can compare each one with the stage's member of the same
    // role.
    float highPassX1 = 0, highPassY1 = 0, gainX1 = 0, gainY1 = 0;
    float lowPassX1[2] {}, lowPassY1[2] {};
    float envelope = 0, smoothedGain = 1;
    int samplesSinceFlush = 0;

private:
    struct Section
    {
        float b0, b1, a1;
    };

    // Bilinear transform without pre-warping, designed in double and stored as float.
    static Section highPass (double sampleRate, float cutoffHz)
    {
        const double k = 2.0 * sampleRate, w = 2.0 * juce::MathConstants<double>::pi * static_cast<double> (cutoffHz), n = 1.0 / (k + w);
        const auto b0 = static_cast<float> (k * n);
        return { b0, -b0, static_cast<float> ((k - w) * n) };
    }

    static Section lowPass (double sampleRate, float cutoffHz)
    {
        const double k = 2.0 * sampleRate, w = 2.0 * juce::MathConstants<double>::pi * static_cast<double> (cutoffHz), n = 1.0 / (k + w);
        const auto b = static_cast<float> (w * n);
        return { b, b, static_cast<float> ((k - w) * n) };
    }

    // The section is a first-order difference equation, y = a1·y1 + b0·x + b1·x1.
    static float step (float x, float& x1, float& y1, const Section& c)
    {
        // Feedback and the current input are summed first, the same grouping the
        // FirstOrderSections test pins.
        const float y = (c.a1 * y1 + c.b0 * x) + c.b1 * x1;
        x1 = x;
        y1 = y;
        return y;
    }
};
} // namespace

TEST (GateA, MatchesADirectReadingOfItsEquations)
{
    for (double sampleRate : { 44100.0, 96000.0 })
        for (int channels : { 1, 2 })
        {
            auto gate = preparedGateA (sampleRate);
            GateAReference reference;
            // A fixed seed makes every run draw the same blocks.
            std::mt19937 random (17u);
            int blocksBelowThreshold = 0;
            for (int block = 0; block < 80; ++block)
            {
                // Some blocks switch the gate off, some are empty; the level wanders across the thresholds.
                const float amount = block % 13 == 5 ? 0.0f : std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
                // Blocks 7, 26, 45 and 64 are empty. None of them coincides with an off block.
                const int length = block % 19 == 7 ? 0 : std::uniform_int_distribution<int> (1, 600) (random);
                // Noise levels span 10^-4 to 1, which is -80 to 0 dB, so they cross every possible
                // threshold.
                const float level = std::pow (10.0f, std::uniform_real_distribution<float> (-4.0f, 0.0f) (random));
                auto expected = testing_support::makeNoise (channels, length, level, random());
                auto actual = expected;

                gate.processGateA (actual, amount);
                reference.process (expected, amount, sampleRate);

                const auto where = ::testing::Message() << sampleRate << " Hz, " << channels << " channel(s), block " << block;
                ASSERT_TRUE (testing_support::buffersIdentical (actual, expected)) << where;
                ASSERT_EQ (gate.gateAHighPassX1, reference.highPassX1) << where;
                ASSERT_EQ (gate.gateAHighPassY1, reference.highPassY1) << where;
                ASSERT_EQ (gate.gateAGainX1, reference.gainX1) << where;
                ASSERT_EQ (gate.gateAGainY1, reference.gainY1) << where;
                for (int channel = 0; channel < 2; ++channel)
                {
                    ASSERT_EQ (gate.gateALowPassX1[(size_t) channel], reference.lowPassX1[channel]) << where;
                    ASSERT_EQ (gate.gateALowPassY1[(size_t) channel], reference.lowPassY1[channel]) << where;
                }
                ASSERT_EQ (gate.gateAEnvelope, reference.envelope) << where;
                ASSERT_EQ (gate.gateASmoothedGain, reference.smoothedGain) << where;
                ASSERT_EQ (gate.gateADenormalCounter, reference.samplesSinceFlush) << where;
                // Counts blocks that end with the gain below 0.5, so the check below shows the
                // closed path was exercised.
                if (reference.smoothedGain < 0.5f)
                    ++blocksBelowThreshold;
            }
            // The run must have spent time with the gate pulling the upper band down, not only open.
            EXPECT_GT (blocksBelowThreshold, 5) << sampleRate << " Hz, " << channels << " channel(s)";
        }
}
