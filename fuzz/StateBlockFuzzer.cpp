#include "FuzzHarness.h"

// Restores an arbitrary block, as a host does with whatever its project file holds.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return fuzz_harness::runInput (data, size, 48000.0,
                                   [] (StillmereAudioProcessor& processor, const std::uint8_t* state, int stateSize)
                                   { processor.setStateInformation (state, stateSize); });
}
