/*
 * Tests for the GateC gate, working from its pure functions up to the whole chain. The threshold,
 * range-floor and five-point tight tables are interpolated by amount and feed gain curves A and B
 * and the open/closed decision. processGateCDetector then advances per sample an envelope, the
 * open flag, both gains and the two closing offsets. The chain tests drive the processor through
 * testing_support helpers with the "tight" parameter and read gateCActive. The last test checks
 * every function and detector field, bit for bit, against the reference namespace written straight
 * from the equations.
 */
#include "TestHelpers.h"
#include "processor/GainMath.h"
#include "processor/GateC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Each detector test starts from the state prepare leaves, which the reset test pins: envelope 0,
// closed, zero gains and offsets. The default rate is 48 kHz.
GateC preparedGateC (double rate = 48000.0)
{
    GateC gate;
    gate.prepare (rate);
    return gate;
}

// Uses the detector's dB reading, the same expression as reference::Detector: an envelope at or
// below 1e-14 reads -120 dB, otherwise 10·log10 plus 3.3068 dB. For example, an envelope of 1
// reads 3.3068 dB.
float levelOfEnvelope (float envelope)
{
    return envelope <= 1e-14f ? -120.0f : 10.0f * std::log10 (envelope) + 3.3068f;
}

// The level at which a closed gate opens, grouped exactly as the detector groups it: upper closed
// knee plus (hysteresis plus threshold). The hysteresis test probes one float either side with
// nextafter, so a regrouped sum could move the result by one ulp and fail that test.
float openingPoint (float amount)
{
    return interpolateTightTable (amount, GateCTables::upperKneeClosed)
           + (interpolateTightTable (amount, GateCTables::hysteresis) + gateCThresholdDb (amount));
}

// The level at or below which an open gate closes: the lower open knee plus the threshold. At
// amount 0.5 this is -12.1656 + -47.9781 ≈ -60.144 dB.
float closingPoint (float amount)
{
    return interpolateTightTable (amount, GateCTables::lowerKneeOpen) + gateCThresholdDb (amount);
}

// Lists all seven tight tables so the range test runs once per table. Each table holds five
// values, read at amounts 0.1, 0.25, 0.5, 0.75 and 0.9.
const TightTable* const allTightTables[] = {
    &GateCTables::hysteresis,      &GateCTables::lowerKneeOpen, &GateCTables::lowerKneeClosed, &GateCTables::upperKneeOpen,
    &GateCTables::upperKneeClosed, &GateCTables::topKneeOpen,   &GateCTables::topKneeClosed,
};
} // namespace

// Nine breakpoints are checked with float tolerance. Amounts outside 0..1 clamp exactly to the end
// values. Inside a segment the result must equal this exact expression grouping bit for bit.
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

// Tight tables begin at 0.1 and end at 0.9, so anything at or below 0.1 gives entry 0 and anything
// at or above 0.9 gives entry 4. Between the ends the threshold's formula applies; for example
// 0.175 lies halfway between 0.1 and 0.25.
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

// The floor deepens from -34.5 dB at amount 0 to -120 dB at 0.75 and stays there. Amount 0.6 is
// 0.4 of the way from 0.5 to 0.75, so it gives -91.72 + 0.4 · -28.28 ≈ -103.03 dB.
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

// A segment maps level to dB by t = (level - lo) / span, with t clamped to 0..1, then t · (hiDb -
// loDb) + loDb. The expected values use the float difference of the ends as the slope; for example
// -0.9151 - -6.0206 rounds to 5.1054997.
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
    // With zero width the divisor falls back to 1e-6, as in reference::segment. Level 2.001 then
    // gives t = 1000, which clamps to 1 and returns hiDb.
    EXPECT_EQ (gateCSegmentDb (2.001f, 2.0f, 2.0f, -40.0f, -20.0f), -20.0f);
}

