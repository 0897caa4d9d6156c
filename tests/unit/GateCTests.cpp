#include "TestHelpers.h"
#include "processor/GainMath.h"
#include "processor/GateC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
GateC preparedGateC (double rate = 48000.0)
{
    GateC gate;
    gate.prepare (rate);
    return gate;
}

float levelOfEnvelope (float envelope)
{
    return envelope <= 1e-14f ? -120.0f : 10.0f * std::log10 (envelope) + 3.3068f;
}

float openingPoint (float amount)
{
    return interpolateTightTable (amount, GateCTables::upperKneeClosed)
           + (interpolateTightTable (amount, GateCTables::hysteresis) + gateCThresholdDb (amount));
}

float closingPoint (float amount)
{
    return interpolateTightTable (amount, GateCTables::lowerKneeOpen) + gateCThresholdDb (amount);
}

const TightTable* const allTightTables[] = {
    &GateCTables::hysteresis,      &GateCTables::lowerKneeOpen, &GateCTables::lowerKneeClosed, &GateCTables::upperKneeOpen,
    &GateCTables::upperKneeClosed, &GateCTables::topKneeOpen,   &GateCTables::topKneeClosed,
};
} // namespace

TEST (GateC, ThresholdTable)
{
    const struct
    {
        float amount, db;
    } points[] = { { 0.0f, -77.63f },      { 0.05f, -74.33f },    { 0.1f, -71.6506f }, { 0.25f, -62.8319f }, { 0.5f, -47.9781f },
                   { 0.75f, -31.7644f },   { 0.9f, -18.7488f },   { 0.95f, -14.33f },  { 1.0f, -9.68f } };
    for (const auto& point : points)
        EXPECT_FLOAT_EQ (gateCThresholdDb (point.amount), point.db) << point.amount;

    EXPECT_EQ (gateCThresholdDb (0.0f), -77.63f);
    EXPECT_EQ (gateCThresholdDb (-0.5f), -77.63f);
    EXPECT_EQ (gateCThresholdDb (1.0f), -9.68f);
    EXPECT_EQ (gateCThresholdDb (3.0f), -9.68f);
    // Inside a segment: ((a - lo) / (hi - lo)) * (dBhi - dBlo) + dBlo, all in float.
    EXPECT_EQ (gateCThresholdDb (0.3f), ((0.3f - 0.25f) / (0.5f - 0.25f)) * (-47.9781f - -62.8319f) + -62.8319f);
    EXPECT_EQ (gateCThresholdDb (0.97f), ((0.97f - 0.95f) / (1.0f - 0.95f)) * (-9.68f - -14.33f) + -14.33f);
}

TEST (GateC, TightTablesAreFlatOutsideTheirRange)
{
    for (const auto* table : allTightTables)
    {
        for (float amount : { -1.0f, 0.0f, 0.05f, 0.1f })
            EXPECT_EQ (interpolateTightTable (amount, *table), (*table)[0]) << amount;
        for (float amount : { 0.9f, 0.95f, 1.0f, 2.0f })
            EXPECT_EQ (interpolateTightTable (amount, *table), (*table)[4]) << amount;
        EXPECT_FLOAT_EQ (interpolateTightTable (0.25f, *table), (*table)[1]);
        EXPECT_FLOAT_EQ (interpolateTightTable (0.5f, *table), (*table)[2]);
        EXPECT_FLOAT_EQ (interpolateTightTable (0.75f, *table), (*table)[3]);
        EXPECT_EQ (interpolateTightTable (0.175f, *table),
                   ((0.175f - 0.1f) / (0.25f - 0.1f)) * ((*table)[1] - (*table)[0]) + (*table)[0]);
        EXPECT_EQ (interpolateTightTable (0.8f, *table), ((0.8f - 0.75f) / (0.9f - 0.75f)) * ((*table)[4] - (*table)[3]) + (*table)[3]);
    }
}

TEST (GateC, RangeFloorTable)
{
    const struct
    {
        float amount, db;
    } points[] = { { 0.1f, -45.95f }, { 0.195f, -55.98f }, { 0.25f, -62.02f }, { 0.3f, -67.67f },
                   { 0.35f, -73.46f }, { 0.4f, -79.39f },  { 0.5f, -91.72f },  { 0.75f, -120.0f } };
    for (const auto& point : points)
        EXPECT_FLOAT_EQ (gateCRangeFloorDb (point.amount), point.db) << point.amount;
    EXPECT_EQ (gateCRangeFloorDb (0.0f), -34.5f);
    EXPECT_EQ (gateCRangeFloorDb (-1.0f), -34.5f);
    EXPECT_EQ (gateCRangeFloorDb (0.875f), -120.0f);
    EXPECT_EQ (gateCRangeFloorDb (1.0f), -120.0f);
    EXPECT_EQ (gateCRangeFloorDb (0.6f), ((0.6f - 0.5f) / (0.75f - 0.5f)) * (-120.0f - -91.72f) + -91.72f);
}

