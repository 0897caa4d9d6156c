#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testing_support::PreparedProcessor;

TEST (Chain, AllStagesAtRestPassAudioBitForBit)
{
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
    // Both meters stand above the coming peak, so a decay would show.
    ASSERT_GT (0.9f * p.processor.inputLevel.load(), 0.3f);
    ASSERT_GT (0.9f * p.processor.outputLevel.load(), 0.3f);

    testing_support::setParameter (p.processor, "bypass", 1.0f);
    const float rmsEnvelope = p.processor.gateB.gateBRmsEnvelope;
    auto buffer = testing_support::makeNoise (2, 512, 0.25f, 2);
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
    EXPECT_EQ (p.processor.inputLevel.load(), 1.0e10f);
    EXPECT_EQ (absurd.getSample (0, 2), -3.0e38f);
}

TEST (Chain, LearnRequestWaitsWhileBypassIsOn)
{
    PreparedProcessor p;
    testing_support::setParameter (p.processor, "bypass", 1.0f);
    p.processor.requestLearnToggle();
    auto buffer = testing_support::makeNoise (2, 512, 0.1f, 4);
    p.process (buffer);
    EXPECT_TRUE (p.processor.spectralState.learnToggleRequested.load());

    testing_support::setParameter (p.processor, "bypass", 0.0f);
    p.process (buffer);
    EXPECT_FALSE (p.processor.spectralState.learnToggleRequested.load());
}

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
    EXPECT_EQ (p.processor.inputLevel.load(), 0.9f * 0.5f);
    EXPECT_EQ (p.processor.outputLevel.load(), 0.9f * 0.5f);

    juce::AudioBuffer<float> empty (2, 0);
    p.process (empty);
    EXPECT_EQ (p.processor.inputLevel.load(), 0.9f * (0.9f * 0.5f));
    EXPECT_FALSE (p.processor.gateBActive.load());
}

TEST (Chain, EmptyBlockClearsFlagsAndKeepsStageState)
{
    PreparedProcessor p;
    auto silence = juce::AudioBuffer<float> (2, 512);
    silence.clear();
    p.process (silence);
    ASSERT_TRUE (p.processor.gateBActive.load());
    const float tailGain = p.processor.tail.tailGain;
    const float envelope = p.processor.gateB.gateBRmsEnvelope;

    juce::AudioBuffer<float> empty (2, 0);
    p.process (empty);
    EXPECT_FALSE (p.processor.gateBActive.load());
    EXPECT_EQ (p.processor.tail.tailGain, tailGain);
    EXPECT_EQ (p.processor.gateB.gateBRmsEnvelope, envelope);
}

TEST (Chain, GateBClosesOnSilenceAndFlagsActivity)
{
    PreparedProcessor p;
    juce::AudioBuffer<float> buffer (2, 4800);
    buffer.clear();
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
    p.processor.parameters.getRawParameterValue ("gate")->store (0.0001f);

    auto buffer = testing_support::makeNoise (2, 512, 0.001f, 9);
    const auto original = buffer;
    const float envelopeBefore = p.processor.gateB.gateBRmsEnvelope;
    p.process (buffer);
    EXPECT_TRUE (testing_support::buffersIdentical (buffer, original));
    EXPECT_FALSE (p.processor.gateBActive.load());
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
    EXPECT_EQ (tail.fastCoefficient, std::exp (-1.0f / 96.0f));
    EXPECT_EQ (tail.slowCoefficient, std::exp (-1.0f / 24000.0f));

    // Above the knee the gain follows the 2 ms coefficient.
    float expected = 1.0f;
    int samples = 0;
    while (tail.tailGain > TailSmoother::knee)
    {
        expected = tail.fastCoefficient * expected + (1.0f - tail.fastCoefficient) * 0.0f;
        ASSERT_EQ (tail.process (0.0f, true), expected);
        ++samples;
    }
    // e^(-t / 2 ms) reaches -18 dB after about 4.1 ms.
    EXPECT_NEAR (samples, 199, 2);

    const float atKnee = tail.tailGain;
    EXPECT_EQ (tail.process (0.0f, true), tail.slowCoefficient * atKnee);

    EXPECT_EQ (tail.process (0.8f, true), 0.8f);
    EXPECT_EQ (tail.process (0.1f, false), 0.1f);
}

TEST (Tail, ZeroLengthStillUsesOneMillisecond)
{
    TailSmoother tail;
    tail.prepareBlock (48000.0, 0.0f);
    EXPECT_EQ (tail.slowCoefficient, std::exp (-1.0f / 48.0f));
}

