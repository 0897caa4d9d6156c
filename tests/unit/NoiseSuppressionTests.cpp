/*
 * Tests the processor's spectral noise suppressor end to end, driven by learn requests, the "hiss"
 * parameter and JSON profile loads. SuppressorRig prepares a processor with its other stages at
 * rest and feeds Gaussian noise of sigma 0.01. It measures the level drop in dB over the second
 * half of a run, which leaves out the start-up transient. The tests cover how much learned noise
 * is removed, how little a louder signal loses, exact pass-through without a profile, the decay of
 * the smoothed amount, and the learn toggle's timing, generation counter and clear rules.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace
{
using testing_support::makeGaussianNoise;

// Harmonics of 150 Hz up to 20 kHz with random phases, scaled to the given RMS, the same
// in every channel: a centred source (the suppressor analyses the channels' mean).
juce::AudioBuffer<float> harmonicSeries (int channels, int samples, double rate, float rms, unsigned seed)
{
    // There are 133 harmonics, from 150 to 19950 Hz. Each unit sine has a mean power of 1/2, so
    // scaling by rms over the square root of harmonics / 2 gives the requested RMS. The random
    // phases keep the peaks from lining up.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> phase (0.0, juce::MathConstants<double>::twoPi);
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    int harmonics = 0;
    for (double frequency = 150.0; frequency < 20000.0; frequency += 150.0, ++harmonics)
    {
        const double start = phase (generator);
        for (int i = 0; i < samples; ++i)
            buffer.addSample (0, i, (float) std::sin (start + juce::MathConstants<double>::twoPi * frequency * i / rate));
    }
    buffer.applyGain (rms / std::sqrt ((float) harmonics / 2.0f));
    // Copies channel 0 into the other channels.
    for (int channel = 1; channel < channels; ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, samples);
    return buffer;
}

// Sums squares over all channels rather than averaging. The tests only take ratios over equal
// spans, so the scale cancels out.
double powerOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return sum;
}

struct SuppressorRig
{
    explicit SuppressorRig (double sampleRate, int channels = 2) : rate (sampleRate), numChannels (channels)
    {
        testing_support::prepareProcessor (processor, channels, rate);
        testing_support::setAllStagesAtRest (processor);
    }

    void process (juce::AudioBuffer<float>& buffer, int blockSize = 512)
    {
        testing_support::processInBlocks (processor, buffer, blockSize);
    }

    void process (int samples)
    {
        auto buffer = makeGaussianNoise (numChannels, samples, noiseSigma, seed++);
        process (buffer);
    }

    // The 64 extra samples let the stop request be taken. An ASSERT failure here returns only from
    // this helper, not from the calling test.
    void learnNoise (double seconds)
    {
        processor.requestLearnToggle();
        process ((int) (seconds * rate));
        processor.requestLearnToggle();
        process (64);
        ASSERT_TRUE (processor.hasNoiseProfile());
        ASSERT_FALSE (processor.isLearningNoiseProfile());
    }

    // The drop in level of the second half of a signal that runs through the chain.
    double levelDropDb (juce::AudioBuffer<float> signal)
    {
        // Keeps the input, because processing works in place. The result is positive when the
        // output is quieter; for example, output power at 1/100 of the input gives 20 dB.
        const auto input = signal;
        process (signal);
        const int half = signal.getNumSamples() / 2;
        return 10.0 * std::log10 (powerOf (input, half, half) / powerOf (signal, half, half));
    }

    static constexpr float noiseSigma = 0.01f;
    StillmereAudioProcessor processor;
    double rate;
    int numChannels;
    unsigned seed = 100;
};
} // namespace

// Learns 1.5 s of noise, then checks at least 10 dB of removal at hiss 0.5 and 20 dB at hiss 1.
// Signals with ten times the sigma, so 100 times the power, may lose at most 1 dB. The printf
// reports the measured figures alongside gtest's output.
TEST (NoiseSuppression, LearnedWhiteNoiseIsReducedAndALouderSignalKept)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SuppressorRig rig (rate);
        rig.learnNoise (1.5);
        const int length = (int) (3.0 * rate);

        testing_support::setParameter (rig.processor, "hiss", 0.5f);
        const double halfAmountDrop = rig.levelDropDb (makeGaussianNoise (2, length, SuppressorRig::noiseSigma, 1));
        testing_support::setParameter (rig.processor, "hiss", 1.0f);
        const double fullAmountDrop = rig.levelDropDb (makeGaussianNoise (2, length, SuppressorRig::noiseSigma, 2));

        // Signals 20 dB above the learned noise, with that noise underneath.
        auto whiteSignal = makeGaussianNoise (2, length, 10.0f * SuppressorRig::noiseSigma, 3);
        auto harmonicSignal = harmonicSeries (2, length, rate, 10.0f * SuppressorRig::noiseSigma, 4);
        const auto noise = makeGaussianNoise (2, length, SuppressorRig::noiseSigma, 5);
        for (int channel = 0; channel < 2; ++channel)
        {
            whiteSignal.addFrom (channel, 0, noise, channel, 0, length);
            harmonicSignal.addFrom (channel, 0, noise, channel, 0, length);
        }
        const double whiteLoss = rig.levelDropDb (whiteSignal);
        const double harmonicLoss = rig.levelDropDb (harmonicSignal);

        EXPECT_GE (halfAmountDrop, 10.0) << rate;
        EXPECT_GE (fullAmountDrop, 20.0) << rate;
        EXPECT_LE (whiteLoss, 1.0) << rate;
        EXPECT_LE (harmonicLoss, 1.0) << rate;
        std::printf ("[ figures  ] %.0f Hz: noise drop %.2f dB at hiss 0.5, %.2f dB at hiss 1; "
                     "signal 20 dB above it loses %.2f dB (white), %.2f dB (150 Hz harmonics)\n",
                     rate, halfAmountDrop, fullAmountDrop, whiteLoss, harmonicLoss);
    }
}

// With no profile, even full hiss and an active learn pass leave the output identical and
// undelayed, for one or two channels and block sizes including 1 and the odd 65.
TEST (NoiseSuppression, WithoutAProfileTheSignalPassesExactlyAndUndelayed)
{
    for (int channels : { 1, 2 })
    {
        SuppressorRig rig (48000.0, channels);
        testing_support::setParameter (rig.processor, "hiss", 1.0f);
        rig.processor.requestLearnToggle(); // learning alone does not make the suppressor act
        for (int blockSize : { 512, 65, 1, 1000 })
        {
            auto buffer = testing_support::makeNoise (channels, 3000, 0.5f, (unsigned) blockSize);
            const auto original = buffer;
            rig.process (buffer, blockSize);
            EXPECT_TRUE (testing_support::buffersIdentical (buffer, original)) << channels << " channels, blocks of " << blockSize;
        }
        EXPECT_TRUE (rig.processor.isLearningNoiseProfile());
    }
}

// After a second at full amount, hiss is set to 0. The last changed sample must fall between 9600
// and 12000, and smoothedAmount must end at exactly 0.
TEST (NoiseSuppression, TurningTheAmountDownEndsFilteringOnceTheSmoothedAmountSettles)
{
    SuppressorRig rig (48000.0);
    rig.learnNoise (0.5);
    testing_support::setParameter (rig.processor, "hiss", 1.0f);
    rig.process (48000);

    testing_support::setParameter (rig.processor, "hiss", 0.0f);
    auto buffer = makeGaussianNoise (2, 24000, SuppressorRig::noiseSigma, 6);
    const auto original = buffer;
    rig.process (buffer, 64);

    int lastChanged = -1;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != original.getSample (0, i) || buffer.getSample (1, i) != original.getSample (1, i))
            lastChanged = i;
    // From full amount the smoothed value falls below 0.0001 after about 0.23 s.
    EXPECT_GT (lastChanged, (int) (0.20 * 48000));
    EXPECT_LT (lastChanged, (int) (0.25 * 48000));
    EXPECT_EQ (rig.processor.spectralState.smoothedAmount, 0.0f);
}

TEST (NoiseSuppression, FullAmountWithNothingToRemoveScalesByTheTaper)
{
    // A profile of zeros makes every gain 1: the filter is 0.99996 times the unit impulse.
    SuppressorRig rig (48000.0);
    juce::String message;
    std::string power = "[0";
    for (int k = 1; k < numProfileBins; ++k)
        power += ",0";
    ASSERT_TRUE (rig.processor.loadNoiseProfileFromJson ("{\"format\":\"Stillmere Noise Profile\",\"version\":1,\"fftSize\":1024,"
                                                         "\"sampleRate\":48000,\"power\":" + power + "]}", message));
    testing_support::setParameter (rig.processor, "hiss", 1.0f);
    // Processing 0.1 s before the measured block lets the processor settle first.
    rig.process (4800);

    auto buffer = makeGaussianNoise (2, 512, 0.1f, 7);
    const auto original = buffer;
    rig.process (buffer);
    const float taper = rig.processor.spectralState.firTaper[0];
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (buffer.getSample (channel, i), original.getSample (channel, i) * taper, 1.0e-6f) << i;
}

TEST (NoiseSuppression, AProfileGivenBeforeTheFirstPrepareSuppressesWithoutMuting)
{
    // Hosts may process before preparing; the window and taper must already be in place.
    StillmereAudioProcessor processor;
    testing_support::setAllStagesAtRest (processor);
    testing_support::setParameter (processor, "hiss", 1.0f);
    juce::String message;
    // The flat profile of 1e-4 per bin lies far below the test signal of sigma 0.1. A drop near
    // zero shows that the signal passes through rather than being muted.
    std::string power = "[1e-4";
    for (int k = 1; k < numProfileBins; ++k)
        power += ",1e-4";
    ASSERT_TRUE (processor.loadNoiseProfileFromJson ("{\"format\":\"Stillmere Noise Profile\",\"version\":1,\"fftSize\":1024,"
                                                     "\"sampleRate\":48000,\"power\":" + power + "]}", message));

    auto signal = makeGaussianNoise (2, 48000, 0.1f, 8);
    const auto original = signal;
    testing_support::processInBlocks (processor, signal, 512);
    EXPECT_TRUE (processor.spectralState.activeProfileReady);
    const double drop = 10.0 * std::log10 (powerOf (original, 24000, 24000) / powerOf (signal, 24000, 24000));
    EXPECT_LT (std::abs (drop), 1.0);
}

// The toggle takes effect at the next block. Reaching half progress after 21600 samples means a
// full learn at 48 kHz takes 43200 samples. Stopping raises both the stored and the active
// generation by one.
TEST (NoiseSuppression, LearnAndLock)
{
    SuppressorRig rig (48000.0);
    auto& state = rig.processor.spectralState;
    const int generation = state.profileGeneration.load();

    rig.processor.requestLearnToggle();
    EXPECT_FALSE (rig.processor.isLearningNoiseProfile()); // taken by the next processed block
    rig.process (21600);
    EXPECT_TRUE (rig.processor.isLearningNoiseProfile());
    EXPECT_FLOAT_EQ (rig.processor.getLearnProgress(), 0.5f);
    EXPECT_FALSE (rig.processor.hasNoiseProfile());

    rig.processor.requestLearnToggle();
    rig.process (64);
    EXPECT_FALSE (rig.processor.isLearningNoiseProfile());
    EXPECT_TRUE (rig.processor.hasNoiseProfile());
    EXPECT_EQ (rig.processor.getLearnProgress(), 1.0f);
    EXPECT_EQ (state.profileGeneration.load(), generation + 1);
    EXPECT_EQ (state.activeProfileGeneration, generation + 1);
    EXPECT_GT (state.noiseProfile[200], 0.0f);
}

// A pass of 500 samples, stopped at once, adds no frame. Any earlier profile, its generation and
// the progress of 1, or 0 without a profile, all stay as they were.
TEST (NoiseSuppression, PassEndedBeforeItsFirstFramePublishesNothing)
{
    for (const bool withProfile : { false, true })
    {
        SuppressorRig rig (48000.0);
        if (withProfile)
            rig.learnNoise (0.1);
        const auto before = std::vector<float> (std::begin (rig.processor.spectralState.noiseProfile),
                                                std::end (rig.processor.spectralState.noiseProfile));
        const int generation = rig.processor.spectralState.profileGeneration.load();

        rig.processor.requestLearnToggle();
        rig.process (500);
        ASSERT_TRUE (rig.processor.isLearningNoiseProfile());
        rig.processor.requestLearnToggle();
        rig.process (64);

        EXPECT_FALSE (rig.processor.isLearningNoiseProfile()) << withProfile;
        EXPECT_EQ (rig.processor.hasNoiseProfile(), withProfile);
        EXPECT_EQ (rig.processor.getLearnProgress(), withProfile ? 1.0f : 0.0f);
        EXPECT_EQ (rig.processor.spectralState.profileGeneration.load(), generation);
        EXPECT_TRUE (std::equal (before.begin(), before.end(), rig.processor.spectralState.noiseProfile));
    }
}

// Two requests before one block count as a single toggle, not a cancel, and a later block does not
// toggle again.
TEST (NoiseSuppression, TwoRequestsBeforeABlockToggleOnce)
{
    SuppressorRig rig (48000.0);
    rig.processor.requestLearnToggle();
    rig.processor.requestLearnToggle();
    rig.process (2048);
    EXPECT_TRUE (rig.processor.isLearningNoiseProfile());

    rig.processor.requestLearnToggle();
    rig.processor.requestLearnToggle();
    rig.process (64);
    EXPECT_FALSE (rig.processor.isLearningNoiseProfile());
    EXPECT_TRUE (rig.processor.hasNoiseProfile());
    rig.process (64);
    EXPECT_FALSE (rig.processor.isLearningNoiseProfile());
}

// Clearing stops learning, drops a pending toggle, zeroes the profile, raises the generation and
// makes saving return empty text. After that, processing takes no learn step and the active
// profile stays not ready.
TEST (NoiseSuppression, ClearStopsLearningDropsARequestAndEmptiesTheStore)
{
    SuppressorRig rig (48000.0);
    rig.learnNoise (0.2);
    auto& state = rig.processor.spectralState;

    rig.processor.requestLearnToggle();
    rig.process (4096);
    ASSERT_TRUE (rig.processor.isLearningNoiseProfile());
    const int seen = state.learnSamplesSeen;
    const int generation = state.profileGeneration.load();

    rig.processor.requestLearnToggle(); // would end the pass, but the clear comes first
    rig.processor.clearNoiseProfile();
    EXPECT_FALSE (rig.processor.isLearningNoiseProfile());
    EXPECT_FALSE (rig.processor.hasNoiseProfile());
    EXPECT_EQ (rig.processor.getLearnProgress(), 0.0f);
    EXPECT_EQ (state.profileGeneration.load(), generation + 1);
    for (float value : state.noiseProfile)
        ASSERT_EQ (value, 0.0f);
    EXPECT_TRUE (rig.processor.createNoiseProfileJson().isEmpty());

    rig.process (4096);
    EXPECT_FALSE (rig.processor.isLearningNoiseProfile());
    EXPECT_EQ (state.learnSamplesSeen, seen); // no learn step after the clear
    EXPECT_FALSE (state.activeProfileReady);
    EXPECT_FALSE (rig.processor.hasNoiseProfile());

    // A start request pending at the clear is dropped as well.
    rig.processor.requestLearnToggle();
    rig.processor.clearNoiseProfile();
    rig.process (512);
    EXPECT_FALSE (rig.processor.isLearningNoiseProfile());
}

// prepareToPlay in the middle of a pass keeps the frames already learned. 4096 more samples add
// exactly 8 frames, one per 512 samples in this run.
TEST (NoiseSuppression, PrepareDuringALearnPassKeepsItsFrames)
{
    SuppressorRig rig (48000.0);
    rig.processor.requestLearnToggle();
    rig.process (4096);
    const int frames = rig.processor.spectralState.learnedFrameCount;
    ASSERT_GT (frames, 0);

    rig.processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (rig.processor.isLearningNoiseProfile());
    rig.process (4096);
    EXPECT_EQ (rig.processor.spectralState.learnedFrameCount, frames + 8);
    rig.processor.requestLearnToggle();
    rig.process (64);
    EXPECT_TRUE (rig.processor.hasNoiseProfile());
}