// At amount 0.5 the six knees on each side sit relative to a centre: the threshold -47.978 when
// open, or that plus hysteresis 1.1679 (-46.810) when closed. From the top down, top + 1 dB gives
// 0, top gives -0.0873, upper gives -0.9151, centre gives -6.0206, lower gives -20, and lower - 12
// gives -40. For example, the open top is 6.97 + -47.978 = -41.008.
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
    // -82.144 lies 10 dB below the open p0 of -72.144, so the gain is -40 - 1.6 · 10 = -56 dB.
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
            // The blend weight comes from t = (-77 - level) / 2.5. At -77 dB and above t is 0, so
            // B equals A exactly.
            for (float level : { -77.0f, -60.0f, -20.0f, 0.0f })
                EXPECT_EQ (gateCGainCurveB (level, amount, open), gateCGainCurveA (level, amount, open)) << amount << " " << level;
            // At -79.5 dB and below the weight is 1, so B is the floor. The check is FLOAT_EQ
            // because (floor - a) · 1 + a can round.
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

// At amount 0.5 the gate opens at -41.891 dB and closes at -60.144 dB. Opening uses >=, so the
// point itself opens and the next float below it does not. Closing uses <=, so the point closes
// and the float just above it stays open.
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

    // Off: no hysteresis, a strict comparison with the lowest threshold. Just above the minimum the
    // gate is on, and these levels lie between its closing and opening points: the state holds.
    const float atFloor = -77.63f;
    // When off, the state is level > -77.63 whatever the previous state was: exactly -77.63 gives
    // closed and the next float up gives open. minActiveAmount itself still counts as off. One
    // float above it the gate is on, and both levels then sit inside the hysteresis band, so the
    // previous state comes back.
    const float overFloor = std::nextafter (-77.63f, 0.0f);
    const struct
    {
        float amount;
        bool closedAtFloor, openAtFloor, closedOverFloor, openOverFloor;
    } offRows[] = {
        { 0.0f, false, false, true, true },
        { minActiveAmount, false, false, true, true },
        { std::nextafter (minActiveAmount, 1.0f), false, true, false, true },
    };
    for (const auto& row : offRows)
    {
        SCOPED_TRACE (::testing::Message() << "amount " << row.amount);
        EXPECT_EQ (gateCNextOpenState (atFloor, row.amount, false), row.closedAtFloor);
        EXPECT_EQ (gateCNextOpenState (atFloor, row.amount, true), row.openAtFloor);
        EXPECT_EQ (gateCNextOpenState (overFloor, row.amount, false), row.closedOverFloor);
        EXPECT_EQ (gateCNextOpenState (overFloor, row.amount, true), row.openOverFloor);
    }
}

// From envelope 0, power 1 exceeds the envelope, so the attack is used. 16 ms at 48 kHz is 768
// samples, giving an envelope of 1 - exp(-1/768).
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
        // Envelope 1 with peak 0 makes one release step c·1 + (1 - c)·0, leaving exactly the
        // release coefficient.
        gate.gateCEnvelope = 1.0f;
        gate.processGateCDetector (0.0f, release.amount);
        const auto samples = static_cast<float> (static_cast<double> (release.milliseconds) * 0.001 * 48000.0);
        EXPECT_EQ (gate.gateCEnvelope, std::exp (-1.0f / samples)) << release.amount;
    }
}

// A prepared gate reads -120 dB on silence and stays closed. Curve B at -120 has full blend
// weight, so it equals the range floor.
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
    // At amount 0.05 the floor is about -40.2 dB, while curve A at -120 dB lies below -80. Gain B
    // therefore exceeds gain A, and the relative gain dd is above 1. d times dd must rebuild gain
    // B within a relative 1e-6.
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

    // Margins of 0.05 dB either side of each point check four things: no early opening, opening,
    // holding inside the band, and closing.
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

// On the closing sample the detector adds the open-curve gain minus the closed-curve gain at that
// level to each offset. Both gains therefore still match the open curves. At 0.5 the jump is about
// 2 dB, for example -20 versus -21.96 near -60.144 dB.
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
    // The envelope passes the closing point within one sample, so the level reads within 0.01 dB
    // of it.
    EXPECT_NEAR (level, closingPoint (amount), 0.01f);
    EXPECT_NEAR (gate.gateCGainADb, gateCGainCurveA (level, amount, true), 1e-4f);
    EXPECT_NEAR (gate.gateCGainBDb, gateCGainCurveB (level, amount, true), 1e-4f);
    // The closed knees sit higher, so the closed curve alone would drop by about two decibels.
    EXPECT_GT (gateCGainCurveA (level, amount, true) - gateCGainCurveA (level, amount, false), 1.5f);

    // 0.4 ms at 48 kHz is 19.2 samples. Each later sample multiplies both offsets by this factor
    // and snaps anything under 1e-5 to zero. The loop ends once both are zero.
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

