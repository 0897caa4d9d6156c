#include "FuzzHarness.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Restores an arbitrary block, as a host does with whatever its project file holds.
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
    processor.prepareToPlay (48000.0, fuzz_harness::blockSize);
    processor.setStateInformation (data, (int) size);
    fuzz_harness::processAndCheck (processor);
    fuzz_harness::saveAndCheck (processor);
    return 0;
}
