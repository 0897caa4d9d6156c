/*
 * Implements Gate C, a hard gate with hysteresis, as table-driven gain curves plus a per-sample
 * detector. Breakpoint tables over the amount give the threshold, knee offsets and range floor.
 * Curve A joins linear segments between knees placed around the threshold, and curve B eases it
 * toward the range floor at low levels. processGateCDetector turns the peak into a power envelope
 * and a dB level, then updates the open state. It then evaluates both curves with that state's
 * knees, adding decaying offsets after a close so the gains stay continuous.
 */
#include "GateC.h"

#include "GainMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace
{
// Linear interpolation between breakpoints, flat outside the first and the last.
template <std::size_t numPoints>
float interpolateBreakpoints (float amount, const std::array<float, numPoints>& xs, const std::array<float, numPoints>& ys) noexcept
{
    if (amount <= xs.front())
        return ys.front();
    if (amount >= xs.back())
        return ys.back();
    for (std::size_t i = 1; i < numPoints; ++i)
        if (xs[i] >= amount)
            return ((amount - xs[i - 1]) / (xs[i] - xs[i - 1])) * (ys[i] - ys[i - 1]) + ys[i - 1];
    return ys.back();
}

constexpr std::array<float, 9> thresholdAmounts { 0.0f, 0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.95f, 1.0f };
constexpr std::array<float, 9> thresholdDb { -77.63f, -74.33f, -71.6506f, -62.8319f, -47.9781f, -31.7644f, -18.7488f, -14.33f, -9.68f };

constexpr TightTable tightTableAmounts { 0.1f, 0.25f, 0.5f, 0.75f, 0.9f };

constexpr std::array<float, 10> rangeFloorAmounts { 0.0f, 0.1f, 0.195f, 0.25f, 0.3f, 0.35f, 0.4f, 0.5f, 0.75f, 1.0f };
constexpr std::array<float, 10> rangeFloorDb { -34.5f, -45.95f, -55.98f, -62.02f, -67.67f, -73.46f, -79.39f, -91.72f, -120.0f, -120.0f };

// Gains in dB at the knees P4 + 1, P4, P3, P2, P1 and P0 of curve A.
constexpr float fullyOpenDb = 0.0f;
constexpr float topKneeDb = -0.0873f;
constexpr float upperKneeDb = -0.9151f;
constexpr float centreDb = -6.0206f;
constexpr float lowerKneeDb = -20.0f;
constexpr float bottomKneeDb = -40.0f;
constexpr float bottomSlope = 1.6f;
constexpr float bottomSpanDb = 12.0f;

constexpr float silenceDb = -120.0f;
constexpr float silencePower = 1e-14f;
constexpr float levelCalibrationDb = 3.3068f;
constexpr float offsetSnap = 0.00001f;

// Curve B eases into the range floor between these two levels.
constexpr float rangeBlendStartDb = -77.0f;
constexpr float rangeBlendWidthDb = 2.5f;
} // namespace

float gateCThresholdDb (float amount) noexcept
{
    // Example: amount 0.3 lies a fifth of the way from 0.25 to 0.5, giving -62.8319 + 0.2 ×
    // 14.8538, about -59.86 dB.
    return interpolateBreakpoints (amount, thresholdAmounts, thresholdDb);
}

float interpolateTightTable (float amount, const TightTable& table) noexcept
{
    return interpolateBreakpoints (amount, tightTableAmounts, table);
}

float gateCRangeFloorDb (float amount) noexcept
{
    return interpolateBreakpoints (amount, rangeFloorAmounts, rangeFloorDb);
}

float gateCSegmentDb (float level, float lo, float hi, float loDb, float hiDb) noexcept
{
    // The minimum width avoids a division by zero when both knees coincide, and the clamp holds
    // the result between the two end gains.
    const float t = std::clamp ((level - lo) / std::max (hi - lo, 0.000001f), 0.0f, 1.0f);
    return loDb + t * (hiDb - loDb);
}

float gateCGainCurveA (float levelDb, float amount, bool open) noexcept
{
    using namespace GateCTables;
    const float threshold = gateCThresholdDb (amount);
    // A closed gate centres its curve higher by the hysteresis offset, so reopening needs a louder
    // level.
    const float centre = open ? threshold : interpolateTightTable (amount, hysteresis) + threshold;
    const float lower = interpolateTightTable (amount, open ? lowerKneeOpen : lowerKneeClosed);
    const float upper = interpolateTightTable (amount, open ? upperKneeOpen : upperKneeClosed);
    const float top = interpolateTightTable (amount, open ? topKneeOpen : topKneeClosed);

    const float p4 = top + centre;
    const float p3 = upper + centre;
    const float p2 = centre;
    const float p1 = lower + centre;
    // Example for amount 0.5 while open: p0 -72.14, p1 -60.14, p2 -47.98, p3 -42.90 and p4 -41.01
    // dB. A level of -45 dB lies 59% of the way from p2 to p3 and gets about -3.03 dB.
    const float p0 = p1 - bottomSpanDb;

    if (levelDb >= p4 + 1.0f)
        return fullyOpenDb;
    if (levelDb >= p4)
        return gateCSegmentDb (levelDb, p4, p4 + 1.0f, topKneeDb, fullyOpenDb);
    if (levelDb >= p3)
        return gateCSegmentDb (levelDb, p3, p4, upperKneeDb, topKneeDb);
    if (levelDb >= p2)
        return gateCSegmentDb (levelDb, p2, p3, centreDb, upperKneeDb);
    if (levelDb >= p1)
        return gateCSegmentDb (levelDb, p1, p2, lowerKneeDb, centreDb);
    if (levelDb >= p0)
        return gateCSegmentDb (levelDb, p0, p1, bottomKneeDb, lowerKneeDb);
    // Below p0 the gain falls 1.6 dB per dB, down to -120 dB.
    return std::max ((levelDb - p0) * bottomSlope + bottomKneeDb, silenceDb);
}

