#pragma once

// Gate B: the main downward expander, one gain per sample for all channels.
// Its detector sees the samples after Gate C's gain A; the chain applies its gain.

// Threshold in dB of a "gate" amount; the editor prints the same value.
float gateBThresholdDb (float amount) noexcept;

// Expansion slope of a "gate" amount.
float gateBSlope (float amount) noexcept;

// Static downward-expansion curve shared by the slow and the fast path.
float gateBStaticGainDb (float levelDb, float thresholdDb, float slope) noexcept;

class GateB
{
public:
    GateB() noexcept { prepare (48000.0); }

    // Coefficients that depend on the rate alone are formed once here, not per sample.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // One sample: RMS and peak of the frame after Gate C's gain A, the raw "gate" value.
    // Returns the attenuation in dB within -120..0. The state moves whatever the amount.
    float processGateB (float rms, float peak, float amount) noexcept;

    float gateBPeakEnvelope;
    float gateBRmsEnvelope;
    float gateBSmoothedDb;
    float gateBSlowSpringPosition;
    float gateBSlowSpringVelocity;
    float gateBShapedLevelDb;
    float gateBOutputSpringPosition;
    float gateBOutputSpringVelocity;
    float gateBTransientEnvelope;
    float gateBTransientSpringPosition;
    float gateBTransientSpringVelocity;

private:
    double sampleRate = 48000.0;
    float sampleRateF = 48000.0f;
    float attackCoefficient = 0.0f;
    float rmsReleaseCoefficient = 0.0f;
    float peakReleaseCoefficient = 0.0f;
    float transientFollowCoefficient = 0.0f;
    float transientDecayCoefficient = 0.0f;
    // The smoother's coefficient for its two end time constants, 4.5 ms and 1.8 ms: the smoother runs
    // at one of them on nearly every sample, so the exponential is only needed in between.
    float slowSmootherCoefficient = 0.0f;
    float fastSmootherCoefficient = 0.0f;
    float shapedLevelFallPerSample = 0.0f;
};
