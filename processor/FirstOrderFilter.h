#pragma once

#include <juce_core/juce_core.h>

// One-pole sections from the bilinear transform of an analogue prototype, without pre-warping.
// Designed in double precision, run in single precision.
struct FirstOrderCoefficients
{
    float b0; // current input
    float b1; // previous input
    float a1; // previous output
};

inline FirstOrderCoefficients firstOrderHighPass (double sampleRate, float cutoffHz) noexcept
{
    const double k = 2.0 * sampleRate;
    const double w = juce::MathConstants<double>::twoPi * static_cast<double> (cutoffHz);
    const double n = 1.0 / (k + w);
    const auto b0 = static_cast<float> (k * n);
    return { b0, -b0, static_cast<float> ((k - w) * n) };
}

inline FirstOrderCoefficients firstOrderLowPass (double sampleRate, float cutoffHz) noexcept
{
    const double k = 2.0 * sampleRate;
    const double w = juce::MathConstants<double>::twoPi * static_cast<double> (cutoffHz);
    const double n = 1.0 / (k + w);
    const auto b = static_cast<float> (w * n);
    return { b, b, static_cast<float> ((k - w) * n) };
}

// The sum is formed in this order so that every build gives the same bits.
inline float firstOrderStep (float x, float& x1, float& y1, const FirstOrderCoefficients& c) noexcept
{
    const float y = (c.a1 * y1 + c.b0 * x) + c.b1 * x1;
    x1 = x;
    y1 = y;
    return y;
}