// Each row of testing_support::switchOffRows gives an amount and whether it counts as off. The
// envelope is compared with a gate at 0.3 because k clamps to 0 for any amount up to 0.5, giving
// the same 13.5 ms release. Off rows must never attenuate, and their open flag follows the strict
// -77.63 comparison.
TEST (GateC, OffKeepsFollowingTheLevelWithoutGain)
{
    // Just above the minimum the same signal is gated: silence after the burst is attenuated.
    for (const auto& row : testing_support::switchOffRows)
    {
        SCOPED_TRACE (::testing::Message() << "amount " << row.amount);
        auto gate = preparedGateC();
        // Every amount up to 0.5 releases alike, so the envelopes must match.
        auto reference = preparedGateC();
        bool attenuated = false;
        for (int i = 0; i < 30000; ++i)
        {
            const float peak = i < 4800 ? 0.3f : 0.0f;
            gate.processGateCDetector (peak, row.amount);
            reference.processGateCDetector (peak, 0.3f);
            ASSERT_EQ (gate.gateCEnvelope, reference.gateCEnvelope);
            if (row.off)
            {
                ASSERT_EQ (gate.gateCGainADb, 0.0f);
                ASSERT_EQ (gate.gateCGainBDb, 0.0f);
                ASSERT_EQ (gate.gateCOpen, levelOfEnvelope (gate.gateCEnvelope) > -77.63f);
            }
            attenuated = attenuated || gate.gateCGainBDb < 0.0f;
            if (i == 4799)
            {
                EXPECT_TRUE (gate.gateCOpen);
            }
        }
        EXPECT_FALSE (gate.gateCOpen);
        EXPECT_EQ (attenuated, ! row.off);
    }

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

// prepare must clear all state and also take the new rate.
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
    // Amount 0.7 gives k = 0.4 and 13.5 - 0.592 = 12.908 ms, which is about 569.2 samples at 44.1
    // kHz.
    const float k = (0.7f - 0.5f) * 2.0f;
    const auto samples = static_cast<float> (static_cast<double> (13.5f - (k * 3.7f) * k) * 0.001 * 44100.0);
    EXPECT_EQ (gate.gateCEnvelope, std::exp (-1.0f / samples));
}

// With the other stages at rest and tight at 0.5, silence leaves the gate closed at the range
// floor with gateCActive set. Twenty blocks of 0.5 noise open it and clear the flag. Setting tight
// to 0 keeps the flag clear while the open state still falls on silence.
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

// Samples of ±1e-4 have a power of 1e-8, which reads about -76.7 dB, far below the opening point.
// After ten blocks, each output divided by its input must equal gain B as a linear factor, on both
// channels despite their opposite signs.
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

