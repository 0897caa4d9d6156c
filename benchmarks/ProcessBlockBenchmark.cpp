#include "processor/StillmereAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void fillWithNoise (juce::AudioBuffer<float>& buffer, float amplitude, unsigned seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<float> distribution (0.0f, amplitude);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, distribution (generator));
}

void setParameter (StillmereAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void learnProfile (StillmereAudioProcessor& processor)
{
    juce::AudioBuffer<float> noise (2, blockSize);
    juce::MidiBuffer midi;
    processor.requestLearnToggle();
    for (int block = 0; block < (int) (1.5 * sampleRate) / blockSize; ++block)
    {
        fillWithNoise (noise, 0.01f, (unsigned) block);
        processor.processBlock (noise, midi);
    }
    processor.requestLearnToggle();
    processor.processBlock (noise, midi);
}

void runProcessBlock (benchmark::State& state, bool everyStage)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    StillmereAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    if (everyStage)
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
    std::vector<juce::AudioBuffer<float>> pool (16, juce::AudioBuffer<float> (2, blockSize));
    for (size_t i = 0; i < pool.size(); ++i)
        fillWithNoise (pool[i], 0.1f, 1000u + (unsigned) i);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    size_t next = 0;
    for (auto _ : state)
    {
        block.makeCopyOf (pool[next], true);
        next = (next + 1) % pool.size();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const double audioSecondsPerBlock = blockSize / sampleRate;
    state.counters["realtime_factor"] = benchmark::Counter (audioSecondsPerBlock * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void processBlockAtDefaults (benchmark::State& state)
{
    runProcessBlock (state, false);
}

void processBlockWithEveryStage (benchmark::State& state)
{
    runProcessBlock (state, true);
}
} // namespace

BENCHMARK (processBlockAtDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockWithEveryStage)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
