#include "StillmereAudioProcessorEditor.h"

StillmereAudioProcessorEditor::StillmereAudioProcessorEditor (StillmereAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), audioProcessor (processor)
{
    setSize (1000, 750);
}

void StillmereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