namespace
{
// The gate written out once more from its equations and tables, independent of the stage's code:
// a sum or product regrouped in the stage changes the rounding and shows up as a bit difference.
namespace reference
{
// Values at or beyond the first or last x clamp to the end values. Otherwise the scan stops at the
// first x not below amount; it cannot run past the end because amount is below the last x.
template <size_t numPoints>
float interpolate (float amount, const float (&xs)[numPoints], const float (&ys)[numPoints])
{
    if (amount <= xs[0])
        return ys[0];
    if (amount >= xs[numPoints - 1])
        return ys[numPoints - 1];
    size_t i = 1;
    while (xs[i] < amount)
        ++i;
    return ((amount - xs[i - 1]) / (xs[i] - xs[i - 1])) * (ys[i] - ys[i - 1]) + ys[i - 1];
}

const float thresholdAmounts[] = { 0.0f, 0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.95f, 1.0f };
const float thresholdDbs[] = { -77.63f, -74.33f, -71.6506f, -62.8319f, -47.9781f, -31.7644f, -18.7488f, -14.33f, -9.68f };
// The five tight tables share these amounts. Hysteresis raises the closed centre above the
// threshold, and the lower, upper and top tables are knee offsets from that centre.
const float tightAmounts[] = { 0.1f, 0.25f, 0.5f, 0.75f, 0.9f };
const float hysteresisDbs[] = { 1.0616f, 1.1679f, 1.1679f, 1.1679f, 1.1572f };
const float lowerOpenDbs[] = { -7.5225f, -13.175f, -12.1656f, -10.8056f, -9.2969f };
const float lowerClosedDbs[] = { -7.3844f, -13.1538f, -12.155f, -10.8056f, -9.2756f };
const float upperOpenDbs[] = { 5.5994f, 5.4613f, 5.0788f, 4.5688f, 4.0588f };
const float upperClosedDbs[] = { 5.5994f, 5.3231f, 4.9194f, 4.3775f, 3.8569f };
const float topOpenDbs[] = { 7.8094f, 7.5438f, 6.97f, 6.205f, 5.4931f };
const float topClosedDbs[] = { 7.3206f, 6.9806f, 6.4494f, 5.7375f, 5.0894f };
// The floor repeats -120 at 0.75 and 1.0, so it stays flat over the top quarter.
const float floorAmounts[] = { 0.0f, 0.1f, 0.195f, 0.25f, 0.3f, 0.35f, 0.4f, 0.5f, 0.75f, 1.0f };
const float floorDbs[] = { -34.5f, -45.95f, -55.98f, -62.02f, -67.67f, -73.46f, -79.39f, -91.72f, -120.0f, -120.0f };

float threshold (float amount) { return interpolate (amount, thresholdAmounts, thresholdDbs); }
float tight (float amount, const float (&table)[5]) { return interpolate (amount, tightAmounts, table); }
float rangeFloor (float amount) { return interpolate (amount, floorAmounts, floorDbs); }
float clamp (float value, float low, float high) { return std::min (std::max (value, low), high); }

// The 1e-6 floor on the span keeps a zero-width segment from dividing by zero; the clamp then
// returns one end or the other.
float segment (float level, float lo, float hi, float loDb, float hiDb)
{
    const float t = clamp ((level - lo) / std::max (hi - lo, 0.000001f), 0.0f, 1.0f);
    return t * (hiDb - loDb) + loDb;
}

// The centre is the threshold, plus hysteresis when closed. The knees p1 to p4 come from the
// tables, with p0 12 dB below p1. Pieces are tested from the top down, so a level equal to a knee
// takes the upper piece. Below p0 the gain falls 1.6 dB per dB down to -120.
float curveA (float level, float amount, bool open)
{
    const float centre = open ? threshold (amount) : tight (amount, hysteresisDbs) + threshold (amount);
    const float p4 = tight (amount, open ? topOpenDbs : topClosedDbs) + centre;
    const float p3 = tight (amount, open ? upperOpenDbs : upperClosedDbs) + centre;
    const float p2 = centre;
    const float p1 = tight (amount, open ? lowerOpenDbs : lowerClosedDbs) + centre;
    const float p0 = p1 - 12.0f;
    if (level >= p4 + 1.0f)
        return 0.0f;
    if (level >= p4)
        return segment (level, p4, p4 + 1.0f, -0.0873f, 0.0f);
    if (level >= p3)
        return segment (level, p3, p4, -0.9151f, -0.0873f);
    if (level >= p2)
        return segment (level, p2, p3, -6.0206f, -0.9151f);
    if (level >= p1)
        return segment (level, p1, p2, -20.0f, -6.0206f);
    if (level >= p0)
        return segment (level, p0, p1, -40.0f, -20.0f);
    return std::max ((level - p0) * 1.6f - 40.0f, -120.0f);
}

float curveB (float level, float amount, bool open)
{
    const float a = curveA (level, amount, open);
    const float t = clamp ((-77.0f - level) / 2.5f, 0.0f, 1.0f);
    // This is smoothstep 3t² - 2t³, grouped as (3 - 2t)·t². The blend toward the floor is then
    // clamped to -120..0 dB.
    const float weight = (3.0f - (t + t)) * (t * t);
    return clamp ((rangeFloor (amount) - a) * weight + a, -120.0f, 0.0f);
}

// The detector runs each sample in a fixed order. It first updates a one-pole envelope on power,
// with a 16 ms attack when power rises and otherwise the amount-dependent release. Then comes the
// level, the off path, and the hysteresis decision using wasOpen. Next the curves are evaluated at
// the new state, with offsets added on an open-to-closed change, and the gains are clamped. Last
// of all the offsets decay.
struct Detector
{
    void step (float peak, float amount, double sampleRate)
    {
        const float power = peak * peak;
        const float k = clamp ((amount - 0.5f) * 2.0f, 0.0f, 1.0f);
        // Times in samples are formed in double and rounded to float before the division.
        const float attack = std::exp (-1.0f / static_cast<float> (sampleRate * 0.016));
        const float releaseMs = 13.5f - (k * 3.7f) * k;
        const float release = std::exp (-1.0f / static_cast<float> (static_cast<double> (releaseMs) * 0.001 * sampleRate));
        const float c = power > envelope ? attack : release;
        envelope = c * envelope + (1.0f - c) * power;
        const float level = envelope <= 1e-14f ? -120.0f : 10.0f * std::log10 (envelope) + 3.3068f;

        // Amounts at or below 0.0001 count as off. Gains and offsets drop to zero, and open is a
        // strict comparison with the lowest threshold, with no hysteresis.
        if (amount <= 0.0001f)
        {
            gainADb = gainBDb = offsetADb = offsetBDb = 0.0f;
            open = level > threshold (0.0f);
            return;
        }

        const float t = threshold (amount);
        const bool wasOpen = open;
        // The else-if allows at most one transition per sample. The opening sum keeps the same
        // grouping as openingPoint.
        if (! open && level >= tight (amount, upperClosedDbs) + (tight (amount, hysteresisDbs) + t))
            open = true;
        else if (open && level <= tight (amount, lowerOpenDbs) + t)
            open = false;

        const float a = curveA (level, amount, open);
        const float b = curveB (level, amount, open);
        // Adding open-curve gain minus new-curve gain makes a + offset equal the open curve on the
        // closing sample. The offset then fades over about 0.4 ms time constants.
        if (wasOpen && ! open)
        {
            offsetADb = (curveA (level, amount, true) - a) + offsetADb;
            offsetBDb = (curveB (level, amount, true) - b) + offsetBDb;
            ++closings;
        }
        gainADb = clamp (a + offsetADb, -120.0f, 0.0f);
        gainBDb = clamp (b + offsetBDb, -120.0f, 0.0f);

        // The gains are already computed with the undecayed offset. The decay only affects later
        // samples, and values under 1e-5 snap to zero so the offsets end exactly at zero.
        const float decay = std::exp (-1.0f / static_cast<float> (sampleRate * 0.0004));
        offsetADb *= decay;
        offsetBDb *= decay;
        if (std::abs (offsetADb) < 0.00001f)
            offsetADb = 0.0f;
        if (std::abs (offsetBDb) < 0.00001f)
            offsetBDb = 0.0f;
    }

