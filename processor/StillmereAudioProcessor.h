#pragma once

#include "GainMath.h"
#include "GateA.h"
#include "GateB.h"
#include "GateC.h"
#include "SpectralState.h"
#include "TailSmoother.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class StillmereAudioProcessor : public juce::AudioProcessor
{
public:
    StillmereAudioProcessor();
    ~StillmereAudioProcessor() override = default;

    const juce::String getName() const override { return "Stillmere"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass passes the audio through untouched and freezes every display value.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Noise-profile hand-over, called from the message thread.
    void requestLearnToggle() noexcept;
    bool isLearningNoiseProfile() const noexcept;
    bool hasNoiseProfile() const noexcept;
    float getLearnProgress() const noexcept;
    void clearNoiseProfile() noexcept;
    juce::String createNoiseProfileJson() const;
    bool loadNoiseProfileFromJson (const juce::String& jsonText, juce::String& errorMessage);

    double getProcessingSampleRate() const noexcept { return processingSampleRate.load (std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState parameters;

private:
    // Read by the noise-profile JSON functions on the message thread while a host may re-prepare.
    std::atomic<double> processingSampleRate { 48000.0 };

public:
    // Stage state: written by prepareToPlay and the audio thread only. Public so that
    // the editor's read-only accessors and the tests can observe it.
    GateB gateB;
    SpectralState spectralState;

    float hissLearnFreq[3] {};
    float hissLearnQ[3] {};
    float hissLearnDepth[3] {};
    float hissLearnPeak[3] {};
    float hissLearnNoiseDb = -90.0f;
    int hissLearnCount = 0;

    GateC gateC;
    GateA gateA;
    TailSmoother tail;

    // Display values, read by the editor without a lock.
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<bool> gateBActive { false };
    std::atomic<bool> gateCActive { false };
    std::atomic<bool> gateAActive { false };

private:
    struct RawParameters
    {
        std::atomic<float>* gate;
        std::atomic<float>* hiss;
        std::atomic<float>* tight;
        std::atomic<float>* decimator;
        std::atomic<float>* tail;
        std::atomic<float>* tailLength;
        std::atomic<float>* bypass;
    };

    RawParameters rawParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StillmereAudioProcessor)
};
