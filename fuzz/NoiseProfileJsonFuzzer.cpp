#include "FuzzHarness.h"

#include "processor/ParameterIds.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Loads an arbitrary file as a noise profile, the way the editor's load command hands the
// file's text over, with the suppressor at full amount so that a stored profile is used at once.
// 44.1 kHz makes every document at another rate go through the rate conversion.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_harness::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    StillmereAudioProcessor processor;
    processor.prepareToPlay (44100.0, fuzz_harness::blockSize);
    processor.parameters.getParameter (ParameterIds::hiss)->setValueNotifyingHost (1.0f);

    // The text as the framework reads a whole file into a string.
    juce::MemoryOutputStream fileContents;
    fileContents.write (data, size);

    juce::String errorMessage;
    const bool loaded = processor.loadNoiseProfileFromJson (fileContents.toString(), errorMessage);
    if (loaded != errorMessage.isEmpty())
        fuzz_harness::fail ("load result and error message disagree");
    if (loaded != processor.hasNoiseProfile())
        fuzz_harness::fail ("load result and stored profile disagree");
    for (const float power : processor.spectralState.noiseProfile)
        if (! (power >= 0.0f))
            fuzz_harness::fail ("stored profile holds a negative or NaN bin");

    fuzz_harness::processAndCheck (processor);
    fuzz_harness::saveAndCheck (processor);
    return 0;
}