    float envelope = 0, gainADb = 0, gainBDb = 0, offsetADb = 0, offsetBDb = 0;
    bool open = false;
    // Counts open-to-closed transitions so the test can require that the offset path was
    // exercised.
    int closings = 0;
};
} // namespace reference
} // namespace

TEST (GateC, MatchesADirectReadingOfItsEquations)
{
    // The curves over a grid of amounts and levels, both states.
    for (int step = 0; step <= 400; ++step)
    {
        // 401 amounts from 0 to 1 are checked, each against levels from -130 to 5 dB in steps of
        // 0.37 and in both states.
        const float amount = (float) step / 400.0f;
        ASSERT_EQ (gateCThresholdDb (amount), reference::threshold (amount)) << amount;
        ASSERT_EQ (gateCRangeFloorDb (amount), reference::rangeFloor (amount)) << amount;
        for (float level = -130.0f; level < 5.0f; level += 0.37f)
            for (bool open : { false, true })
            {
                ASSERT_EQ (gateCGainCurveA (level, amount, open), reference::curveA (level, amount, open)) << amount << " " << level;
                ASSERT_EQ (gateCGainCurveB (level, amount, open), reference::curveB (level, amount, open)) << amount << " " << level;
            }
    }

    // The detector sample by sample: bursts and gaps of noise at changing levels, the amount changed
    // partway and switched off for a while, so the gate opens and closes at several amounts.
    const float amounts[] = { 0.5f, 0.85f, 0.0f, 0.2f, 0.65f };
    for (double sampleRate : { 44100.0, 96000.0 })
    {
        auto gate = preparedGateC (sampleRate);
        reference::Detector expected;
        std::mt19937 random (23u);
        // Each half-second segment has its own amount and holds two short loud bursts, each followed by
        // a quiet stretch or silence long enough for the release to close the gate.
        const int segmentLength = (int) (sampleRate * 0.5);
        const int burstLength = (int) (sampleRate * 0.05);
        const int stretchLength = (int) (sampleRate * 0.25);
        float level = 0.0f;
        for (int i = 0; i < 5 * segmentLength; ++i)
        {
            // i stays below five segments, so the index runs 0 to 4. The third segment is off.
            const float amount = amounts[i / segmentLength];
            const int inStretch = (i % segmentLength) % stretchLength;
            if (inStretch == 0)
                level = std::pow (10.0f, std::uniform_real_distribution<float> (-1.2f, 0.0f) (random));
            else if (inStretch == burstLength)
                level = random() % 3 == 0 ? 0.0f : std::pow (10.0f, std::uniform_real_distribution<float> (-6.0f, -4.0f) (random));
            // The peak is the magnitude of uniform noise in ±level, with the same seed at both
            // rates.
            const float peak = std::abs (std::uniform_real_distribution<float> (-level, level) (random));

            gate.processGateCDetector (peak, amount);
            expected.step (peak, amount, sampleRate);

            ASSERT_EQ (gate.gateCEnvelope, expected.envelope) << sampleRate << " Hz, sample " << i;
            ASSERT_EQ (gate.gateCOpen, expected.open) << sampleRate << " Hz, sample " << i;
            ASSERT_EQ (gate.gateCGainADb, expected.gainADb) << sampleRate << " Hz, sample " << i;
            ASSERT_EQ (gate.gateCGainBDb, expected.gainBDb) << sampleRate << " Hz, sample " << i;
            ASSERT_EQ (gate.gateCOffsetADb, expected.offsetADb) << sampleRate << " Hz, sample " << i;
            ASSERT_EQ (gate.gateCOffsetBDb, expected.offsetBDb) << sampleRate << " Hz, sample " << i;
        }
        // Open-to-closed transitions are where the offsets come in; the run must contain some.
        EXPECT_GE (expected.closings, 5) << sampleRate;
    }
}