float gateCGainCurveB (float levelDb, float amount, bool open) noexcept
{
    const float curveA = gateCGainCurveA (levelDb, amount, open);
    const float t = std::clamp ((rangeBlendStartDb - levelDb) / rangeBlendWidthDb, 0.0f, 1.0f);
    // A smoothstep, 3t² - 2t³: the weight is 0 at -77 dB and 1 at -79.5 dB or below; at -78.25 dB
    // it is 0.5.
    const float weight = (3.0f - (t + t)) * (t * t);
    return std::clamp ((gateCRangeFloorDb (amount) - curveA) * weight + curveA, silenceDb, 0.0f);
}

bool gateCNextOpenState (float levelDb, float amount, bool open) noexcept
{
    if (amount <= minActiveAmount)
        return levelDb > gateCThresholdDb (0.0f);

    using namespace GateCTables;
    const float threshold = gateCThresholdDb (amount);
    if (open)
    {
        const bool closes = levelDb <= interpolateTightTable (amount, lowerKneeOpen) + threshold;
        return ! closes;
    }
    const float hysteresisDb = interpolateTightTable (amount, hysteresis);
    // Example at amount 0.5: an open gate closes at -60.14 dB or below, and a closed one opens at
    // -41.89 dB or above.
    return levelDb >= interpolateTightTable (amount, upperKneeClosed) + (hysteresisDb + threshold);
}

void GateC::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    attackCoefficient = timeConstantCoefficient (sampleRate, 0.016);
    // Offsets shrink with a 0.4 ms time constant, about 19 samples at 48 kHz.
    offsetDecayCoefficient = timeConstantCoefficient (sampleRate, 0.0004);
    releaseAmount = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void GateC::reset() noexcept
{
    gateCEnvelope = 0.0f;
    gateCGainADb = 0.0f;
    gateCGainBDb = 0.0f;
    gateCOpen = false;
    gateCOffsetADb = 0.0f;
    gateCOffsetBDb = 0.0f;
}

float GateC::releaseCoefficientFor (float amount) noexcept
{
    if (amount != releaseAmount)
    {
        // 13.5 ms up to the middle of the range, shortening to 9.8 ms at the top.
        const float k = std::clamp ((amount - 0.5f) * 2.0f, 0.0f, 1.0f);
        // Example: amount 0.75 gives k 0.5 and 13.5 - 3.7 × 0.25 = 12.575 ms, about 604 samples at
        // 48 kHz.
        const float milliseconds = 13.5f - (k * 3.7f) * k;
        const auto samples = static_cast<float> (static_cast<double> (milliseconds) * 0.001 * sampleRate);
        releaseCoefficient = std::exp (-1.0f / samples);
        releaseAmount = amount;
    }
    return releaseCoefficient;
}

void GateC::processGateCDetector (float peak, float amount) noexcept
{
    const float power = peak * peak;
    const float coefficient = power > gateCEnvelope ? attackCoefficient : releaseCoefficientFor (amount);
    gateCEnvelope = coefficient * gateCEnvelope + (1.0f - coefficient) * power;

    // Powers at or below 1e-14 read as -120 dB; all others get a fixed 3.3068 dB added.
    const float level = gateCEnvelope <= silencePower ? silenceDb : 10.0f * std::log10 (gateCEnvelope) + levelCalibrationDb;

    const bool wasOpen = gateCOpen;
    // The open state is updated before the off check, so it keeps tracking the level while the
    // gate is off.
    gateCOpen = gateCNextOpenState (level, amount, wasOpen);

    if (amount <= minActiveAmount)
    {
        gateCGainADb = 0.0f;
        gateCGainBDb = 0.0f;
        gateCOffsetADb = 0.0f;
        gateCOffsetBDb = 0.0f;
        return;
    }

    const float curveA = gateCGainCurveA (level, amount, gateCOpen);
    const float curveB = gateCGainCurveB (level, amount, gateCOpen);

    if (wasOpen && ! gateCOpen)
    {
        // Closing moves both curves to other knees; the offsets keep the gains continuous.
        gateCOffsetADb = (gateCGainCurveA (level, amount, true) - curveA) + gateCOffsetADb;
        // Each offset is the open curve minus the closed curve at this level. On the first closed
        // sample, each gain therefore equals the open curve's value plus the earlier offset.
        gateCOffsetBDb = (gateCGainCurveB (level, amount, true) - curveB) + gateCOffsetBDb;
    }

    gateCGainADb = std::clamp (curveA + gateCOffsetADb, silenceDb, 0.0f);
    gateCGainBDb = std::clamp (curveB + gateCOffsetBDb, silenceDb, 0.0f);

    // The decay comes after the gains are formed, so the full offset applies on the closing sample
    // itself.
    gateCOffsetADb *= offsetDecayCoefficient;
    gateCOffsetBDb *= offsetDecayCoefficient;
    if (std::abs (gateCOffsetADb) < offsetSnap)
        gateCOffsetADb = 0.0f;
    if (std::abs (gateCOffsetBDb) < offsetSnap)
        gateCOffsetBDb = 0.0f;
}
