/*
 * Implements Gate B, a downward expander computed one sample at a time from a frame's RMS and
 * peak. An RMS power envelope gives the level in dB, and the static curve turns it into a gain
 * along two routes. A slow path mixes an adaptive smoother with a damped spring. In a fast path, a
 * peak-driven transient follower shapes the level before a stiffer spring. The larger of the two
 * gains is returned; all filter and spring state persists in public fields between calls.
 */
#include "GateB.h"

#include "GainMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float slowSmootherSeconds = 0.0045f;
constexpr float fastSmootherSeconds = 0.0018f;

float smootherCoefficient (double sampleRate, float seconds) noexcept
{
    return timeConstantCoefficient (sampleRate, static_cast<double> (seconds));
}

float powerToDb (float power) noexcept
{
    // The floor of 1e-30 keeps a zero power out of the logarithm and caps the result at -300 dB.
    return 10.0f * std::log10 (std::max (power, 1e-30f));
}
} // namespace

float gateBThresholdDb (float amount) noexcept
{
    // Example: amount 0 gives -61.59 dB and amount 1 gives -25.52 dB, linear in between.
    return std::clamp (amount, 0.0f, 1.0f) * 36.07f - 62.45f + 0.86f;
}

float gateBSlope (float amount) noexcept
{
    // Example: amount 0 gives 0.9358 and amount 1 gives 0.9753.
    return amount * 0.0395f + 0.9358f;
}

float gateBStaticGainDb (float levelDb, float thresholdDb, float slope) noexcept
{
    // Levels above the threshold give 0 dB; example: a level 10 dB below the threshold with slope
    // 0.9358 gives about -9.36 dB.
    return std::clamp ((levelDb - thresholdDb) * slope, -120.0f, 0.0f);
}

void GateB::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    sampleRateF = static_cast<float> (newSampleRate);
    attackCoefficient = timeConstantCoefficient (sampleRate, 0.00005);
    rmsReleaseCoefficient = timeConstantCoefficient (sampleRate, 0.004);
    peakReleaseCoefficient = timeConstantCoefficient (sampleRate, 0.00075);
    // These two times are float constants widened to double.
    transientFollowCoefficient = timeConstantCoefficient (sampleRate, static_cast<double> (0.07f));
    transientDecayCoefficient = timeConstantCoefficient (sampleRate, static_cast<double> (0.04f));
    slowSmootherCoefficient = smootherCoefficient (sampleRate, slowSmootherSeconds);
    fastSmootherCoefficient = smootherCoefficient (sampleRate, fastSmootherSeconds);
    // At 48 kHz the limit is 1600 / 48000, about 0.033 dB per sample.
    shapedLevelFallPerSample = 1600.0f / sampleRateF;
    reset();
}

void GateB::reset() noexcept
{
    gateBPeakEnvelope = 1e-12f;
    gateBRmsEnvelope = 1e-12f;
    gateBSmoothedDb = -120.0f;
    gateBSlowSpringPosition = -120.0f;
    gateBSlowSpringVelocity = 0.0f;
    gateBShapedLevelDb = -120.0f;
    gateBOutputSpringPosition = -120.0f;
    gateBOutputSpringVelocity = 0.0f;
    gateBTransientEnvelope = 0.0f;
    gateBTransientSpringPosition = 0.0f;
    gateBTransientSpringVelocity = 0.0f;
}

