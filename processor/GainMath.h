#pragma once

#include <cmath>

// Gate amounts at or below this switch their gate off; the editor prints "OFF" for them.
inline constexpr float minActiveAmount = 0.0001f;

// Linear gain of a level in dB, exactly 0 at or below -120 dB. 0.115129255 is ln 10 / 20 as a float.
inline float dbToGain (float db) noexcept
{
    return db <= -120.0f ? 0.0f : std::exp (db * 0.115129255f);
}

// One-pole coefficient e^(-1 / (t * fs)): the product is formed in double and rounded
// to float before the division, so every stage agrees on the same coefficient bits.
inline float timeConstantCoefficient (double sampleRate, double seconds) noexcept
{
    const auto samples = static_cast<float> (sampleRate * seconds);
    return std::exp (-1.0f / samples);
}
