#include "SpectralState.h"

#include <algorithm>

SpectralState::SpectralState()
{
    reset();
}

void SpectralState::prepare (double sampleRate, int numInputChannels)
{
    analysisSampleRate = sampleRate;
    numChannels = std::clamp (numInputChannels, 1, 2);
    reset();
    adoptStoredProfile();
}

void SpectralState::reset() noexcept
{
    std::fill (std::begin (smoothedGains), std::end (smoothedGains), 1.0f);
    std::fill (std::begin (rawGains), std::end (rawGains), 1.0f);
    std::fill (std::begin (firTaps), std::end (firTaps), 0.0f);
    std::fill (std::begin (previousFirTaps), std::end (previousFirTaps), 0.0f);
    firTaps[0] = 1.0f;
    previousFirTaps[0] = 1.0f;
}

void SpectralState::handleLearnToggle() noexcept
{
    learnToggleRequested.exchange (false);
}

void SpectralState::adoptStoredProfile() noexcept
{
    const int generation = profileGeneration.load (std::memory_order_acquire);
    if (generation == activeProfileGeneration)
        return;
    activeProfileGeneration = generation;
    activeProfileReady = noiseProfileReady.load (std::memory_order_acquire);
    std::copy (std::begin (noiseProfile), std::end (noiseProfile), std::begin (activeNoiseProfile));
}

void SpectralState::process (juce::AudioBuffer<float>&, float) noexcept
{
}
