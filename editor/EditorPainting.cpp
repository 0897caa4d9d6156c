#include "StillmereAudioProcessorEditor.h"

void StillmereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff11171d));
}
