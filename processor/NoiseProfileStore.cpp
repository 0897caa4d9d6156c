/*
 * Message-thread side of the noise profile. These methods touch spectralState only through its
 * atomics and its stored profile. A learn request is only a flag, and a load or a clear goes
 * through publishStoredProfile, whose generation increment tells the processing side to copy the
 * new profile.
 */
#include "StillmereAudioProcessor.h"

#include "NoiseProfileJson.h"

void StillmereAudioProcessor::requestLearnToggle() noexcept
{
    // Only raises the flag; handleLearnToggle starts or ends the pass on its next call.
    spectralState.learnToggleRequested.store (true);
}

bool StillmereAudioProcessor::isLearningNoiseProfile() const noexcept
{
    return spectralState.learningNoiseProfile.load (std::memory_order_relaxed);
}

bool StillmereAudioProcessor::hasNoiseProfile() const noexcept
{
    return spectralState.noiseProfileReady.load (std::memory_order_relaxed);
}

float StillmereAudioProcessor::getLearnProgress() const noexcept
{
    return spectralState.learnProgress.load (std::memory_order_relaxed);
}

void StillmereAudioProcessor::clearNoiseProfile() noexcept
{
    // Dropping the request first keeps a pending toggle from starting a new pass after the clear.
    spectralState.learnToggleRequested.store (false);
    spectralState.learningNoiseProfile.store (false);
    const float silence[numProfileBins] {};
    spectralState.publishStoredProfile (silence, false, 0.0f);
}

juce::String StillmereAudioProcessor::createNoiseProfileJson() const
{
    if (! spectralState.noiseProfileReady.load (std::memory_order_relaxed))
        return {};

    // The document comes from one copy, so it stays consistent even if a writer follows.
    float profile[numProfileBins];
    spectralState.copyStoredProfile (profile);
    // The rate written is the current processing rate, so a later load at another rate is mapped
    // by convertToRate.
    return NoiseProfileJson::write (profile, getProcessingSampleRate());
}

bool StillmereAudioProcessor::loadNoiseProfileFromJson (const juce::String& jsonText, juce::String& errorMessage)
{
    float documentProfile[numProfileBins];
    double documentRate = 0.0;
    if (! NoiseProfileJson::read (jsonText, documentProfile, documentRate, errorMessage))
        return false;

    float converted[numProfileBins];
    NoiseProfileJson::convertToRate (documentProfile, documentRate, getProcessingSampleRate(), converted);
    // Progress 1 makes a loaded profile report like a completed learn pass.
    spectralState.publishStoredProfile (converted, true, 1.0f);
    errorMessage.clear();
    return true;
}