TEST (Tail, SmoothsTheGateClosingInTheChain)
{
    auto run = [] (bool tailOn)
    {
        PreparedProcessor p;
        testing_support::setParameter (p.processor, "tail", tailOn ? 1.0f : 0.0f);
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
    EXPECT_EQ (dbToGain (-120.0f), 0.0f);
    EXPECT_EQ (dbToGain (-130.0f), 0.0f);
    EXPECT_EQ (dbToGain (0.0f), 1.0f);
    EXPECT_EQ (dbToGain (-6.0f), std::exp (-6.0f * 0.115129255f));
    EXPECT_GT (dbToGain (-119.99f), 0.0f);
    EXPECT_EQ (minActiveAmount, 9.99999975e-05f);
}

TEST (Chain, ComposesGateCGateBAndTailSampleBySample)
{
    // The same stages driven by hand, in the chain's order, must give the chain's output bit for bit.
    juce::ScopedNoDenormals noDenormals;
    PreparedProcessor p;
    testing_support::setParameter (p.processor, "gate", 0.6f);
    testing_support::setParameter (p.processor, "tight", 0.5f);
    testing_support::setParameter (p.processor, "tail", 1.0f);
    testing_support::setParameter (p.processor, "tailLength", 40.0f);

    GateC gateC;
    GateB gateB;
    TailSmoother tail;
    gateC.prepare (48000.0);
    gateB.prepare (48000.0);
    tail.reset();

    const float gate = testing_support::rawParameter (p.processor, "gate");
    const float tight = testing_support::rawParameter (p.processor, "tight");
    bool sawAttenuation = false;
    for (int block = 0; block < 40; ++block)
    {
        // Bursts with silent gaps, the two channels at different levels.
        auto buffer = testing_support::makeNoise (2, 480, block % 4 == 0 ? 0.3f : 0.0005f, 100u + (unsigned) block);
        buffer.applyGain (1, 0, 480, 0.25f);
        const auto input = buffer;
        p.process (buffer);

        tail.prepareBlock (48000.0, 40.0f);
        float outputPeak = 0.0f;
        for (int i = 0; i < 480; ++i)
        {
            const float x0 = input.getSample (0, i), x1 = input.getSample (1, i);
            gateC.processGateCDetector (std::max (std::abs (x0), std::abs (x1)), tight);
            const float d = dbToGain (gateC.gateCGainADb);
            const float dd = dbToGain (gateC.gateCGainBDb - gateC.gateCGainADb);
            const float y0 = d * x0, y1 = d * x1;
            const float rms = std::sqrt ((y0 * y0 + y1 * y1) / 2.0f);
            const float gB = dbToGain (gateB.processGateB (rms, std::max (std::abs (y0), std::abs (y1)), gate));
            const float gain = tail.process ((gB * d) * dd, true);
            ASSERT_EQ (buffer.getSample (0, i), x0 * gain) << "block " << block << ", sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), x1 * gain) << "block " << block << ", sample " << i;
            outputPeak = std::max ({ outputPeak, std::abs (x0 * gain), std::abs (x1 * gain) });
            sawAttenuation = sawAttenuation || gain < 0.5f;
        }
        EXPECT_GE (p.processor.outputLevel.load(), outputPeak);
    }
    EXPECT_TRUE (sawAttenuation);
}

TEST (Chain, OutputMeterReadsTheProcessedAudio)
{
    PreparedProcessor p;
    auto settle = testing_support::makeNoise (2, 48000, 0.001f, 7);
    p.process (settle);
    const float inputMeter = p.processor.inputLevel.load();
    const float outputMeter = p.processor.outputLevel.load();

    // Gate B holds this quiet noise down, so the two meters part.
    auto quiet = testing_support::makeNoise (2, 4800, 0.001f, 8);
    const float inputPeak = testing_support::peakOf (quiet);
    p.process (quiet);
    const float outputPeak = testing_support::peakOf (quiet);
    EXPECT_LT (outputPeak, 0.5f * inputPeak);
    EXPECT_EQ (p.processor.inputLevel.load(), std::max (0.9f * inputMeter, inputPeak));
    EXPECT_EQ (p.processor.outputLevel.load(), std::max (0.9f * outputMeter, outputPeak));
}

TEST (Chain, NotANumberBypassCountsAsOff)
{
    PreparedProcessor p;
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

        auto later = testing_support::makeNoise (2, 24000, 0.3f, 2);
        testing_support::processInBlocks (p.processor, later, 512);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < later.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (later.getSample (channel, i))) << c.name << ", sample " << i;
        EXPECT_GT (testing_support::peakOf (later), 0.0f) << c.name;
    }
}
