#pragma once

#include "processor/StillmereAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <random>
#include <vector>

namespace testing_support
{
// Sets or unsets one environment variable for a scope, so tests can steer the folder stand-ins.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

// Sets a parameter by its real value, as a host or an attachment would.
inline void setParameter (StillmereAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float rawParameter (StillmereAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Prepares the processor as a host does: the channel layout and rate first, then prepareToPlay.
inline void prepareProcessor (StillmereAudioProcessor& processor, int channels, double rate)
{
    processor.setPlayConfigDetails (channels, channels, rate, 512);
    processor.prepareToPlay (rate, 512);
}

// A processor ready to run the whole chain, one host block at a time.
struct PreparedProcessor
{
    explicit PreparedProcessor (int channels = 2, double rate = 48000.0)
    {
        prepareProcessor (processor, channels, rate);
    }

    // The whole buffer as one block, however long it is.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    StillmereAudioProcessor processor;
};

// Every stage at rest: the chain must pass audio through bit for bit.
inline void setAllStagesAtRest (StillmereAudioProcessor& processor)
{
    setParameter (processor, "gate", 0.0f);
    setParameter (processor, "hiss", 0.0f);
    setParameter (processor, "tight", 0.0f);
    setParameter (processor, "decimator", 0.0f);
    setParameter (processor, "tail", 0.0f);
    setParameter (processor, "bypass", 0.0f);
}

// The persisted learn values, each away from its initial one.
inline void setDistinctLearnValues (StillmereAudioProcessor& processor)
{
    for (int i = 0; i < 3; ++i)
    {
        processor.hissLearnFreq[i] = 1000.0f * (float) (i + 1);
        processor.hissLearnQ[i] = 2.5f + (float) i;
        processor.hissLearnDepth[i] = -6.0f * (float) (i + 1);
        processor.hissLearnPeak[i] = -40.0f - (float) i;
    }
    processor.hissLearnNoiseDb = -72.5f;
    processor.hissLearnCount = 2;
}

// Gate amounts around the switch-off point: at or below the minimum a gate is off, the next float up is on.
struct SwitchOffRow
{
    float amount;
    bool off;
};
inline const SwitchOffRow switchOffRows[] = { { minActiveAmount, true }, { 0.0f, true }, { std::nextafter (minActiveAmount, 1.0f), false } };

inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, distribution (generator));
    return buffer;
}

inline juce::AudioBuffer<float> makeGaussianNoise (int numChannels, int numSamples, float sigma, unsigned seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<float> distribution (0.0f, sigma);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, distribution (generator));
    return buffer;
}

// Quiet noise through Gates A, B and C for one block: every activity flag comes out raised,
// so a test can see a path clear them or leave them alone. The parameters stay as set here.
inline void processQuietNoiseThroughEveryGate (StillmereAudioProcessor& processor)
{
    setParameter (processor, "gate", 0.35f);
    setParameter (processor, "tight", 0.5f);
    setParameter (processor, "decimator", 1.0f);
    setParameter (processor, "bypass", 0.0f);
    auto quiet = makeNoise (2, 24000, 0.001f, 31);
    juce::MidiBuffer midi;
    processor.processBlock (quiet, midi);
}

inline void processInBlocks (StillmereAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

inline float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    return peak;
}

inline bool buffersIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace testing_support
