#pragma once

#include <array>
#include <limits>

// Gate C: a hard gate with hysteresis that yields two gains per sample (A and B, in dB).
// Gain A scales what Gate B's detector sees; gain B is what the audio receives from this gate.

// Knee and hysteresis offsets in dB over the amounts 0.1, 0.25, 0.5, 0.75 and 0.9.
using TightTable = std::array<float, 5>;

namespace GateCTables
{
inline constexpr TightTable hysteresis { 1.0616f, 1.1679f, 1.1679f, 1.1679f, 1.1572f };
inline constexpr TightTable lowerKneeOpen { -7.5225f, -13.175f, -12.1656f, -10.8056f, -9.2969f };
inline constexpr TightTable lowerKneeClosed { -7.3844f, -13.1538f, -12.155f, -10.8056f, -9.2756f };
inline constexpr TightTable upperKneeOpen { 5.5994f, 5.4613f, 5.0788f, 4.5688f, 4.0588f };
inline constexpr TightTable upperKneeClosed { 5.5994f, 5.3231f, 4.9194f, 4.3775f, 3.8569f };
inline constexpr TightTable topKneeOpen { 7.8094f, 7.5438f, 6.97f, 6.205f, 5.4931f };
inline constexpr TightTable topKneeClosed { 7.3206f, 6.9806f, 6.4494f, 5.7375f, 5.0894f };
} // namespace GateCTables

// Threshold in dB of a "tight" amount; the editor prints the same value.
float gateCThresholdDb (float amount) noexcept;

// Piecewise-linear reading of a knee table; flat below 0.1 and above 0.9.
float interpolateTightTable (float amount, const TightTable& table) noexcept;

// Deepest gain curve B reaches for very low levels.
float gateCRangeFloorDb (float amount) noexcept;

// One linear piece of curve A: from loDb at the level lo to hiDb at the level hi.
float gateCSegmentDb (float level, float lo, float hi, float loDb, float hiDb) noexcept;

// Static gain in dB of a level in dB, with the knees of the open or the closed state.
float gateCGainCurveA (float levelDb, float amount, bool open) noexcept;

// Curve A eased toward the range floor for levels below -77 dB.
float gateCGainCurveB (float levelDb, float amount, bool open) noexcept;

// Hysteresis: the open state after a sample at the given level. While the gate is off the state
// follows the level against the lowest threshold, without hysteresis.
bool gateCNextOpenState (float levelDb, float amount, bool open) noexcept;

class GateC
{
public:
    GateC() noexcept { prepare (48000.0); }

    // Coefficients that depend on the rate alone are formed once here, not per sample.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // One sample: the frame's peak and the raw "tight" value; results in the two gain fields.
    void processGateCDetector (float peak, float amount) noexcept;

    float gateCEnvelope;
    float gateCGainADb;
    float gateCGainBDb;
    bool gateCOpen;
    float gateCOffsetADb;
    float gateCOffsetBDb;

private:
    float releaseCoefficientFor (float amount) noexcept;

    double sampleRate = 48000.0;
    float attackCoefficient = 0.0f;
    float offsetDecayCoefficient = 0.0f;
    // The release depends on the amount, which stays the same for a whole block; NaN forces
    // the first computation after prepare.
    float releaseAmount = std::numeric_limits<float>::quiet_NaN();
    float releaseCoefficient = 0.0f;
};
