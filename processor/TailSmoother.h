#pragma once

// Smooths the fall of the chain's total gain: 2 ms down to -18 dB, then "Tail Length".
// A rising gain is followed at once.
class TailSmoother
{
public:
    // 10^(-18/20), evaluated in float.
    static constexpr float knee = 0.12589253f;

    void reset() noexcept { tailGain = 1.0f; }

    // Coefficients for one block; computed whether the tail is on or off.
    void prepareBlock (double sampleRate, float tailLengthMs) noexcept;

    float process (float totalGain, bool tailOn) noexcept
    {
        if (! tailOn || totalGain >= tailGain)
        {
            tailGain = totalGain;
        }
        else
        {
            const float k = tailGain > knee ? fastCoefficient : slowCoefficient;
            tailGain = k * tailGain + (1.0f - k) * totalGain;
        }
        return tailGain;
    }

    float tailGain = 1.0f;
    float fastCoefficient = 0.0f;
    float slowCoefficient = 0.0f;
};