float GateB::processGateB (float rms, float peak, float amount) noexcept
{
    const float fs = sampleRateF;
    const float threshold = gateBThresholdDb (amount);
    const float slope = gateBSlope (amount);

    const float rmsPower = rms * rms;
    const float rmsCoefficient = rmsPower > gateBRmsEnvelope ? attackCoefficient : rmsReleaseCoefficient;
    gateBRmsEnvelope = rmsCoefficient * gateBRmsEnvelope + (1.0f - rmsCoefficient) * rmsPower;
    const float level = powerToDb (gateBRmsEnvelope);

    const float staticGain = gateBStaticGainDb (level, threshold, slope);

    // The smoother speeds up from 4.5 ms toward 1.8 ms when the gain rises more than 16 dB above it.
    const float rise = std::max (staticGain - gateBSmoothedDb, 0.0f);
    const float excess = std::max (rise - 16.0f, 0.0f);
    // Up to a rise of 16 dB, tau is exactly 4.5 ms. Example: a rise of 36 dB gives an excess of 20
    // and tau 4.5 ms / 2.2, about 2.05 ms. From a rise of 41 dB on, tau is held at 1.8 ms.
    const float tau = std::max (slowSmootherSeconds / (excess * 0.06f + 1.0f), fastSmootherSeconds);
    // The coefficient is a function of tau alone, so the two stored ones give the same bits.
    const float coefficient = tau == slowSmootherSeconds   ? slowSmootherCoefficient
                              : tau == fastSmootherSeconds ? fastSmootherCoefficient
                                                           : smootherCoefficient (sampleRate, tau);
    gateBSmoothedDb = (staticGain - gateBSmoothedDb) * (1.0f - coefficient) + gateBSmoothedDb;

    const float slowOffset = staticGain - gateBSlowSpringPosition;
    const float slowDamping = slowOffset < 0.0f ? 2.0f : 0.55f;
    // A mass-spring step: stiffness 576 is 24 squared and the damping term is 2·ζ·24, with ζ 2
    // when the target lies below and 0.55 when it lies above; the velocity updates first and the
    // position uses the new velocity.
    gateBSlowSpringVelocity = (slowOffset * 576.0f - ((slowDamping * 2.0f) * 24.0f) * gateBSlowSpringVelocity) / fs
                              + gateBSlowSpringVelocity;
    gateBSlowSpringPosition = gateBSlowSpringVelocity / fs + gateBSlowSpringPosition;

    // 1.4 times the smoother minus 0.4 times the spring, clamped to the gain range.
    const float slowPath = std::clamp (gateBSmoothedDb * 1.4f - gateBSlowSpringPosition * 0.39999998f, -120.0f, 0.0f);

    const float peakPower = peak * peak;
    const float peakCoefficient = peakPower > gateBPeakEnvelope ? attackCoefficient : peakReleaseCoefficient;
    gateBPeakEnvelope = peakCoefficient * gateBPeakEnvelope + (1.0f - peakCoefficient) * peakPower;

    const float knee = threshold - 6.0f;
    // Both amounts ramp from 0 at the knee, 6 dB below the threshold, to 1 at 6 dB above the
    // threshold.
    const float transientAmount = std::clamp ((powerToDb (gateBPeakEnvelope) - knee) / 12.0f, 0.0f, 1.0f);
    const float levelAmount = std::clamp ((level - knee) / 12.0f, 0.0f, 1.0f);

    if (transientAmount > 0.001f)
    {
        gateBTransientEnvelope = (transientAmount - gateBTransientEnvelope) * (1.0f - transientFollowCoefficient)
                                 + gateBTransientEnvelope;
        // A spring with stiffness 1600, 40 squared, and damping 21.6, a ζ of 0.27, chases the
        // transient amount.
        gateBTransientSpringVelocity = ((transientAmount - gateBTransientSpringPosition) * 1600.0f
                                        - gateBTransientSpringVelocity * 21.6f)
                                           / fs
                                       + gateBTransientSpringVelocity;
        gateBTransientSpringPosition = gateBTransientSpringVelocity / fs + gateBTransientSpringPosition;
    }
    else if (levelAmount <= 0.001f)
    {
        const float decay = 1.0f - transientDecayCoefficient;
        gateBTransientEnvelope = (0.0f - gateBTransientEnvelope) * decay + gateBTransientEnvelope;
        gateBTransientSpringPosition = (0.0f - gateBTransientSpringPosition) * decay + gateBTransientSpringPosition;
        gateBTransientSpringVelocity = (0.0f - gateBTransientSpringVelocity) * decay + gateBTransientSpringVelocity;
    }

    float shapedLevel;
    if (levelAmount > 0.001f)
    {
        // Above the knee, the level gains 29.445 dB plus terms from the transient envelope, spring
        // position and velocity, clamped to -120..24 dB.
        shapedLevel = std::clamp ((((gateBTransientEnvelope * 88.905f + 29.445f) - gateBTransientSpringPosition * 61.308f)
                                   + (gateBTransientSpringVelocity / 40.0f) * 86.673f)
                                      + level,
                                  -120.0f,
                                  24.0f);
    }
    else
    {
        // Only here is the fall limited, to 1600 dB per second.
        const float previous = gateBShapedLevelDb;
        shapedLevel = previous > level ? std::max (previous - shapedLevelFallPerSample, level) : level;
    }
    gateBShapedLevelDb = shapedLevel;

    const float outputOffset = gateBStaticGainDb (shapedLevel, threshold, slope) - gateBOutputSpringPosition;
    const float outputDamping = outputOffset < 0.0f ? 1.3f : 1.0f;
    // The output spring is stiffer, 22500 being 150 squared, with ζ 1.3 when falling and 1.0 when
    // rising; its position is clamped to -120..0 dB.
    gateBOutputSpringVelocity = (outputOffset * 22500.0f - ((outputDamping * 2.0f) * 150.0f) * gateBOutputSpringVelocity) / fs
                                + gateBOutputSpringVelocity;
    gateBOutputSpringPosition = std::clamp (gateBOutputSpringVelocity / fs + gateBOutputSpringPosition, -120.0f, 0.0f);

    // Both gains are at most 0 dB, so taking the larger returns the path with less attenuation.
    return slowPath >= gateBOutputSpringPosition ? slowPath : gateBOutputSpringPosition;
}
