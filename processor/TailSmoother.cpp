/*
 * Computes per-block coefficients: a fixed 2 ms fast fall, and a slow fall from Tail Length
 * floored at 1 ms.
 */
#include "TailSmoother.h"

#include "GainMath.h"

#include <algorithm>

void TailSmoother::prepareBlock (double sampleRate, float tailLengthMs) noexcept
{
    fastCoefficient = timeConstantCoefficient (sampleRate, 0.002);
    const float slowSeconds = std::max (tailLengthMs * 0.001f, 0.001f);
    slowCoefficient = timeConstantCoefficient (sampleRate, static_cast<double> (slowSeconds));
}
