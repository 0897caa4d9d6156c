#include "GateC.h"

void GateC::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void GateC::reset() noexcept
{
    gateCGainADb = 0.0f;
    gateCGainBDb = 0.0f;
}

void GateC::processGateCDetector (float, float) noexcept
{
    gateCGainADb = 0.0f;
    gateCGainBDb = 0.0f;
}
