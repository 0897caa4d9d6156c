#pragma once

// Gate C: a hard gate with hysteresis that yields two gains per sample (A and B, in dB).
class GateC
{
public:
    GateC() noexcept { reset(); }

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // One sample: the frame's peak and the raw "tight" value; results in the two gain fields.
    void processGateCDetector (float peak, float amount) noexcept;

    float gateCGainADb;
    float gateCGainBDb;

private:
    double sampleRate = 48000.0;
};
