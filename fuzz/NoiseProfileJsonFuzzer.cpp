#include "FuzzHarness.h"

#include "processor/ParameterIds.h"

// Loads an arbitrary file as a noise profile, the way the editor's load command hands the
// file's text over, with the suppressor at full amount so that a stored profile is used at once.
// 44.1 kHz makes every document at another rate go through the rate conversion.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto loadAsProfileFile = [] (StillmereAudioProcessor& processor, const std::uint8_t* text, int textSize)
    {
        processor.parameters.getParameter (ParameterIds::hiss)->setValueNotifyingHost (1.0f);

        // The text as the framework reads a whole file into a string.
        juce::MemoryOutputStream fileContents;
        fileContents.write (text, (std::size_t) textSize);

        juce::String errorMessage;
        const bool loaded = processor.loadNoiseProfileFromJson (fileContents.toString(), errorMessage);
        if (loaded != errorMessage.isEmpty())
            fuzz_harness::fail ("load result and error message disagree");
        if (loaded != processor.hasNoiseProfile())
            fuzz_harness::fail ("load result and stored profile disagree");
        for (const float power : processor.spectralState.noiseProfile)
            if (! (power >= 0.0f))
                fuzz_harness::fail ("stored profile holds a negative or NaN bin");
    };
    return fuzz_harness::runInput (data, size, 44100.0, loadAsProfileFile);
}