TEST (GateC, SegmentSlopesAreTheFloatDifferencesOfTheirEnds)
{
    // The two steep rows use 5.1054997 and 13.9794006, not the rounded decimal slopes.
    EXPECT_EQ (gateCSegmentDb (0.3f, 0.0f, 1.0f, -6.0206f, -0.9151f), 0.3f * 5.1054997f + -6.0206f);
    EXPECT_EQ (gateCSegmentDb (0.3f, 0.0f, 1.0f, -20.0f, -6.0206f), 0.3f * 13.9794006f + -20.0f);
    EXPECT_EQ (gateCSegmentDb (-5.0f, 0.0f, 1.0f, -20.0f, -6.0206f), -20.0f);
    // The far end is reached through the slope, one rounding away from the decimal constant.
    EXPECT_EQ (gateCSegmentDb (5.0f, 0.0f, 1.0f, -20.0f, -6.0206f), 13.9794006f + -20.0f);
    // A span of zero width must not divide by zero.
    EXPECT_EQ (gateCSegmentDb (2.0f, 2.0f, 2.0f, -40.0f, -20.0f), -40.0f);
    EXPECT_EQ (gateCSegmentDb (2.001f, 2.0f, 2.0f, -40.0f, -20.0f), -20.0f);
}

TEST (GateC, CurveAKneesAtHalfAmount)
{
    const struct
    {
        bool open;
        float level, gainDb;
    } knees[] = {
        { true, -40.008f, 0.0f },   { true, -41.008f, -0.0873f },   { true, -42.899f, -0.9151f },  { true, -47.978f, -6.0206f },
        { true, -60.144f, -20.0f }, { true, -72.144f, -40.0f },     { false, -39.361f, 0.0f },     { false, -40.361f, -0.0873f },
        { false, -41.891f, -0.9151f }, { false, -46.810f, -6.0206f }, { false, -58.965f, -20.0f }, { false, -70.965f, -40.0f },
    };
    for (const auto& knee : knees)
        EXPECT_NEAR (gateCGainCurveA (knee.level, 0.5f, knee.open), knee.gainDb, 1e-3f) << knee.level << (knee.open ? " open" : " closed");

    // Linear between the knees, 1.6 dB per dB below the lowest one, and never below -120 dB.
    EXPECT_NEAR (gateCGainCurveA (-45.4388f, 0.5f, true), (-6.0206f + -0.9151f) / 2.0f, 1e-3f);
    EXPECT_NEAR (gateCGainCurveA (-82.144f, 0.5f, true), -56.0f, 1e-3f);
    EXPECT_EQ (gateCGainCurveA (-200.0f, 0.5f, true), -120.0f);
    EXPECT_EQ (gateCGainCurveA (-10.0f, 0.5f, true), 0.0f);
    EXPECT_EQ (gateCGainCurveA (0.0f, 1.0f, false), 0.0f);
}

TEST (GateC, CurveBBlendsIntoTheRangeFloor)
{
    for (float amount : { 0.05f, 0.3f, 0.5f, 0.8f })
        for (bool open : { false, true })
        {
            for (float level : { -77.0f, -60.0f, -20.0f, 0.0f })
                EXPECT_EQ (gateCGainCurveB (level, amount, open), gateCGainCurveA (level, amount, open)) << amount << " " << level;
            for (float level : { -79.5f, -90.0f, -120.0f })
                EXPECT_FLOAT_EQ (gateCGainCurveB (level, amount, open), gateCRangeFloorDb (amount)) << amount << " " << level;
            // Halfway through the blend the smoothstep weight is exactly one half.
            const float a = gateCGainCurveA (-78.25f, amount, open);
            EXPECT_FLOAT_EQ (gateCGainCurveB (-78.25f, amount, open), (gateCRangeFloorDb (amount) - a) * 0.5f + a);
        }

    // With a shallow floor, curve B lies above a deeper curve A.
    EXPECT_LT (gateCGainCurveA (-120.0f, 0.05f, false), -80.0f);
    EXPECT_FLOAT_EQ (gateCGainCurveB (-120.0f, 0.05f, false), gateCRangeFloorDb (0.05f));
}

