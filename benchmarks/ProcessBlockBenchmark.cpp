/*
 * Times processBlock on stereo 512-sample blocks at 48 kHz in three settings, each registered as
 * its own benchmark in microseconds with a realtime factor. runProcessBlock builds and prepares a
 * fresh processor, may learn a noise profile through learnProfile and set stage parameters, then
 * feeds a rotating pool of noise blocks in the timed loop. All setup runs before the loop, so only
 * the per-block copy and processBlock are timed.
 */
#include "TestHelpers.h"

#include <benchmark/benchmark.h>

namespace
{
using testing_support::makeGaussianNoise;
using testing_support::setParameter;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void learnProfile (StillmereAudioProcessor& processor)
{
    juce::AudioBuffer<float> noise;
    juce::MidiBuffer midi;
    processor.requestLearnToggle();
    // (int) (1.5 * 48000) / 512 is 72000 / 512, truncated to 140 blocks: just under 1.5 s of noise
    // at amplitude 0.01, a tenth of the pool's level, with seeds 0 to 139 kept apart from the
    // pool's 1000 to 1015.
    for (int block = 0; block < (int) (1.5 * sampleRate) / blockSize; ++block)
    {
        noise = makeGaussianNoise (2, blockSize, 0.01f, (unsigned) block);
        processor.processBlock (noise, midi);
    }
    processor.requestLearnToggle();
    processor.processBlock (noise, midi);
}

enum class Stages
{
    defaults,
    suppressorOnly,
    everyStage
};

void runProcessBlock (benchmark::State& state, Stages stages)
{
    // Declared first, so JUCE stays initialised until after the processor is destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    StillmereAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    if (stages == Stages::suppressorOnly)
    {
        learnProfile (processor);
        setParameter (processor, "hiss", 1.0f);
        setParameter (processor, "gate", 0.0f);
    }
    else if (stages == Stages::everyStage)
    {
        learnProfile (processor);
        setParameter (processor, "hiss", 1.0f);
        setParameter (processor, "decimator", 0.3f);
        setParameter (processor, "tight", 0.3f);
        setParameter (processor, "gate", 0.35f);
        setParameter (processor, "tail", 1.0f);
        setParameter (processor, "tailLength", 300.0f);
    }

    // A fixed pool of blocks, signal well above the gates' thresholds, so every path stays busy.
    std::vector<juce::AudioBuffer<float>> pool;
    for (unsigned i = 0; i < 16; ++i)
        pool.push_back (makeGaussianNoise (2, blockSize, 0.1f, 1000u + i));
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    size_t next = 0;
    for (auto _ : state)
    {
        // processBlock writes its output into the same buffer, so each pass starts from a fresh
        // pool block; without the copy the stages would keep reprocessing their own output.
        block.makeCopyOf (pool[next], true);
        next = (next + 1) % pool.size();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const double audioSecondsPerBlock = blockSize / sampleRate;
    // kIsRate divides the audio seconds processed by the measured time: a block holds 512 / 48000
    // ≈ 0.0107 s, so at 100 µs per block the factor is about 107.
    state.counters["realtime_factor"] = benchmark::Counter (audioSecondsPerBlock * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void processBlockAtDefaults (benchmark::State& state)
{
    runProcessBlock (state, Stages::defaults);
}

void processBlockWithSuppressorOnly (benchmark::State& state)
{
    runProcessBlock (state, Stages::suppressorOnly);
}

void processBlockWithEveryStage (benchmark::State& state)
{
    runProcessBlock (state, Stages::everyStage);
}
} // namespace

BENCHMARK (processBlockAtDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockWithSuppressorOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockWithEveryStage)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