TEST (GateCChain, ChannelsBeyondTheSecondStayOutOfTheDetectorAndUntouched)
{
    // The bus layout never offers three channels, but a buffer with more must not leak into the gate.
    testing_support::PreparedProcessor withThird;
    // Both processors get identical settings. Only withThird receives a third channel, amplified
    // to about 0.5 amplitude.
    testing_support::PreparedProcessor withoutThird;
    for (auto* processor : { &withThird.processor, &withoutThird.processor })
    {
        testing_support::setAllStagesAtRest (*processor);
        testing_support::setParameter (*processor, "tight", 0.5f);
    }

    for (int block = 0; block < 20; ++block)
    {
        auto threeChannels = testing_support::makeNoise (3, 480, 0.0005f, 200u + (unsigned) block);
        threeChannels.applyGain (2, 0, 480, 1000.0f);
        // Copied before processing, so the third channel can be checked as unchanged and the pair
        // is taken from unprocessed data.
        const auto input = threeChannels;
        juce::AudioBuffer<float> twoChannels (2, 480);
        for (int channel = 0; channel < 2; ++channel)
            twoChannels.copyFrom (channel, 0, input, channel, 0, 480);

        withThird.process (threeChannels);
        withoutThird.process (twoChannels);

        // After every block the first two channels must be byte-identical to the two-channel run,
        // the third must be untouched, and both detectors must hold the same envelope.
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (std::memcmp (threeChannels.getReadPointer (channel), twoChannels.getReadPointer (channel), sizeof (float) * 480), 0)
                << "block " << block << ", channel " << channel;
        ASSERT_EQ (std::memcmp (threeChannels.getReadPointer (2), input.getReadPointer (2), sizeof (float) * 480), 0) << "block " << block;
        ASSERT_EQ (withThird.processor.gateC.gateCEnvelope, withoutThird.processor.gateC.gateCEnvelope) << "block " << block;
    }
    // The loud third channel would have opened the gate; the quiet pair keeps it closed and attenuating.
    EXPECT_FALSE (withThird.processor.gateC.gateCOpen);
    EXPECT_LT (withThird.processor.gateC.gateCGainBDb, -20.0f);
    EXPECT_TRUE (withThird.processor.gateCActive.load());
}
