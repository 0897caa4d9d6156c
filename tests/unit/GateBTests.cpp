#include "processor/GainMath.h"
#include "processor/GateB.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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
    EXPECT_EQ (gateBThresholdDb (0.0f), -61.59f);
    EXPECT_EQ (gateBThresholdDb (0.35f), -48.9655f);
    EXPECT_EQ (gateBThresholdDb (1.0f), -25.52f);
    EXPECT_EQ (gateBThresholdDb (-3.0f), -61.59f);
    EXPECT_EQ (gateBThresholdDb (7.0f), -25.52f);
    // Left to right: adding 0.86 - 62.45 as one constant would give -31.2912006.
    EXPECT_EQ (gateBThresholdDb (0.84f), -31.2911987f);
    EXPECT_EQ (gateBSlope (0.35f), 0.949625f);
    EXPECT_EQ (gateBSlope (0.0f), 0.9358f);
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

TEST (GateB, WithoutPrepareRunsAsPreparedAt48kHz)
{
    GateB unprepared;
    auto prepared = preparedGateB();
    for (int i = 0; i < 960; ++i)
    {
        const float x = i < 480 ? 0.3f : 0.0f;
        ASSERT_EQ (unprepared.processGateB (x, x, 0.35f), prepared.processGateB (x, x, 0.35f)) << "sample " << i;
    }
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

TEST (GateB, SlowSpringOvershootsWhenOpeningButNotWhenClosing)
{
    juce::ScopedNoDenormals noDenormals;
    auto gate = preparedGateB();
    float highest = -120.0f;
    for (int i = 0; i < 24000; ++i)
    {
        gate.processGateB (0.5f, 0.5f, 0.35f);
        highest = std::max (highest, gate.gateBSlowSpringPosition);
    }
    // Lightly damped on the way up: the position passes 0 dB, the slow path stays clamped at 0.
    EXPECT_GT (highest, 1.0f);

    float lowest = 0.0f;
    for (int i = 0; i < 96000; ++i)
    {
        gate.processGateB (0.0f, 0.0f, 0.35f);
        lowest = std::min (lowest, gate.gateBSlowSpringPosition);
        ASSERT_GE (gate.gateBOutputSpringPosition, -120.0f);
        ASSERT_LE (gate.gateBOutputSpringPosition, 0.0f);
    }
    // Overdamped on the way down: it creeps toward -120 dB without passing it.
    EXPECT_GE (lowest, -120.0f);
    EXPECT_LT (lowest, -100.0f);
}

TEST (GateB, TransientFollowerHoldsBetweenTheTwoKnees)
{
    juce::ScopedNoDenormals noDenormals;
    auto transientState = [] (const GateB& gate)
    {
        return std::array<float, 3> { gate.gateBTransientEnvelope, gate.gateBTransientSpringPosition, gate.gateBTransientSpringVelocity };
    };
    const char* const names[] = { "envelope", "spring position", "spring velocity" };

    for (double rate : { 48000.0, 9091.0 })
    {
        SCOPED_TRACE (::testing::Message() << rate << " Hz");
        // The 40 ms is the float constant widened to double; at 9091 Hz the double 0.04 would give other bits.
        const float k = std::exp (-1.0f / static_cast<float> (static_cast<double> (0.04f) * rate));
        if (rate == 9091.0)
        {
            ASSERT_NE (k, std::exp (-1.0f / static_cast<float> (0.04 * rate)));
        }

        // A short burst: the transient spring is still swinging when it ends.
        auto gate = preparedGateB (rate);
        for (int i = 0; i < 100; ++i)
            gate.processGateB (0.5f, 0.5f, 0.35f);
        const auto moving = transientState (gate);
        ASSERT_GT (moving[0], 0.0f);
        ASSERT_GT (moving[1], 0.0f);
        ASSERT_NE (moving[2], 0.0f);

        // Peak envelope far below the knee, RMS level still above it: the follower and the spring hold.
        gate.gateBPeakEnvelope = 0.0f;
        gate.processGateB (0.5f, 0.0f, 0.35f);
        for (size_t i = 0; i < moving.size(); ++i)
            EXPECT_EQ (transientState (gate)[i], moving[i]) << names[i];

        // Both below: each of the three decays toward 0 with the 40 ms coefficient.
        gate.gateBRmsEnvelope = 0.0f;
        gate.gateBPeakEnvelope = 0.0f;
        gate.processGateB (0.0f, 0.0f, 0.35f);
        const float decay = 1.0f - k;
        for (size_t i = 0; i < moving.size(); ++i)
            EXPECT_EQ (transientState (gate)[i], (0.0f - moving[i]) * decay + moving[i]) << names[i];
    }
}

TEST (GateB, TrajectoryOfABurstBetweenSilences)
{
    // Reference values of this implementation, checked against the gate's equations and compared
    // bit for bit: a constant, coefficient or order of operations changed on the path this burst
    // takes moves at least one of them. The shaped level's fall limit and its 24 dB ceiling do not
    // reach these results; the fall-rate and steady-signal tests above pin those.
    struct Point
    {
        int sample;
        float db;
    };
    const struct
    {
        double rate;
        std::vector<Point> points;
    } cases[] = {
        { 48000.0,
          { { 0, -119.153862f }, { 1200, -78.7536392f }, { 2400, -103.058083f }, { 2420, -82.993866f },
            { 2460, -36.5035553f }, { 2520, 0.0f }, { 7200, 0.0f }, { 7600, -0.000180962496f },
            { 8400, -1.7661725e-05f }, { 9600, -7.39047527f }, { 10800, -27.8619194f },
            { 12000, -52.7190132f }, { 13200, -78.3366318f } } },
        { 44100.0,
          { { 0, -119.079536f }, { 1102, -78.7404938f }, { 2204, -103.042595f }, { 2225, -80.3265991f },
            { 2265, -31.7279129f }, { 2325, 0.0f }, { 6612, 0.0f }, { 7015, -0.000164687386f },
            { 7714, -1.80615953e-05f }, { 8816, -7.40018559f }, { 9918, -27.8544712f },
            { 11020, -52.6980705f }, { 12122, -78.3035355f }, { 13224, -104.020096f } } },
    };

    juce::ScopedNoDenormals noDenormals;
    for (const auto& c : cases)
    {
        auto gate = preparedGateB (c.rate);
        const int length = static_cast<int> (c.rate * 0.3);
        size_t next = 0;
        for (int i = 0; i < length && next < c.points.size(); ++i)
        {
            const float x = (i >= length / 6 && i < length / 2) ? 0.2f * static_cast<float> (std::sin (0.07 * i)) : 0.0f;
            const float result = gate.processGateB (std::abs (x), std::abs (x), 0.35f);
            if (i == c.points[next].sample)
            {
                EXPECT_EQ (result, c.points[next].db) << c.rate << " Hz, sample " << i;
                ++next;
            }
        }
        EXPECT_EQ (next, c.points.size());
    }
}