TEST (GateC, HysteresisPointsAtHalfAmount)
{
    const float opening = openingPoint (0.5f);
    const float closing = closingPoint (0.5f);
    EXPECT_NEAR (opening, -41.891f, 1e-3f);
    EXPECT_NEAR (closing, -60.144f, 1e-3f);

    EXPECT_TRUE (gateCNextOpenState (opening, 0.5f, false));
    EXPECT_FALSE (gateCNextOpenState (std::nextafter (opening, -200.0f), 0.5f, false));
    EXPECT_FALSE (gateCNextOpenState (closing, 0.5f, true));
    EXPECT_TRUE (gateCNextOpenState (std::nextafter (closing, 0.0f), 0.5f, true));

    // Between the two points the state holds.
    EXPECT_FALSE (gateCNextOpenState (-50.0f, 0.5f, false));
    EXPECT_TRUE (gateCNextOpenState (-50.0f, 0.5f, true));

    // Off: no hysteresis, a strict comparison with the lowest threshold.
    for (float amount : { 0.0f, minActiveAmount })
        for (bool open : { false, true })
        {
            EXPECT_FALSE (gateCNextOpenState (-77.63f, amount, open));
            EXPECT_TRUE (gateCNextOpenState (std::nextafter (-77.63f, 0.0f), amount, open));
        }
}

TEST (GateC, DetectorTimeConstants)
{
    auto gate = preparedGateC();
    gate.processGateCDetector (1.0f, 0.5f);
    EXPECT_EQ (gate.gateCEnvelope, 1.0f - std::exp (-1.0f / 768.0f));

    // The release shortens from 13.5 ms above the middle of the range; the same object
    // must pick up each new amount.
    const struct
    {
        float amount, milliseconds;
    } releases[] = { { 0.25f, 13.5f }, { 0.5f, 13.5f }, { 0.75f, 13.5f - (0.5f * 3.7f) * 0.5f }, { 1.0f, 13.5f - 3.7f }, { 0.0f, 13.5f } };
    for (const auto& release : releases)
    {
        gate.gateCEnvelope = 1.0f;
        gate.processGateCDetector (0.0f, release.amount);
        const auto samples = static_cast<float> (static_cast<double> (release.milliseconds) * 0.001 * 48000.0);
        EXPECT_EQ (gate.gateCEnvelope, std::exp (-1.0f / samples)) << release.amount;
    }
}

TEST (GateC, SilenceGivesTheDeepestGains)
{
    for (float amount : { 0.05f, 0.3f, 0.5f, 0.8f, 1.0f })
    {
        auto gate = preparedGateC();
        gate.processGateCDetector (0.0f, amount);
        EXPECT_FALSE (gate.gateCOpen);
        EXPECT_EQ (gate.gateCGainADb, gateCGainCurveA (-120.0f, amount, false)) << amount;
        EXPECT_EQ (gate.gateCGainBDb, gateCGainCurveB (-120.0f, amount, false)) << amount;
        EXPECT_FLOAT_EQ (gate.gateCGainBDb, gateCRangeFloorDb (amount));
    }

    // From full level the envelope decays until it reads exactly -120 dB.
    auto gate = preparedGateC();
    for (int i = 0; i < 4800; ++i)
        gate.processGateCDetector (0.5f, 0.8f);
    EXPECT_TRUE (gate.gateCOpen);
    EXPECT_EQ (gate.gateCGainADb, 0.0f);
    EXPECT_EQ (gate.gateCGainBDb, 0.0f);

    int samples = 0;
    while (gate.gateCEnvelope > 1e-14f)
    {
        gate.processGateCDetector (0.0f, 0.8f);
        ASSERT_LT (++samples, 48000);
    }
    EXPECT_FALSE (gate.gateCOpen);
    EXPECT_EQ (gate.gateCOffsetADb, 0.0f);
    EXPECT_EQ (gate.gateCGainADb, -120.0f);
    EXPECT_EQ (gate.gateCGainBDb, -120.0f);
    EXPECT_EQ (dbToGain (gate.gateCGainADb), 0.0f);
    EXPECT_EQ (dbToGain (gate.gateCGainBDb - gate.gateCGainADb), 1.0f);
}

