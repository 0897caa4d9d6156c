#pragma once

#include "../processor/StillmereAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class StillmereAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit StillmereAudioProcessorEditor (StillmereAudioProcessor& processor);
    ~StillmereAudioProcessorEditor() override = default;

    void paint (juce::Graphics& g) override;

private:
    StillmereAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StillmereAudioProcessorEditor)
};
