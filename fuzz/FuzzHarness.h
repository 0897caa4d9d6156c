#pragma once

#include "processor/StateBlock.h"
#include "processor/StillmereAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

// What every fuzz input is followed by: one processed block, whose output must be finite, and a
// save, whose block must be well formed and restore into a fresh processor that saves it again
// unchanged, so that whatever the input left behind survives the host's next project save.
namespace fuzz_harness
{
inline constexpr int blockSize = 512;

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline const juce::AudioBuffer<float>& whiteNoise()
{
    static const auto noise = []
    {
        std::mt19937 generator (1234);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, distribution (generator));
        return buffer;
    }();
    return noise;
}

inline void processAndCheck (StillmereAudioProcessor& processor)
{
    auto buffer = whiteNoise();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                fail ("processed block holds NaN or infinity");
    if (! std::isfinite (processor.inputLevel.load()) || ! std::isfinite (processor.outputLevel.load()))
        fail ("level meter holds NaN or infinity");
}

inline juce::MemoryBlock save (StillmereAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void saveAndCheck (StillmereAudioProcessor& processor)
{
    const auto block = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    if (block.getSize() <= 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356
        || juce::ByteOrder::littleEndianInt (bytes + 4) != block.getSize() - 9 || bytes[block.getSize() - 1] != 0)
        fail ("saved block has a broken container");
    if (StateBlock::readContainer (block.getData(), (int) block.getSize()) == nullptr)
        fail ("saved block is not accepted");

    StillmereAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    if (save (restored) != block)
        fail ("saved block does not survive a restore and a second save");
}

// Hands one input to a fresh processor prepared at the given rate, then checks a processed
// block and a save. Inputs longer than the framework's int sizes are turned away.
template <typename HandOver>
int runInput (const std::uint8_t* data, std::size_t size, double sampleRate, HandOver&& handOver)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    StillmereAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    handOver (processor, data, (int) size);
    processAndCheck (processor);
    saveAndCheck (processor);
    return 0;
}
} // namespace fuzz_harness

// Each fuzzer is a single translation unit that includes this header once.
// The framework stays up for the whole process: shutting it down from an exit handler would
// run after the framework's own statics are gone.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}
