#include "processor/GainMath.h"
#include "processor/GateB.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
GateB preparedGateB (double rate = 48000.0)
{
    GateB gate;
    gate.prepare (rate);
    return gate;
}
} // namespace

TEST (GateB, ThresholdAndSlope)
{
    EXPECT_FLOAT_EQ (gateBThresholdDb (0.0f), -61.59f);
    EXPECT_FLOAT_EQ (gateBThresholdDb (0.35f), -48.9655f);
    EXPECT_FLOAT_EQ (gateBThresholdDb (1.0f), -25.52f);
    EXPECT_EQ (gateBThresholdDb (-3.0f), gateBThresholdDb (0.0f));
    EXPECT_EQ (gateBThresholdDb (7.0f), gateBThresholdDb (1.0f));
    EXPECT_EQ (gateBThresholdDb (0.35f), 0.35f * 36.07f - 62.45f + 0.86f);
    EXPECT_FLOAT_EQ (gateBSlope (0.35f), 0.949625f);
}

TEST (GateB, StaticCurveIsClampedToItsRange)
{
    EXPECT_EQ (gateBStaticGainDb (-10.0f, -48.9655f, 0.949625f), 0.0f);
    EXPECT_EQ (gateBStaticGainDb (-300.0f, -48.9655f, 0.949625f), -120.0f);
    EXPECT_EQ (gateBStaticGainDb (-58.9655f, -48.9655f, 0.5f), (-58.9655f - -48.9655f) * 0.5f);
}

TEST (GateB, StartsClosed)
{
    const auto gate = preparedGateB();
    EXPECT_EQ (gate.gateBPeakEnvelope, 9.99999996e-13f);
    EXPECT_EQ (gate.gateBRmsEnvelope, 1e-12f);
    EXPECT_EQ (gate.gateBSmoothedDb, -120.0f);
    EXPECT_EQ (gate.gateBOutputSpringPosition, -120.0f);
    EXPECT_EQ (gate.gateBShapedLevelDb, -120.0f);
}

TEST (GateB, SilenceClosesTheGateCompletely)
{
    auto gate = preparedGateB();
    for (int i = 0; i < 4800; ++i)
        gate.processGateB (0.3f, 0.3f, 0.35f);
    float result = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        result = gate.processGateB (0.0f, 0.0f, 0.35f);
        ASSERT_GE (gate.gateBOutputSpringPosition, -120.0f);
        ASSERT_LE (gate.gateBOutputSpringPosition, 0.0f);
    }
    EXPECT_LT (gate.gateBRmsEnvelope, 1e-29f);
    EXPECT_LT (gate.gateBPeakEnvelope, 1e-29f);
    EXPECT_LT (result, -110.0f);
    EXPECT_LT (dbToGain (result), 1e-5f);
    EXPECT_EQ (dbToGain (-120.0f), 0.0f);
}

TEST (GateB, SteadyLoudSignalSettlesFullyOpen)
{
    // The chain always runs with denormals flushed; without it the spring creeps toward 0 forever.
    juce::ScopedNoDenormals noDenormals;
    auto gate = preparedGateB();
    float result = -120.0f;
    for (int i = 0; i < 48000; ++i)
        result = gate.processGateB (0.5f, 0.5f, 0.35f);
    EXPECT_NEAR (result, 0.0f, 1e-30f);
    EXPECT_EQ (dbToGain (result), 1.0f);
    EXPECT_NEAR (gate.gateBOutputSpringPosition, 0.0f, 1e-30f);
    EXPECT_NEAR (gate.gateBTransientEnvelope, 1.0f, 1e-3f);
    EXPECT_NEAR (gate.gateBTransientSpringPosition, 1.0f, 1e-3f);
    EXPECT_EQ (gate.gateBShapedLevelDb, 24.0f);
}

TEST (GateB, ShapedLevelFallsAtSixteenHundredDbPerSecond)
{
    auto gate = preparedGateB();
    for (int i = 0; i < 48000; ++i)
        gate.processGateB (0.5f, 0.5f, 0.35f);

    const float step = 1600.0f / 48000.0f;
    int limitedSamples = 0;
    float previous = gate.gateBShapedLevelDb;
    for (int i = 0; i < 48000 && limitedSamples < 200; ++i)
    {
        gate.processGateB (0.0f, 0.0f, 0.35f);
        const float current = gate.gateBShapedLevelDb;
        if (current < previous && current > -100.0f)
        {
            // Once the level amount is zero, each sample drops by exactly one step.
            const float levelAmountZeroDrop = previous - step;
            if (current == levelAmountZeroDrop)
                ++limitedSamples;
        }
        previous = current;
    }
    EXPECT_EQ (limitedSamples, 200);
    EXPECT_NEAR (step, 1.0f / 30.0f, 1e-7f);
}

TEST (GateB, SmootherSpeedsUpForLargeRises)
{
    // From fully closed, a loud signal lifts the static gain by 120 dB in one step:
    // the smoother then runs at its 1.8 ms floor, not at 4.5 ms.
    auto gate = preparedGateB();
    gate.processGateB (0.5f, 0.5f, 0.35f);
    const float staticGain = gateBStaticGainDb (10.0f * std::log10 (gate.gateBRmsEnvelope), gateBThresholdDb (0.35f), gateBSlope (0.35f));
    const float fastCoefficient = std::exp (-1.0f / static_cast<float> (static_cast<double> (0.0018f) * 48000.0));
    EXPECT_EQ (staticGain, 0.0f);
    EXPECT_EQ (gate.gateBSmoothedDb, (staticGain - -120.0f) * (1.0f - fastCoefficient) + -120.0f);
}

TEST (GateB, MonoDetectorRmsEqualsPeak)
{
    // The chain feeds a mono frame as |x| for both; the two envelopes then agree.
    auto gate = preparedGateB();
    for (int i = 0; i < 1000; ++i)
        gate.processGateB (0.25f, 0.25f, 0.35f);
    EXPECT_FLOAT_EQ (gate.gateBRmsEnvelope, gate.gateBPeakEnvelope);
}
