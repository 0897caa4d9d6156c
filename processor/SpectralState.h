#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

inline constexpr int profileFftSize = 1024;
inline constexpr int numProfileBins = profileFftSize / 2 + 1;

// Length of the ring that averages the squared mono signal over the last 9 ms.
int shortTermEnergyRingLength (double sampleRate) noexcept;
// Samples after which a learn pass shows full progress: 0.9 s, but never less than one frame.
int learnSamplesForFullProgress (double sampleRate) noexcept;
// The bin of 150 Hz, rounded up; bins up to it release their suppression slowly.
int lowFrequencyBinLimit (double sampleRate) noexcept;

// How strongly the profile is subtracted, and the lowest gain a bin may fall to, for a
// smoothed "hiss" amount.
struct OverSubtraction
{
    float alpha;
    float floorDb;
};
OverSubtraction overSubtractionFor (float smoothedAmount) noexcept;

// The spectral noise suppressor: learns a noise profile, derives per-bin suppression
// gains every hop and applies them through a 128-tap minimum-phase filter. It also
// holds the fields through which the message thread hands profiles to the audio thread.
class SpectralState
{
public:
    static constexpr int hopSize = 64;
    static constexpr int firLength = 128;
    static constexpr int cepstrumSize = 512;
    static constexpr int maxEnergyRingLength = 2048;

    SpectralState();

    void prepare (double sampleRate, int numInputChannels);
    void reset() noexcept;

    void handleLearnToggle() noexcept;
    void adoptStoredProfile() noexcept;
    void process (juce::AudioBuffer<float>& buffer, float hissAmount) noexcept;
    void accumulateNoiseProfile() noexcept;

    // The stored profile is shared between threads without a lock. Loading, clearing and
    // restoring go through publishStoredProfile, and learn completion keeps the same order:
    // all 513 entries, then the ready flag and the progress, then the generation increment
    // (release), which the audio thread loads (acquire) before it copies. Each entry is accessed atomically, so a copy that overlaps
    // a write may mix two profiles but is never torn, and the next block copies again.
    void publishStoredProfile (const float* values, bool ready, float progress) noexcept;
    void copyStoredProfile (float* destination) const noexcept;

    double analysisSampleRate = 48000.0;
    int numChannels = 2;
    juce::dsp::FFT analysisFft { 10 };
    juce::dsp::FFT cepstrumFft { 9 };
    float analysisWindow[profileFftSize] {};
    float analysisBuffer[profileFftSize] {};
    float fftWorkBuffer[2 * profileFftSize] {};
    float framePower[numProfileBins] {};
    float activeNoiseProfile[numProfileBins] {};
    float noiseProfile[numProfileBins] {};
    std::atomic<bool> noiseProfileReady { false };
    bool activeProfileReady = false;
    std::atomic<int> profileGeneration { 1 };
    int activeProfileGeneration = 0;
    std::atomic<bool> learnToggleRequested { false };
    std::atomic<bool> learningNoiseProfile { false };
    std::atomic<float> learnProgress { 0.0f };
    double noiseAccumulator[numProfileBins] {};
    int learnedFrameCount = 0;
    int learnSamplesSeen = 0;
    int learnHopCounter = 0;
    bool firstLearnFrameTaken = false;
    float smoothedGains[numProfileBins] {};
    float rawGains[numProfileBins] {};
    float firTaps[firLength] {};
    float previousFirTaps[firLength] {};
    float firTaper[firLength] {};
    float delayLines[2][firLength] {};
    int delayWritePositions[2] {};
    juce::dsp::Complex<float> cepstrumBuffer[cepstrumSize] {};
    juce::dsp::Complex<float> cepstrumSpectrum[cepstrumSize] {};
    float energyRing[maxEnergyRingLength] {};
    double energyRingSum = 0.0;
    int energyRingLength = 432;
    int energyRingPosition = 0;
    int energyRingFill = 0;
    float slowEnergy = 0.0f;
    bool slowEnergyInitialised = false;
    float smoothedAmount = 0.0f;

private:
    void fillRateIndependentTables() noexcept;
    void updateRateConstants() noexcept;
    void processHop (float* const* channels, int numActiveChannels, int start, int length, float amount) noexcept;
    float updateShortTermEnergy (const float* mono, int length) noexcept;
    void analyseFrame() noexcept;
    void learnStep (int length) noexcept;
    void computeSuppressionGains (float shortTermEnergy) noexcept;
    bool isTransient (float shortTermEnergy) const noexcept;
    void updateSlowEnergy (float shortTermEnergy) noexcept;

    // Derived from analysisSampleRate once per prepare instead of once per hop.
    float amountSmoothingCoefficients[hopSize + 1] {};
    int fullProgressSamples = 43200;
    int lowBinLimit = 4;
};
