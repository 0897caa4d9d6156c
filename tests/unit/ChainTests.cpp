/*
 * Tests the processor's chain of stages: bit-for-bit pass-through at rest and under bypass, peak
 * meters that hold the block peak and otherwise decay by 0.9 per block, per-gate activity flags,
 * deferral of noise learning while bypassed, and tolerance of non-finite input and parameters.
 * TailSmoother and dbToGain are also tested on their own. HandDrivenChain rebuilds the per-sample
 * chain from standalone GateA, GateB, GateC and TailSmoother objects, and two tests demand the
 * processor's output match it bit for bit, one of them after a re-prepare at another rate. Tests
 * read the processor's stage fields and atomics directly, so these names are tied to its layout.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using testing_support::PreparedProcessor;

TEST (Chain, AllStagesAtRestPassAudioBitForBit)
{
    // Eight blocks with different seeds, so any state built up by earlier blocks would show as a
    // changed sample or a raised flag.
    for (int channels : { 1, 2 })
    {
        PreparedProcessor p (channels);
        testing_support::setAllStagesAtRest (p.processor);
        for (int block = 0; block < 8; ++block)
        {
            auto buffer = testing_support::makeNoise (channels, 300, 0.7f, (unsigned) block);
            const auto original = buffer;
            p.process (buffer);
            ASSERT_TRUE (testing_support::buffersIdentical (buffer, original)) << channels << " channels, block " << block;
            EXPECT_FALSE (p.processor.gateAActive.load());
            EXPECT_FALSE (p.processor.gateBActive.load());
            EXPECT_FALSE (p.processor.gateCActive.load());
        }
    }
}

TEST (Chain, InternalBypassPassesAudioAndSetsBothMetersToTheInputPeak)
{
    PreparedProcessor p;
    auto loud = testing_support::makeNoise (2, 512, 0.9f, 1);
    p.process (loud);
    // Every flag raised, so that clearing them shows.
    testing_support::processQuietNoiseThroughEveryGate (p.processor);
    ASSERT_TRUE (p.processor.gateAActive.load());
    ASSERT_TRUE (p.processor.gateBActive.load());
    ASSERT_TRUE (p.processor.gateCActive.load());
    // Both meters stand above the coming peak, so a decay would show.
    ASSERT_GT (0.9f * p.processor.inputLevel.load(), 0.3f);
    ASSERT_GT (0.9f * p.processor.outputLevel.load(), 0.3f);

    testing_support::setParameter (p.processor, "bypass", 1.0f);
    // Captured after bypass is set, to show that a bypassed block does not advance Gate B's
    // envelope.
    const float rmsEnvelope = p.processor.gateB.gateBRmsEnvelope;
    auto buffer = testing_support::makeNoise (2, 512, 0.25f, 2);
    // The single -0.3 sample decides the block's peak, and the meters must read exactly 0.3; a
    // meter that took the larger of 0.9 times its old value and the peak would read more.
    buffer.setSample (1, 100, -0.3f);
    const auto original = buffer;
    p.process (buffer);

    EXPECT_TRUE (testing_support::buffersIdentical (buffer, original));
    EXPECT_EQ (p.processor.inputLevel.load(), 0.3f);
    EXPECT_EQ (p.processor.outputLevel.load(), 0.3f);
    EXPECT_FALSE (p.processor.gateAActive.load());
    EXPECT_FALSE (p.processor.gateBActive.load());
    EXPECT_FALSE (p.processor.gateCActive.load());
    EXPECT_EQ (p.processor.gateB.gateBRmsEnvelope, rmsEnvelope);
}

// An inf, -inf or NaN at the start, middle and end of a bypassed block of steady 0.01 samples must
// leave both meters at 0.01, and three processed blocks afterwards must keep them there.
TEST (Chain, NonFiniteSampleUnderBypassLeavesTheMetersFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr int blockSize = 512;
    for (const float bad : { inf, -inf, nan })
        for (const int position : { 0, blockSize / 2, blockSize - 1 })
        {
            const auto where = ::testing::Message() << bad << " at sample " << position;
            PreparedProcessor p;
            testing_support::setAllStagesAtRest (p.processor);
            juce::AudioBuffer<float> steady (2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (steady.getWritePointer (channel), 0.01f, blockSize);

            testing_support::setParameter (p.processor, "bypass", 1.0f);
            auto bypassed = steady;
            bypassed.setSample (1, position, bad);
            const auto original = bypassed;
            p.process (bypassed);
            EXPECT_TRUE (testing_support::buffersIdentical (bypassed, original)) << where;
            // Not finite counts as silence, as on the processed path.
            EXPECT_EQ (p.processor.inputLevel.load(), 0.01f) << where;
            EXPECT_EQ (p.processor.outputLevel.load(), 0.01f) << where;

            testing_support::setParameter (p.processor, "bypass", 0.0f);
            for (int block = 0; block < 3; ++block)
            {
                auto next = steady;
                p.process (next);
                EXPECT_EQ (p.processor.inputLevel.load(), 0.01f) << where << ", block " << block;
                EXPECT_EQ (p.processor.outputLevel.load(), 0.01f) << where << ", block " << block;
            }
        }

    // A finite but absurd sample reads as the largest value the stages take, as on the processed path.
    PreparedProcessor p;
    testing_support::setParameter (p.processor, "bypass", 1.0f);
    juce::AudioBuffer<float> absurd (1, 4);
    absurd.clear();
    absurd.setSample (0, 2, -3.0e38f);
    p.process (absurd);
    // The meter sees 1e10 for the -3e38 sample, while the sample itself passes the bypass
    // unchanged.
    EXPECT_EQ (p.processor.inputLevel.load(), 1.0e10f);
    EXPECT_EQ (absurd.getSample (0, 2), -3.0e38f);
}

// A learn request made while bypassed stays pending, and a pass that is already running freezes
// under bypass; both resume on the next processed block.
TEST (Chain, LearningWaitsWhileBypassIsOn)
{
    PreparedProcessor p;
    auto& spectral = p.processor.spectralState;
    testing_support::setParameter (p.processor, "bypass", 1.0f);
    p.processor.requestLearnToggle();
    auto buffer = testing_support::makeNoise (2, 512, 0.1f, 4);
    p.process (buffer);
    // The request flag is still set: the bypassed block did not take it.
    EXPECT_TRUE (spectral.learnToggleRequested.load());
    EXPECT_FALSE (p.processor.isLearningNoiseProfile());

    testing_support::setParameter (p.processor, "bypass", 0.0f);
    // This block takes the request and is already counted: with the three blocks below that is 4 x
    // 512 = 2048 samples seen.
    p.process (buffer);
    EXPECT_FALSE (spectral.learnToggleRequested.load());
    ASSERT_TRUE (p.processor.isLearningNoiseProfile());

    // Past the first analysis frame, so that every counter of the pass has moved.
    unsigned seed = 40;
    auto processNoise = [&]
    {
        auto noise = testing_support::makeNoise (2, 512, 0.1f, seed++);
        p.process (noise);
    };
    for (int block = 0; block < 3; ++block)
        processNoise();

    struct PassCounters
    {
        int samplesSeen, frames;
        float progress;
    };
    // Reads the three counters the pass advances, so a frozen pass leaves all three equal.
    auto counters = [&] { return PassCounters { spectral.learnSamplesSeen, spectral.learnedFrameCount, spectral.learnProgress.load() }; };
    auto expectFrozen = [&] (const PassCounters& before, const char* when)
    {
        const auto now = counters();
        EXPECT_EQ (now.samplesSeen, before.samplesSeen) << when;
        EXPECT_EQ (now.frames, before.frames) << when;
        EXPECT_EQ (now.progress, before.progress) << when;
        EXPECT_TRUE (p.processor.isLearningNoiseProfile()) << when;
        EXPECT_FALSE (p.processor.hasNoiseProfile()) << when;
    };

    const auto running = counters();
    ASSERT_EQ (running.samplesSeen, 4 * 512);
    ASSERT_GT (running.frames, 0);
    ASSERT_GT (running.progress, 0.0f);

    // Bypass without a request: the pass holds still, then carries on from where it stood.
    testing_support::setParameter (p.processor, "bypass", 1.0f);
    for (int block = 0; block < 4; ++block)
        processNoise();
    expectFrozen (running, "bypass, no request");

    testing_support::setParameter (p.processor, "bypass", 0.0f);
    processNoise();
    // One processed block adds exactly its 512 samples to the count.
    EXPECT_EQ (spectral.learnSamplesSeen, running.samplesSeen + 512);
    EXPECT_GT (spectral.learnProgress.load(), running.progress);
    EXPECT_TRUE (p.processor.isLearningNoiseProfile());

    // A request made during bypass must not end the pass there: it waits for the next processed block.
    const auto resumed = counters();
    testing_support::setParameter (p.processor, "bypass", 1.0f);
    // One bypassed block runs before the request, so the request arrives mid-bypass rather than on
    // the boundary.
    processNoise();
    p.processor.requestLearnToggle();
    for (int block = 0; block < 3; ++block)
        processNoise();
    expectFrozen (resumed, "bypass, request pending");
    EXPECT_TRUE (spectral.learnToggleRequested.load());

    testing_support::setParameter (p.processor, "bypass", 0.0f);
    processNoise();
    EXPECT_FALSE (spectral.learnToggleRequested.load());
    // The second toggle ends the pass on the first processed block, which stores the profile and
    // sets progress to 1.
    EXPECT_FALSE (p.processor.isLearningNoiseProfile());
    EXPECT_TRUE (p.processor.hasNoiseProfile());
    EXPECT_EQ (p.processor.getLearnProgress(), 1.0f);
}

// The meters hold the block peak and decay by 0.9 per processBlock call, even for a block with no
// samples.
TEST (Chain, MetersDecayByNineTenthsPerBlock)
{
    PreparedProcessor p;
    testing_support::setAllStagesAtRest (p.processor);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.5f);
    p.process (buffer);
    EXPECT_EQ (p.processor.inputLevel.load(), 0.5f);
    EXPECT_EQ (p.processor.outputLevel.load(), 0.5f);

    buffer.clear();
    p.process (buffer);
    // A silent block gives max (0.9 x 0.5, 0) = 0.45.
    EXPECT_EQ (p.processor.inputLevel.load(), 0.9f * 0.5f);
    EXPECT_EQ (p.processor.outputLevel.load(), 0.9f * 0.5f);

    juce::AudioBuffer<float> empty (2, 0);
    p.process (empty);
    // The empty block still decays the meter: 0.9 x 0.45 = 0.405.
    EXPECT_EQ (p.processor.inputLevel.load(), 0.9f * (0.9f * 0.5f));
    // Gate B cannot be active on a block with no samples, even though it has just closed on
    // silence.
    EXPECT_FALSE (p.processor.gateBActive.load());
}

TEST (Chain, EmptyBlockClearsFlagsAndKeepsStageState)
{
    PreparedProcessor p;
    // 512 silent samples are enough for Gate B to attenuate and raise its flag.
    auto silence = juce::AudioBuffer<float> (2, 512);
    silence.clear();
    p.process (silence);
    ASSERT_TRUE (p.processor.gateBActive.load());
    testing_support::processQuietNoiseThroughEveryGate (p.processor);
    ASSERT_TRUE (p.processor.gateAActive.load());
    ASSERT_TRUE (p.processor.gateBActive.load());
    ASSERT_TRUE (p.processor.gateCActive.load());
    const float inputLevel = p.processor.inputLevel.load();
    const float outputLevel = p.processor.outputLevel.load();
    ASSERT_GT (inputLevel, 0.0f);
    ASSERT_GT (outputLevel, 0.0f);
    const float tailGain = p.processor.tail.tailGain;
    const float envelope = p.processor.gateB.gateBRmsEnvelope;

    juce::AudioBuffer<float> empty (2, 0);
    p.process (empty);
    EXPECT_FALSE (p.processor.gateAActive.load());
    EXPECT_FALSE (p.processor.gateBActive.load());
    EXPECT_FALSE (p.processor.gateCActive.load());
    // With no samples the meters only decay, while the tail gain and Gate B's envelope stay
    // exactly as they were.
    EXPECT_EQ (p.processor.inputLevel.load(), 0.9f * inputLevel);
    EXPECT_EQ (p.processor.outputLevel.load(), 0.9f * outputLevel);
    EXPECT_EQ (p.processor.tail.tailGain, tailGain);
    EXPECT_EQ (p.processor.gateB.gateBRmsEnvelope, envelope);

    // The hand-over from the message thread does not wait for a block with samples.
    auto& spectral = p.processor.spectralState;
    ASSERT_FALSE (p.processor.isLearningNoiseProfile());
    p.processor.requestLearnToggle();
    p.process (empty);
    EXPECT_TRUE (p.processor.isLearningNoiseProfile());
    EXPECT_FALSE (spectral.learnToggleRequested.load());

    float profile[numProfileBins];
    // Each bin gets a distinct value, 1e-6 x (k + 1), so a shifted or partial copy would fail the
    // comparison.
    for (int k = 0; k < numProfileBins; ++k)
        profile[k] = 1.0e-6f * static_cast<float> (k + 1);
    // Publishing moves profileGeneration away from the active generation; the empty block must
    // adopt the new one and copy the profile into activeNoiseProfile.
    spectral.publishStoredProfile (profile, true, 1.0f);
    ASSERT_NE (spectral.activeProfileGeneration, spectral.profileGeneration.load());
    p.process (empty);
    EXPECT_EQ (spectral.activeProfileGeneration, spectral.profileGeneration.load());
    EXPECT_TRUE (std::equal (std::begin (profile), std::end (profile), spectral.activeNoiseProfile));
}

TEST (Chain, ActivityFlagCountsAnAttenuationAnywhereInTheBlock)
{
    // One block: silence that the gate holds down, then a steady loud square wave that has opened it
    // fully by the block's end. Only the early samples are attenuated.
    const struct
    {
        const char* stage;
        float gate, tight;
        // A pointer to the atomic member lets one loop read whichever stage's flag the case names.
        std::atomic<bool> StillmereAudioProcessor::*flag;
    } cases[] = {
        { "Gate B", 0.35f, 0.0f, &StillmereAudioProcessor::gateBActive },
        { "Gate C", 0.0f, 0.5f, &StillmereAudioProcessor::gateCActive },
    };
    constexpr int silentSamples = 4800;
    constexpr int numSamples = 48000;
    constexpr int openTail = 480;
    for (const auto& c : cases)
    {
        PreparedProcessor p;
        testing_support::setAllStagesAtRest (p.processor);
        testing_support::setParameter (p.processor, "gate", c.gate);
        testing_support::setParameter (p.processor, "tight", c.tight);

        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        for (int channel = 0; channel < 2; ++channel)
            for (int i = silentSamples; i < numSamples; ++i)
                buffer.setSample (channel, i, (i / 48) % 2 == 0 ? 0.5f : -0.5f);
        const auto original = buffer;
        p.process (buffer);

        // The last 480 samples must come through untouched, so the gate is fully open by the end,
        // yet the flag must still be set by the attenuated samples earlier in the block.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = numSamples - openTail; i < numSamples; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i)) << c.stage << ", sample " << i;
        EXPECT_TRUE ((p.processor.*c.flag).load()) << c.stage;
    }
}

TEST (Chain, GateBClosesOnSilenceAndFlagsActivity)
{
    PreparedProcessor p;
    juce::AudioBuffer<float> buffer (2, 4800);
    buffer.clear();
    // With the default parameters only Gate B acts, so only its flag may rise on 4800 silent
    // samples.
    p.process (buffer);
    EXPECT_TRUE (p.processor.gateBActive.load());
    EXPECT_FALSE (p.processor.gateCActive.load());
    EXPECT_FALSE (p.processor.gateAActive.load());
}

TEST (Chain, SteadyLoudSignalOpensGateBFully)
{
    for (int channels : { 1, 2 })
    {
        PreparedProcessor p (channels);
        juce::AudioBuffer<float> buffer (channels, 48000);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) i));
        // One second of the sine in 480-sample blocks lets Gate B open fully before the checked
        // block.
        testing_support::processInBlocks (p.processor, buffer, 480);

        juce::AudioBuffer<float> tone (channels, 480);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < 480; ++i)
                tone.setSample (channel, i, 0.5f * std::sin (0.05f * (float) (48000 + i)));
        const auto original = tone;
        p.process (tone);
        EXPECT_TRUE (testing_support::buffersIdentical (tone, original)) << channels;
        EXPECT_FALSE (p.processor.gateBActive.load());
    }
}

TEST (Chain, GateBOffForcesUnityGainWhileItsStateMoves)
{
    PreparedProcessor p;
    testing_support::setAllStagesAtRest (p.processor);
    testing_support::setParameter (p.processor, "gate", 0.0f);
    // The raw store bypasses setParameter; 0.0001f is the same float as minActiveAmount, and gate
    // <= minActiveAmount is the test that forces unity gain, as HandDrivenChain's process shows.
    p.processor.parameters.getRawParameterValue ("gate")->store (0.0001f);

    auto buffer = testing_support::makeNoise (2, 512, 0.001f, 9);
    const auto original = buffer;
    const float envelopeBefore = p.processor.gateB.gateBRmsEnvelope;
    p.process (buffer);
    EXPECT_TRUE (testing_support::buffersIdentical (buffer, original));
    EXPECT_FALSE (p.processor.gateBActive.load());
    // The envelope must still move while the gain is held at 1.
    EXPECT_NE (p.processor.gateB.gateBRmsEnvelope, envelopeBefore);
}

TEST (Chain, NonFiniteParameterValuesCannotPoisonTheStages)
{
    PreparedProcessor p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const char* id : { "gate", "hiss", "tight", "decimator", "tail", "tailLength" })
        p.processor.parameters.getRawParameterValue (id)->store (id[0] == 't' ? inf : nan);
    p.processor.parameters.getRawParameterValue ("bypass")->store (nan);

    auto buffer = testing_support::makeNoise (2, 2048, 0.5f, 6);
    testing_support::processInBlocks (p.processor, buffer, 256);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    EXPECT_TRUE (std::isfinite (p.processor.tail.tailGain));
    EXPECT_TRUE (std::isfinite (p.processor.gateB.gateBSmoothedDb));
}

TEST (Tail, FallsFastToTheKneeThenWithTheTailLength)
{
    const double rate = 48000.0;
    TailSmoother tail;
    tail.prepareBlock (rate, 500.0f);
    // At 48 kHz the fast time constant is 2 ms = 96 samples and the slow one 500 ms = 24000
    // samples.
    EXPECT_EQ (tail.fastCoefficient, std::exp (-1.0f / 96.0f));
    EXPECT_EQ (tail.slowCoefficient, std::exp (-1.0f / 24000.0f));

    // Above the knee the gain follows the 2 ms coefficient.
    float expected = 1.0f;
    int samples = 0;
    while (tail.tailGain > TailSmoother::knee)
    {
        // Mirrors one step of the smoother towards a target of 0, so each step is checked bit for
        // bit.
        expected = tail.fastCoefficient * expected + (1.0f - tail.fastCoefficient) * 0.0f;
        ASSERT_EQ (tail.process (0.0f, true), expected);
        ++samples;
    }
    // e^(-t / 2 ms) reaches -18 dB after about 4.1 ms.
    EXPECT_NEAR (samples, 199, 2);

    const float atKnee = tail.tailGain;
    // At or below the knee the next step uses the slow coefficient.
    EXPECT_EQ (tail.process (0.0f, true), tail.slowCoefficient * atKnee);

    // A target above the current gain is taken at once, since the smoother only slows falls; with
    // tailOn false the target is returned as it is.
    EXPECT_EQ (tail.process (0.8f, true), 0.8f);
    EXPECT_EQ (tail.process (0.1f, false), 0.1f);
}

TEST (Tail, KneeSeparatesTheFastFromTheSlowFall)
{
    // -18 dB in float, written out rather than taken from the class, so that a changed constant shows.
    constexpr float kneeGain = 0.12589253f;
    // The strict comparison decides the boundary: a gain exactly at the knee falls slowly, and the
    // next float above it falls fast.
    EXPECT_EQ (TailSmoother::knee, std::exp (-2.0723267f));

    const struct
    {
        const char* where;
        float tailGain;
        bool fast;
    } cases[] = {
        { "at the knee", kneeGain, false },
        { "one step above the knee", std::nextafter (kneeGain, 1.0f), true },
    };
    for (const auto& c : cases)
    {
        TailSmoother tail;
        tail.prepareBlock (48000.0, 500.0f);
        ASSERT_NE (tail.fastCoefficient, tail.slowCoefficient);
        tail.tailGain = c.tailGain;
        const float k = c.fast ? tail.fastCoefficient : tail.slowCoefficient;
        EXPECT_EQ (tail.process (0.0f, true), k * c.tailGain + (1.0f - k) * 0.0f) << c.where;
    }
}

TEST (Tail, ZeroLengthStillUsesOneMillisecond)
{
    TailSmoother tail;
    tail.prepareBlock (48000.0, 0.0f);
    // A length of 0 ms is floored at 1 ms: 0.001 x 48000 = 48 samples.
    EXPECT_EQ (tail.slowCoefficient, std::exp (-1.0f / 48.0f));
}

TEST (Tail, SmoothsTheGateClosingInTheChain)
{
    auto run = [] (bool tailOn)
    {
        PreparedProcessor p;
        testing_support::setParameter (p.processor, "tail", tailOn ? 1.0f : 0.0f);
        // 300 ms tail, half a second of 0.5 then half a second of silence, in 480-sample blocks.
        testing_support::setParameter (p.processor, "tailLength", 300.0f);
        juce::AudioBuffer<float> buffer (1, 48000);
        buffer.clear();
        for (int i = 0; i < 24000; ++i)
            buffer.setSample (0, i, 0.5f);
        juce::AudioBuffer<float> stereo (2, 48000);
        stereo.copyFrom (0, 0, buffer, 0, 0, 48000);
        stereo.copyFrom (1, 0, buffer, 0, 0, 48000);
        testing_support::processInBlocks (p.processor, stereo, 480);
        return p.processor.tail.tailGain;
    };
    // Half a second after the signal stops, the tail still holds some gain that the gate alone does not.
    EXPECT_GT (run (true), 1e-4f);
    EXPECT_LT (run (false), 1e-4f);
}

TEST (GainMath, DbToGain)
{
    // Levels at or below -120 dB map to exactly 0, while -119.99 dB stays above 0.
    EXPECT_EQ (dbToGain (-120.0f), 0.0f);
    EXPECT_EQ (dbToGain (-130.0f), 0.0f);
    EXPECT_EQ (dbToGain (0.0f), 1.0f);
    EXPECT_EQ (dbToGain (-6.0f), std::exp (-6.0f * 0.115129255f));
    EXPECT_GT (dbToGain (-119.99f), 0.0f);
    EXPECT_EQ (minActiveAmount, 9.99999975e-05f);
}

namespace
{
// The chain rebuilt from standalone stages prepared at one rate and composed as processBlock composes
// them. The suppressor is left out: the processor under test runs it at rest, where it passes the audio.
struct HandDrivenChain
{
    // Fresh stages prepared at one rate, so any state the processor keeps from an earlier run or
    // rate breaks bit-for-bit equality with this chain.
    explicit HandDrivenChain (double sampleRate) : rate (sampleRate)
    {
        gateA.prepare (rate);
        gateB.prepare (rate);
        gateC.prepare (rate);
        tail.reset();
    }

    // One host block in place, with the raw parameter values the processor reads for it.
    void process (juce::AudioBuffer<float>& block, float decimator, float gate, float tight, bool tailOn, float tailLengthMs)
    {
        // At most two channels take part, the size of x.
        const int channels = std::min (block.getNumChannels(), 2);
        // Gate A works on the whole block before the per-sample loop, and the tail's coefficients
        // are set once per block, both as the processor does.
        gateA.processGateA (block, decimator);
        tail.prepareBlock (rate, tailLengthMs);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            float x[2] {};
            float peak = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                x[c] = block.getSample (c, i);
                peak = std::max (peak, std::abs (x[c]));
            }
            // Gate C's detector sees the largest absolute sample across channels; its gain A
            // scales the samples that Gate B sees, and dd is gain B as a ratio to gain A.
            gateC.processGateCDetector (peak, tight);
            const float d = dbToGain (gateC.gateCGainADb);
            const float dd = dbToGain (gateC.gateCGainBDb - gateC.gateCGainADb);

            float scaledPeak = 0.0f;
            float sumOfSquares = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                const float y = d * x[c];
                scaledPeak = std::max (scaledPeak, std::abs (y));
                sumOfSquares += y * y;
            }
            // Gate B gets the RMS and the peak of the Gate C-scaled samples; dividing by max
            // (channels, 1) keeps a zero-channel block from dividing by zero.
            const float gateBDb = gateB.processGateB (std::sqrt (sumOfSquares / static_cast<float> (std::max (channels, 1))), scaledPeak, gate);
            const float gB = gate <= minActiveAmount ? 1.0f : dbToGain (gateBDb);

            // The products are grouped as (gB x d) x dd, and the other grouping is counted to show
            // where the grouping changes the last bit.
            const float total = (gB * d) * dd;
            samplesWhereTheOrderMatters += total != gB * (d * dd) ? 1 : 0;
            const float gain = tail.process (total, tailOn);
            // Counts samples where the tail holds the gain above what the gates asked for.
            samplesHeldByTail += gain > total ? 1 : 0;
            lowestGain = std::min (lowestGain, gain);
            for (int c = 0; c < channels; ++c)
                block.setSample (c, i, x[c] * gain);
        }
    }

    double rate;
    GateA gateA;
    GateB gateB;
    GateC gateC;
    TailSmoother tail;
    int samplesHeldByTail = 0;
    // Samples whose total gain would differ in the last bit had the products been grouped the
    // other way, so a bit-exact comparison on them fixes the order.
    int samplesWhereTheOrderMatters = 0;
    float lowestGain = 1.0f;
};
} // namespace

TEST (Chain, ComposesGateCGateBAndTailSampleBySample)
{
    // The same stages driven by hand, in the chain's order, must give the chain's output bit for bit.
    juce::ScopedNoDenormals noDenormals;
    const struct
    {
        const char* name;
        float gate, tight, quietAmplitude;
        int burstPeriod;
        bool tail, orderMatters;
    } cases[] = {
        { "short quiet gaps, tail", 0.6f, 0.5f, 0.0005f, 4, true, false },
        // Gaps long and quiet enough for Gate C's level to sink below -77 dB, where its gain B parts
        // from gain A: there all three gains lie strictly between 0 and 1 at once, and only the
        // order of the products decides the last bit. The tail is off, since its hold would hide that bit.
        { "long gaps below Gate C's floor knee", 0.2f, 0.5f, 0.0001f, 24, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreparedProcessor p;
        testing_support::setParameter (p.processor, "gate", c.gate);
        testing_support::setParameter (p.processor, "tight", c.tight);
        testing_support::setParameter (p.processor, "tail", c.tail ? 1.0f : 0.0f);
        testing_support::setParameter (p.processor, "tailLength", 40.0f);
        const float decimator = testing_support::rawParameter (p.processor, "decimator");
        const float gate = testing_support::rawParameter (p.processor, "gate");
        const float tight = testing_support::rawParameter (p.processor, "tight");
        const float tailLength = testing_support::rawParameter (p.processor, "tailLength");

        HandDrivenChain expected (48000.0);
        for (int block = 0; block < 40; ++block)
        {
            // Bursts with quiet gaps, the two channels at different levels.
            auto buffer = testing_support::makeNoise (2, 480, block % c.burstPeriod == 0 ? 0.3f : c.quietAmplitude, 100u + (unsigned) block);
            // The right channel is at a quarter of the left, so the peak and the RMS across
            // channels differ.
            buffer.applyGain (1, 0, 480, 0.25f);
            auto reference = buffer;
            p.process (buffer);
            expected.process (reference, decimator, gate, tight, c.tail, tailLength);

            for (int i = 0; i < 480; ++i)
            {
                ASSERT_EQ (buffer.getSample (0, i), reference.getSample (0, i)) << "block " << block << ", sample " << i;
                ASSERT_EQ (buffer.getSample (1, i), reference.getSample (1, i)) << "block " << block << ", sample " << i;
            }
            // The output meter, being the larger of the decayed meter and the block peak, is never
            // below this block's peak.
            EXPECT_GE (p.processor.outputLevel.load(), testing_support::peakOf (reference)) << "block " << block;
        }
        // Below 0.5 shows that the gates really attenuated, so the equality above compared working
        // stages rather than unity gains.
        EXPECT_LT (expected.lowestGain, 0.5f);
        // Only the long-gap case is expected to reach the samples where the grouping decides the
        // last bit.
        if (c.orderMatters)
        {
            EXPECT_GT (expected.samplesWhereTheOrderMatters, 0);
        }
    }
}

namespace
{
struct ChainStageRow
{
    const char* stage;
    float decimator, gate, tight;
    bool tail;
};

struct ChainRateRow
{
    // Requested rate, the rate the processor must adopt, the channel count, and the rate of the
    // run before the prepare under test.
    double requested, expected;
    int channels;
    // Rate of the run before the prepare under test; the stages' state from that run must be gone.
    double earlierRate;
};

// Bursts and quiet gaps, so that every gate opens and closes, then silence after a burst: in it
// Gate B's shaped level falls at its limit, observed sample by sample through one-sample blocks.
void checkStageAfterPrepare (const ChainStageRow& row, const ChainRateRow& rate)
{
    const std::string where = std::to_string (static_cast<int> (rate.requested)) + " Hz, " + std::to_string (rate.channels)
                              + " channel(s), " + row.stage;
    SCOPED_TRACE (where);
    juce::ScopedNoDenormals noDenormals;

    StillmereAudioProcessor processor;
    testing_support::setAllStagesAtRest (processor);
    testing_support::setParameter (processor, "decimator", row.decimator);
    testing_support::setParameter (processor, "gate", row.gate);
    testing_support::setParameter (processor, "tight", row.tight);
    testing_support::setParameter (processor, "tail", row.tail ? 1.0f : 0.0f);
    testing_support::setParameter (processor, "tailLength", 40.0f);
    const float decimator = testing_support::rawParameter (processor, "decimator");
    const float gate = testing_support::rawParameter (processor, "gate");
    const float tight = testing_support::rawParameter (processor, "tight");
    const float tailLength = testing_support::rawParameter (processor, "tailLength");
    ASSERT_EQ (tailLength, 40.0f);

    struct Segment
    {
        float amplitude;
        double seconds;
        int blockSize;
    };
    unsigned seed = 500;
    auto signalOf = [&] (const Segment& segment, double sampleRate)
    {
        auto signal = testing_support::makeNoise (rate.channels, static_cast<int> (segment.seconds * sampleRate), segment.amplitude, seed++);
        if (rate.channels == 2)
            signal.applyGain (1, 0, signal.getNumSamples(), 0.5f);
        return signal;
    };

    // The earlier run ends in a quiet gap: Gate A's envelope has fallen below its threshold, Gate B
    // and Gate C are closing and the tail holds a gain below 1.
    testing_support::prepareProcessor (processor, rate.channels, rate.earlierRate);
    for (const Segment segment : { Segment { 0.3f, 0.05, 480 }, Segment { 0.0005f, 0.25, 480 } })
    {
        auto signal = signalOf (segment, processor.getProcessingSampleRate());
        testing_support::processInBlocks (processor, signal, segment.blockSize);
    }
    // These preconditions prove that the earlier run left non-zero state, so a prepare that
    // skipped the reset would be caught.
    ASSERT_GT (processor.gateC.gateCEnvelope, 0.0f);
    ASSERT_GT (processor.gateB.gateBSmoothedDb, -120.0f);
    // Gate A's state only moves when the decimator is on.
    if (row.decimator > minActiveAmount)
    {
        ASSERT_GT (processor.gateA.gateAEnvelope, 0.0f);
        ASSERT_NE (processor.gateA.gateAHighPassY1, 0.0f);
        ASSERT_NE (processor.gateA.gateALowPassY1[0], 0.0f);
        ASSERT_GT (processor.gateA.gateASmoothedGain, 0.0f);
        ASSERT_LT (processor.gateA.gateASmoothedGain, 0.98f);
    }
    if (row.tail)
    {
        ASSERT_LT (processor.tail.tailGain, 0.5f);
    }

    testing_support::prepareProcessor (processor, rate.channels, rate.requested);
    ASSERT_EQ (processor.getProcessingSampleRate(), rate.expected);

    const double fs = rate.expected;
    // The same formulas as the tail's: 2 ms, and tailLength floored at 1 ms. At 44.1 kHz that is
    // 88.2 and 1764 samples.
    const float fastCoefficient = std::exp (-1.0f / static_cast<float> (fs * 0.002));
    const float slowCoefficient = std::exp (-1.0f / static_cast<float> (static_cast<double> (std::max (tailLength * 0.001f, 0.001f)) * fs));
    // Gate B's shaped level may fall 1600 dB per second: 1600 / 48000 is about 0.033 dB per sample
    // at 48 kHz and 0.2 dB at 8 kHz.
    const float shapedLevelStep = 1600.0f / static_cast<float> (fs);
    // The fall limit is checked only when the level is below 6 dB under Gate B's threshold.
    const float gateBKneeDb = gateBThresholdDb (gate) - 6.0f;

    HandDrivenChain expected (fs);
    // The 173-sample blocks do not divide the segment evenly; the last segment is 0.08 s of zeros
    // in one-sample blocks, 640 of them at 8 kHz.
    const Segment run[] = { { 0.0005f, 0.03, 256 }, { 0.3f, 0.06, 173 }, { 0.0005f, 0.15, 256 }, { 0.3f, 0.06, 512 }, { 0.0f, 0.08, 1 } };
    juce::MidiBuffer midi;
    int block = 0;
    int attenuatedSamples = 0;
    int samplesAtTheFallLimit = 0;
    for (const auto& segment : run)
    {
        auto signal = signalOf (segment, fs);
        for (int start = 0; start < signal.getNumSamples(); start += segment.blockSize, ++block)
        {
            const int length = std::min (segment.blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> input (rate.channels, length);
            for (int c = 0; c < rate.channels; ++c)
                input.copyFrom (c, 0, signal, c, start, length);
            auto actual = input;
            auto reference = input;
            const float shapedLevelBefore = processor.gateB.gateBShapedLevelDb;
            processor.processBlock (actual, midi);
            expected.process (reference, decimator, gate, tight, row.tail, tailLength);

            ASSERT_EQ (processor.tail.fastCoefficient, fastCoefficient) << "block " << block;
            ASSERT_EQ (processor.tail.slowCoefficient, slowCoefficient) << "block " << block;
            for (int c = 0; c < rate.channels; ++c)
                for (int i = 0; i < length; ++i)
                {
                    ASSERT_EQ (actual.getSample (c, i), reference.getSample (c, i)) << "block " << block << ", channel " << c << ", sample " << i;
                    // A sample counts as attenuated when it leaves at less than half its input
                    // magnitude.
                    attenuatedSamples += std::abs (actual.getSample (c, i)) < 0.5f * std::abs (input.getSample (c, i)) ? 1 : 0;
                }

            // The 1e-30 floor keeps log10 away from zero, which would give minus infinity.
            const float levelDb = 10.0f * std::log10 (std::max (processor.gateB.gateBRmsEnvelope, 1e-30f));
            if (length == 1 && levelDb < gateBKneeDb)
            {
                // Below the knee the shaped level falls no faster than 1600 dB/s, and for a stretch exactly that fast.
                const float shapedLevel = processor.gateB.gateBShapedLevelDb;
                ASSERT_GE (shapedLevel, shapedLevelBefore - shapedLevelStep) << "block " << block;
                samplesAtTheFallLimit += shapedLevel == shapedLevelBefore - shapedLevelStep ? 1 : 0;
            }
        }
    }
    EXPECT_GT (attenuatedSamples, 0) << "the stage never worked";
    // At 8 kHz the silent tail gives 640 one-sample blocks, enough for at least 100 steps at
    // exactly the limit once the level is below the knee.
    EXPECT_GE (samplesAtTheFallLimit, 100);
    if (row.tail)
    {
        EXPECT_GT (expected.samplesHeldByTail, 0);
    }
}
} // namespace

TEST (Chain, PrepareRestartsEveryStageAtTheNewRate)
{
    // 48 kHz is what the constructor gives the stages, so every rate here differs from it: a stage
    // that prepareToPlay skips keeps its 48 kHz coefficients, or the state of the earlier run.
    const ChainStageRow stages[] = {
        { "Gate A", 0.8f, 0.0f, 0.0f, false },
        { "Gate B", 0.0f, 0.6f, 0.0f, false },
        { "Gate C", 0.0f, 0.0f, 0.5f, false },
        // The tail only has something to smooth while a gate closes.
        { "tail", 0.0f, 0.6f, 0.0f, true },
    };
    // The 4000 Hz row is raised to 8000; its earlier run is also prepared at 4000, so both
    // prepares reach 8000 and the coefficients cannot differ; only the reset of state can show.
    const ChainRateRow rates[] = {
        { 44100.0, 44100.0, 2, 48000.0 },
        { 96000.0, 96000.0, 2, 48000.0 },
        // Below the floor; prepared twice at the same rate, which must reset all the same.
        { 4000.0, 8000.0, 1, 4000.0 },
    };
    for (const auto& rate : rates)
        for (const auto& stage : stages)
            checkStageAfterPrepare (stage, rate);
}

TEST (Chain, InputMeterReadsTheInputAndOutputMeterTheProcessedAudio)
{
    // Each gate holds this quiet noise down, so the two meters part. Gate A changes the samples
    // before the per-sample loop, so the input meter must have read them before it.
    const struct
    {
        const char* stage;
        float gate, decimator;
    } cases[] = {
        { "Gate B", 0.35f, 0.0f },
        { "Gate A", 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        PreparedProcessor p;
        testing_support::setAllStagesAtRest (p.processor);
        testing_support::setParameter (p.processor, "gate", c.gate);
        testing_support::setParameter (p.processor, "decimator", c.decimator);
        auto settle = testing_support::makeNoise (2, 48000, 0.001f, 7);
        p.process (settle);
        const float inputMeter = p.processor.inputLevel.load();
        const float outputMeter = p.processor.outputLevel.load();

        auto quiet = testing_support::makeNoise (2, 4800, 0.001f, 8);
        // Gate A changes the samples before the per-sample loop, so the peak is taken from the
        // untouched input first.
        const float inputPeak = testing_support::peakOf (quiet);
        p.process (quiet);
        const float outputPeak = testing_support::peakOf (quiet);
        EXPECT_LT (outputPeak, 0.5f * inputPeak) << c.stage;
        // Each meter holds the larger of 0.9 times its old value and this block's peak, of the
        // input and of the processed output respectively.
        EXPECT_EQ (p.processor.inputLevel.load(), std::max (0.9f * inputMeter, inputPeak)) << c.stage;
        EXPECT_EQ (p.processor.outputLevel.load(), std::max (0.9f * outputMeter, outputPeak)) << c.stage;
        EXPECT_LT (p.processor.outputLevel.load(), p.processor.inputLevel.load()) << c.stage;
    }
}

TEST (Chain, NotANumberBypassCountsAsOff)
{
    PreparedProcessor p;
    // The raw store leaves a NaN that setParameter might not pass; the processed path must still
    // run, with Gate B attenuating the lone 0.001 sample.
    p.processor.parameters.getRawParameterValue ("bypass")->store (std::numeric_limits<float>::quiet_NaN());
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    buffer.setSample (0, 0, 0.001f);
    p.process (buffer);
    EXPECT_TRUE (p.processor.gateBActive.load());
    EXPECT_LT (std::abs (buffer.getSample (0, 0)), 0.001f);
}

TEST (Chain, PreparingTwiceEqualsPreparingOnce)
{
    PreparedProcessor p;
    testing_support::setParameter (p.processor, "tail", 1.0f);
    testing_support::setParameter (p.processor, "tight", 0.5f);
    auto signal = testing_support::makeNoise (2, 4800, 0.2f, 3);
    testing_support::processInBlocks (p.processor, signal, 480);
    juce::AudioBuffer<float> silence (2, 480);
    silence.clear();
    p.process (silence);
    ASSERT_LT (p.processor.tail.tailGain, 1.0f);

    // Each run re-prepares and then processes the same seeded block, so the second run, which
    // starts after the first run's block, still gives the first run's output only if prepare wipes
    // all state.
    auto runAfterPrepares = [&] (int prepares)
    {
        for (int i = 0; i < prepares; ++i)
            p.processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (p.processor.tail.tailGain, 1.0f);
        auto block = testing_support::makeNoise (2, 1024, 0.2f, 4);
        p.process (block);
        return block;
    };
    const auto once = runAfterPrepares (1);
    const auto twice = runAfterPrepares (2);
    EXPECT_TRUE (testing_support::buffersIdentical (once, twice));
}

TEST (Chain, NonFiniteOrAbsurdInputSamplesDoNotLockTheStages)
{
    const struct
    {
        const char* name;
        float first, second;
    } cases[] = {
        { "NaN and infinity", std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() },
        { "absurd finite values", 5.0e19f, -3.0e38f },
    };
    for (const auto& c : cases)
    {
        PreparedProcessor p;
        // Learns a profile over 72000 samples of quiet noise, then ends the pass, so the
        // suppressor has a profile to act on when hiss is turned up.
        p.processor.requestLearnToggle();
        auto noise = testing_support::makeNoise (2, 72000, 0.01f, 3);
        testing_support::processInBlocks (p.processor, noise, 512);
        p.processor.requestLearnToggle();
        testing_support::setParameter (p.processor, "hiss", 1.0f);
        testing_support::setParameter (p.processor, "decimator", 0.5f);
        testing_support::setParameter (p.processor, "tight", 0.5f);
        testing_support::setParameter (p.processor, "tail", 1.0f);

        auto poisoned = testing_support::makeNoise (2, 512, 0.3f, 1);
        poisoned.setSample (0, 100, c.first);
        poisoned.setSample (1, 200, c.second);
        p.process (poisoned);

        // Every later sample must be finite and the block not all zeros, so no stage is stuck at a
        // non-finite or zero gain after the bad samples.
        auto later = testing_support::makeNoise (2, 24000, 0.3f, 2);
        testing_support::processInBlocks (p.processor, later, 512);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < later.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (later.getSample (channel, i))) << c.name << ", sample " << i;
        EXPECT_GT (testing_support::peakOf (later), 0.0f) << c.name;
    }
}
