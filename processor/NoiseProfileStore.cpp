#include "StillmereAudioProcessor.h"

void StillmereAudioProcessor::requestLearnToggle() noexcept
{
    spectralState.learnToggleRequested.store (true);
}

bool StillmereAudioProcessor::isLearningNoiseProfile() const noexcept
{
    return spectralState.learningNoiseProfile.load();
}

bool StillmereAudioProcessor::hasNoiseProfile() const noexcept
{
    return spectralState.noiseProfileReady.load();
}

float StillmereAudioProcessor::getLearnProgress() const noexcept
{
    return spectralState.learnProgress.load();
}

void StillmereAudioProcessor::clearNoiseProfile() noexcept
{
}

juce::String StillmereAudioProcessor::createNoiseProfileJson() const
{
    return {};
}

bool StillmereAudioProcessor::loadNoiseProfileFromJson (const juce::String&, juce::String& errorMessage)
{
    errorMessage = "not available";
    return false;
}