TEST (GateC, GainBAboveGainAMakesTheRelativeGainExceedOne)
{
    auto gate = preparedGateC();
    gate.processGateCDetector (0.0f, 0.05f);
    ASSERT_GT (gate.gateCGainBDb, gate.gateCGainADb);
    const float d = dbToGain (gate.gateCGainADb);
    const float dd = dbToGain (gate.gateCGainBDb - gate.gateCGainADb);
    EXPECT_GT (dd, 1.0f);
    EXPECT_NEAR (d * dd, dbToGain (gate.gateCGainBDb), 1e-6f * dbToGain (gate.gateCGainBDb));
}

TEST (GateC, OpensAndClosesThroughTheDetector)
{
    // A steady peak settles the envelope at its power, so the level sits a fixed distance from each point.
    auto settle = [] (GateC& gate, float levelDb, float amount)
    {
        const float peak = std::sqrt (std::pow (10.0f, (levelDb - 3.3068f) / 10.0f));
        for (int i = 0; i < 48000; ++i)
            gate.processGateCDetector (peak, amount);
    };

    for (float amount : { 0.1f, 0.5f, 0.9f })
    {
        auto gate = preparedGateC();
        settle (gate, openingPoint (amount) - 0.05f, amount);
        EXPECT_FALSE (gate.gateCOpen) << amount;
        settle (gate, openingPoint (amount) + 0.05f, amount);
        EXPECT_TRUE (gate.gateCOpen) << amount;
        settle (gate, closingPoint (amount) + 0.05f, amount);
        EXPECT_TRUE (gate.gateCOpen) << amount;
        settle (gate, closingPoint (amount) - 0.05f, amount);
        EXPECT_FALSE (gate.gateCOpen) << amount;
    }
}

TEST (GateC, ClosingKeepsBothGainsContinuousThenTheOffsetsDecay)
{
    const float amount = 0.5f;
    auto gate = preparedGateC();
    for (int i = 0; i < 4800; ++i)
        gate.processGateCDetector (0.5f, amount);
    ASSERT_TRUE (gate.gateCOpen);

    int samples = 0;
    while (gate.gateCOpen)
    {
        gate.processGateCDetector (0.0f, amount);
        ASSERT_LT (++samples, 48000);
    }

    const float level = levelOfEnvelope (gate.gateCEnvelope);
    EXPECT_NEAR (level, closingPoint (amount), 0.01f);
    EXPECT_NEAR (gate.gateCGainADb, gateCGainCurveA (level, amount, true), 1e-4f);
    EXPECT_NEAR (gate.gateCGainBDb, gateCGainCurveB (level, amount, true), 1e-4f);
    // The closed knees sit higher, so the closed curve alone would drop by about two decibels.
    EXPECT_GT (gateCGainCurveA (level, amount, true) - gateCGainCurveA (level, amount, false), 1.5f);

    const float decay = std::exp (-1.0f / 19.2f);
    float previousA = gate.gateCOffsetADb;
    float previousB = gate.gateCOffsetBDb;
    EXPECT_GT (previousA, 1.0f);
    int decaySamples = 0;
    while (previousA != 0.0f || previousB != 0.0f)
    {
        gate.processGateCDetector (0.0f, amount);
        const float expectedA = previousA * decay;
        const float expectedB = previousB * decay;
        ASSERT_EQ (gate.gateCOffsetADb, std::abs (expectedA) < 1e-5f ? 0.0f : expectedA);
        ASSERT_EQ (gate.gateCOffsetBDb, std::abs (expectedB) < 1e-5f ? 0.0f : expectedB);
        previousA = gate.gateCOffsetADb;
        previousB = gate.gateCOffsetBDb;
        ASSERT_LT (++decaySamples, 1000);
    }
    // From about 2 dB to 1e-5 takes about 12 time constants of 0.4 ms.
    EXPECT_NEAR (decaySamples, 19.2 * std::log (2.0 / 1e-5), 25.0);
    EXPECT_FALSE (gate.gateCOpen);
}

