#pragma once

class SpectralState;

// The noise suppressor's output stage: a 128-tap minimum-phase FIR designed once per hop
// from the smoothed suppression gains, and the per-channel filtering that crossfades from
// the previous hop's filter to the new one. Works on the filter fields of SpectralState.

// Turns smoothedGains into firTaps by the cepstral method; the old taps become previousFirTaps.
void designMinimumPhaseFilter (SpectralState& state) noexcept;

// Filters samples start .. start + length - 1 of each channel in place, crossfading from
// previousFirTaps at the hop's first sample to firTaps at its last.
void applyMinimumPhaseFilter (SpectralState& state, float* const* channels, int numChannels, int start, int length) noexcept;

// Keeps the delay lines fed without changing the samples and returns both filters to a unit
// impulse, so the next active hop starts from a transparent filter without a transient.
void passThroughMinimumPhaseFilter (SpectralState& state, const float* const* channels, int numChannels, int start, int length) noexcept;
