/*
 * Builds the host-visible parameter set: four amounts from 0 to 1, a tail switch with its length
 * in milliseconds, and a bypass switch, each with parameter version 1.
 */
#include "ParameterIds.h"
#include "StillmereAudioProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout StillmereAudioProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    auto amount = [] (const char* id, const char* name, float defaultValue)
    {
        // Every amount shares the range 0 to 1 in steps of 0.001, so only the id, display name and
        // default differ.
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, Range (0.0f, 1.0f, 0.001f), defaultValue);
    };

    Range tailLengthRange (0.0f, 1000.0f, 1.0f);
    // With this skew, 150 ms sits at the middle of the normalised range, leaving half of the
    // control's travel for 0 to 150 ms and half for 150 to 1000 ms.
    tailLengthRange.setSkewForCentre (150.0f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (amount (ParameterIds::gate, "Gate B", 0.35f));
    layout.add (amount (ParameterIds::hiss, "Noise Suppressor", 0.0f));
    layout.add (amount (ParameterIds::tight, "Gate C", 0.0f));
    layout.add (amount (ParameterIds::decimator, "Gate A", 0.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::tail, 1 }, "Tail", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::tailLength, 1 },
                                                             "Tail Length",
                                                             tailLengthRange,
                                                             85.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("ms")));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::bypass, 1 }, "Bypass", false));
    return layout;
}