TEST (GateC, OffKeepsFollowingTheLevelWithoutGain)
{
    auto off = preparedGateC();
    auto on = preparedGateC();
    for (int i = 0; i < 30000; ++i)
    {
        const float peak = i < 4800 ? 0.3f : 0.0f;
        off.processGateCDetector (peak, minActiveAmount);
        on.processGateCDetector (peak, 0.3f);
        ASSERT_EQ (off.gateCEnvelope, on.gateCEnvelope);
        ASSERT_EQ (off.gateCGainADb, 0.0f);
        ASSERT_EQ (off.gateCGainBDb, 0.0f);
        ASSERT_EQ (off.gateCOpen, levelOfEnvelope (off.gateCEnvelope) > -77.63f);
        if (i == 4799)
        {
            EXPECT_TRUE (off.gateCOpen);
        }
    }
    EXPECT_FALSE (off.gateCOpen);

    // Switching off in the middle of a closing transition drops the offsets at once.
    auto closing = preparedGateC();
    for (int i = 0; i < 4800; ++i)
        closing.processGateCDetector (0.5f, 0.5f);
    while (closing.gateCOpen)
        closing.processGateCDetector (0.0f, 0.5f);
    ASSERT_NE (closing.gateCOffsetADb, 0.0f);
    closing.processGateCDetector (0.0f, 0.0f);
    EXPECT_EQ (closing.gateCOffsetADb, 0.0f);
    EXPECT_EQ (closing.gateCOffsetBDb, 0.0f);
    EXPECT_EQ (closing.gateCGainADb, 0.0f);
}

TEST (GateC, ResetAndPrepareRestoreTheInitialState)
{
    auto gate = preparedGateC();
    for (int i = 0; i < 1000; ++i)
        gate.processGateCDetector (0.5f, 0.7f);
    gate.prepare (44100.0);
    EXPECT_EQ (gate.gateCEnvelope, 0.0f);
    EXPECT_EQ (gate.gateCGainADb, 0.0f);
    EXPECT_EQ (gate.gateCGainBDb, 0.0f);
    EXPECT_FALSE (gate.gateCOpen);
    EXPECT_EQ (gate.gateCOffsetADb, 0.0f);
    EXPECT_EQ (gate.gateCOffsetBDb, 0.0f);

    // The new rate reaches the release even for an amount already seen at the old rate.
    gate.gateCEnvelope = 1.0f;
    gate.processGateCDetector (0.0f, 0.7f);
    const float k = (0.7f - 0.5f) * 2.0f;
    const auto samples = static_cast<float> (static_cast<double> (13.5f - (k * 3.7f) * k) * 0.001 * 44100.0);
    EXPECT_EQ (gate.gateCEnvelope, std::exp (-1.0f / samples));
}

TEST (GateCChain, ActivityFlagFollowsTheAttenuation)
{
    for (int channels : { 1, 2 })
    {
        testing_support::PreparedProcessor chain (channels);
        testing_support::setAllStagesAtRest (chain.processor);
        testing_support::setParameter (chain.processor, "tight", 0.5f);
        juce::AudioBuffer<float> silence (channels, 512);
        silence.clear();
        chain.process (silence);
        EXPECT_TRUE (chain.processor.gateCActive.load());
        EXPECT_FLOAT_EQ (chain.processor.gateC.gateCGainBDb, gateCRangeFloorDb (0.5f));

        for (int block = 0; block < 20; ++block)
        {
            auto loud = testing_support::makeNoise (channels, 512, 0.5f, (unsigned) block);
            chain.process (loud);
        }
        EXPECT_FALSE (chain.processor.gateCActive.load());
        EXPECT_TRUE (chain.processor.gateC.gateCOpen);

        // Off: silence is not reported, yet the detector keeps following the level.
        testing_support::setParameter (chain.processor, "tight", 0.0f);
        for (int block = 0; block < 40; ++block)
        {
            silence.clear();
            chain.process (silence);
            EXPECT_FALSE (chain.processor.gateCActive.load());
        }
        EXPECT_FALSE (chain.processor.gateC.gateCOpen);
    }
}

TEST (GateCChain, ClosedGateAttenuatesTheOutputByGainB)
{
    testing_support::PreparedProcessor chain;
    testing_support::setAllStagesAtRest (chain.processor);
    testing_support::setParameter (chain.processor, "tight", 0.5f);
    juce::AudioBuffer<float> quiet (2, 4800);
    for (int i = 0; i < quiet.getNumSamples(); ++i)
    {
        quiet.setSample (0, i, 1e-4f);
        quiet.setSample (1, i, -1e-4f);
    }
    testing_support::processInBlocks (chain.processor, quiet, 480);
    const float gainB = dbToGain (chain.processor.gateC.gateCGainBDb);
    EXPECT_LT (chain.processor.gateC.gateCGainBDb, -20.0f);
    EXPECT_NEAR (quiet.getSample (0, 4799) / 1e-4f, gainB, 1e-4f * gainB);
    EXPECT_NEAR (quiet.getSample (1, 4799) / -1e-4f, gainB, 1e-4f * gainB);
}
