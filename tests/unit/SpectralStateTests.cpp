#include "TestHelpers.h"
#include "processor/SpectralState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using testing_support::makeGaussianNoise;

std::unique_ptr<SpectralState> makePreparedState (double rate = 48000.0, int channels = 2)
{
    auto state = std::make_unique<SpectralState>();
    state->prepare (rate, channels);
    return state;
}

void giveProfile (SpectralState& state, float power)
{
    std::vector<float> profile ((size_t) numProfileBins, power);
    state.publishStoredProfile (profile.data(), true, 1.0f);
    state.adoptStoredProfile();
}

// Runs the suppressor the way the processor's block does: toggle, adoption, then the hops.
void processBlock (SpectralState& state, juce::AudioBuffer<float>& block, float hiss)
{
    state.handleLearnToggle();
    state.adoptStoredProfile();
    state.process (block, hiss);
}

void processInBlocks (SpectralState& state, juce::AudioBuffer<float>& signal, int blockSize, float hiss)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                        std::min (blockSize, signal.getNumSamples() - start));
        processBlock (state, block, hiss);
    }
}

float amountCoefficient (int hopLength, double rate)
{
    return 1.0f - std::exp (-(float) hopLength / ((float) rate * 0.025f));
}
} // namespace

TEST (SpectralState, RateDependentSizes)
{
    const struct
    {
        double rate;
        int ringLength, lowBinLimit, fullProgressSamples;
    } cases[] = {
        { 48000.0, 432, 4, 43200 },   { 44100.0, 397, 4, 39690 },    { 96000.0, 864, 2, 86400 },
        { 192000.0, 1728, 1, 172800 }, { 384000.0, 2048, 1, 345600 }, { 8000.0, 128, 20, 7200 },
        { 22050.0, 198, 7, 19845 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (shortTermEnergyRingLength (c.rate), c.ringLength) << c.rate;
        EXPECT_EQ (lowFrequencyBinLimit (c.rate), c.lowBinLimit) << c.rate;
        EXPECT_EQ (learnSamplesForFullProgress (c.rate), c.fullProgressSamples) << c.rate;

        auto state = makePreparedState (c.rate);
        EXPECT_EQ (state->energyRingLength, c.ringLength) << c.rate;
        EXPECT_EQ (state->analysisSampleRate, c.rate);
    }
    // A learn pass never shows full progress before its first frame.
    EXPECT_EQ (learnSamplesForFullProgress (1000.0), 1024);
}

TEST (SpectralState, ChannelCountIsClampedToOneOrTwo)
{
    for (const auto& [requested, expected] : { std::pair { 0, 1 }, { 1, 1 }, { 2, 2 }, { 6, 2 } })
        EXPECT_EQ (makePreparedState (48000.0, requested)->numChannels, expected) << requested;
}

TEST (SpectralState, WindowAndTaperAreFilledBeforeTheFirstPrepare)
{
    auto state = std::make_unique<SpectralState>();
    EXPECT_EQ (state->analysisWindow[0], 0.0f);
    EXPECT_EQ (state->analysisWindow[1023], 0.0f);
    EXPECT_NEAR (state->analysisWindow[511], 1.0f, 1.0e-5f);
    EXPECT_NEAR (state->analysisWindow[100], state->analysisWindow[923], 1.0e-6f);
    EXPECT_NEAR (state->firTaper[0], 0.99996f, 1.0e-5f);
    EXPECT_EQ (state->firTaper[127], 0.0f);
    for (int i = 1; i < SpectralState::firLength; ++i)
        EXPECT_LT (state->firTaper[i], state->firTaper[i - 1]) << i;

    std::vector<float> window (std::begin (state->analysisWindow), std::end (state->analysisWindow));
    std::vector<float> taper (std::begin (state->firTaper), std::end (state->firTaper));
    state->prepare (96000.0, 1);
    EXPECT_TRUE (std::equal (window.begin(), window.end(), state->analysisWindow));
    EXPECT_TRUE (std::equal (taper.begin(), taper.end(), state->firTaper));
}

TEST (SpectralState, OverSubtractionTable)
{
    const struct
    {
        float amount, alpha, floorDb;
    } cases[] = {
        { -0.5f, 0.0f, 0.0f },         { 0.0f, 0.0f, 0.0f },        { 0.16666667f, 0.5f, -6.0f },
        { 0.33333334f, 1.0f, -12.0f }, { 0.5f, 1.25f, -16.0f },     { 0.6666667f, 1.5f, -20.0f },
        { 0.8333333f, 2.0f, -25.0f },  { 1.0f, 2.5f, -30.0f },
    };
    for (const auto& c : cases)
    {
        const auto result = overSubtractionFor (c.amount);
        EXPECT_NEAR (result.alpha, c.alpha, 1.0e-6f) << c.amount;
        EXPECT_NEAR (result.floorDb, c.floorDb, 1.0e-5f) << c.amount;
    }
    // The top range divides by 0.3333333 so that full amount lands exactly on its end values.
    EXPECT_EQ (overSubtractionFor (1.0f).alpha, 2.5f);
    EXPECT_EQ (overSubtractionFor (1.0f).floorDb, -30.0f);
}

TEST (SpectralState, LearnPassProgressAndFrameScheduleAt48k)
{
    auto state = makePreparedState();
    state->learnToggleRequested = true;
    state->handleLearnToggle();
    ASSERT_TRUE (state->learningNoiseProfile.load());

    auto signal = makeGaussianNoise (2, 64 * 700, 0.1f, 1);
    for (int hop = 1; hop <= 700; ++hop)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, (hop - 1) * 64, 64);
        state->process (block, 0.0f);

        const int seen = hop * 64;
        ASSERT_EQ (state->learnSamplesSeen, seen);
        ASSERT_EQ (state->learnProgress.load(), std::min ((float) seen / 43200.0f, 1.0f)) << hop;
        // First frame in the hop that reaches 1024 samples, then one every 512.
        const int expectedFrames = seen < 1024 ? 0 : 1 + (seen - 1024) / 512;
        ASSERT_EQ (state->learnedFrameCount, expectedFrames) << hop;
    }
    EXPECT_EQ (state->learnProgress.load(), 1.0f);
    EXPECT_TRUE (state->learningNoiseProfile.load()); // the pass runs until the next toggle
}

TEST (SpectralState, FirstLearnFrameWaitsForTheHopThatReaches1024Samples)
{
    // Uneven hops: 1000 samples are seen after the 1000-sample block, the frame comes with the next hop.
    auto state = makePreparedState();
    state->learnToggleRequested = true;
    auto signal = makeGaussianNoise (2, 1000 + 100 + 600, 0.1f, 2);
    juce::AudioBuffer<float> first (signal.getArrayOfWritePointers(), 2, 0, 1000);
    processBlock (*state, first, 0.0f);
    EXPECT_EQ (state->learnedFrameCount, 0);
    EXPECT_FALSE (state->firstLearnFrameTaken);

    juce::AudioBuffer<float> second (signal.getArrayOfWritePointers(), 2, 1000, 100);
    processBlock (*state, second, 0.0f);
    EXPECT_EQ (state->learnedFrameCount, 1);
    EXPECT_EQ (state->learnHopCounter, 36); // the 64-sample hop after the frame

    juce::AudioBuffer<float> third (signal.getArrayOfWritePointers(), 2, 1100, 600);
    processBlock (*state, third, 0.0f);
    EXPECT_EQ (state->learnedFrameCount, 2);
    EXPECT_EQ (state->learnHopCounter, 636 - 512);
}

TEST (SpectralState, BlockOf65SamplesRunsTwoHops)
{
    auto state = makePreparedState();
    state->learnToggleRequested = true;
    auto signal = makeGaussianNoise (2, 65, 0.1f, 3);
    const float lastMono = (signal.getSample (0, 64) + signal.getSample (1, 64)) / 2.0f;
    processBlock (*state, signal, 1.0f);

    EXPECT_EQ (state->learnSamplesSeen, 65);
    EXPECT_EQ (state->learnProgress.load(), 65.0f / 43200.0f);
    EXPECT_EQ (state->analysisBuffer[1023], lastMono);
    EXPECT_EQ (state->energyRingFill, 65);

    float expectedAmount = 0.0f;
    expectedAmount += (1.0f - expectedAmount) * amountCoefficient (64, 48000.0);
    expectedAmount += (1.0f - expectedAmount) * amountCoefficient (1, 48000.0);
    EXPECT_EQ (state->smoothedAmount, expectedAmount);
}

TEST (SpectralState, AmountSnapsOnceWithinOneHundredThousandth)
{
    auto state = makePreparedState();
    juce::AudioBuffer<float> silence (2, 64);
    int hops = 0;
    while (state->smoothedAmount != 0.5f && hops < 1000)
    {
        silence.clear();
        state->process (silence, 0.5f);
        ++hops;
    }
    EXPECT_EQ (state->smoothedAmount, 0.5f);
    // 0.5 * e^(-t / 25 ms) falls below 1e-5 after about 270 ms: 203 hops of 64 samples.
    EXPECT_GE (hops, 195);
    EXPECT_LE (hops, 210);

    state->process (silence, 7.0f);
    EXPECT_EQ (state->smoothedAmount, 0.5f + 0.5f * amountCoefficient (64, 48000.0)); // the amount is clamped to 1
}

TEST (SpectralState, ShortTermEnergyIsTheMeanSquareOfTheLastNineMilliseconds)
{
    auto state = makePreparedState();
    juce::AudioBuffer<float> block (1, 64);
    for (int hop = 0; hop < 10; ++hop)
    {
        block.clear();
        for (int i = 0; i < 64; ++i)
            block.setSample (0, i, hop < 5 ? 0.5f : 0.25f);
        state->process (block, 0.0f);
    }
    // A one-channel buffer mixes to channel 0 itself. Of 640 samples the ring holds the last
    // 432: 112 of 0.5 and 320 of 0.25.
    EXPECT_EQ (state->energyRingFill, 432);
    EXPECT_EQ (state->energyRingPosition, 640 - 432);
    EXPECT_DOUBLE_EQ (state->energyRingSum, 112 * 0.25 + 320 * 0.0625);
}

TEST (SpectralState, PrepareKeepsTheLearnPassAndRestartsTheAnalysis)
{
    auto state = makePreparedState();
    giveProfile (*state, 0.5f);
    state->learnToggleRequested = true;
    auto signal = makeGaussianNoise (2, 4096, 0.1f, 4);
    processInBlocks (*state, signal, 512, 1.0f);
    ASSERT_EQ (state->learnedFrameCount, 7);
    const double accumulated = state->noiseAccumulator[100];

    state->prepare (44100.0, 2);
    EXPECT_TRUE (state->learningNoiseProfile.load());
    EXPECT_EQ (state->learnedFrameCount, 7);
    EXPECT_EQ (state->learnSamplesSeen, 4096);
    EXPECT_EQ (state->noiseAccumulator[100], accumulated);
    EXPECT_TRUE (state->activeProfileReady);
    EXPECT_EQ (state->activeNoiseProfile[7], 0.5f);
    EXPECT_EQ (state->activeProfileGeneration, state->profileGeneration.load());
    for (float sample : state->analysisBuffer)
        ASSERT_EQ (sample, 0.0f);
    EXPECT_EQ (state->smoothedAmount, 0.0f);
    EXPECT_EQ (state->energyRingFill, 0);
    EXPECT_FALSE (state->slowEnergyInitialised);
    EXPECT_EQ (state->smoothedGains[3], 1.0f);
    EXPECT_EQ (state->firTaps[0], 1.0f);
}

TEST (SpectralState, FinishedPassPublishesTheMeanOnceAndIsNotCopiedBack)
{
    auto state = makePreparedState();
    state->learnToggleRequested = true;
    auto signal = makeGaussianNoise (2, 2048, 0.1f, 5);
    processInBlocks (*state, signal, 256, 0.0f);
    ASSERT_EQ (state->learnedFrameCount, 3);
    const double expectedBin = state->noiseAccumulator[40] / 3.0;
    const int generation = state->profileGeneration.load();

    state->learnToggleRequested = true;
    state->handleLearnToggle();
    EXPECT_FALSE (state->learningNoiseProfile.load());
    EXPECT_TRUE (state->noiseProfileReady.load());
    EXPECT_TRUE (state->activeProfileReady);
    EXPECT_EQ (state->learnProgress.load(), 1.0f);
    EXPECT_EQ (state->profileGeneration.load(), generation + 1);
    EXPECT_EQ (state->activeProfileGeneration, generation + 1);
    EXPECT_EQ (state->noiseProfile[40], (float) expectedBin);
    EXPECT_TRUE (std::equal (std::begin (state->noiseProfile), std::end (state->noiseProfile), state->activeNoiseProfile));

    // With the generation recorded, adoption has nothing to copy: a changed stored entry stays unseen.
    state->noiseProfile[40] = 123.0f;
    state->adoptStoredProfile();
    EXPECT_EQ (state->activeNoiseProfile[40], (float) expectedBin);
}

TEST (SpectralState, LearnedValuesBelowZeroOrNotANumberAreStoredAsZero)
{
    auto state = makePreparedState();
    state->learnToggleRequested = true;
    state->handleLearnToggle();
    state->learnedFrameCount = 2;
    state->noiseAccumulator[0] = -4.0;
    state->noiseAccumulator[1] = std::nan ("");
    state->noiseAccumulator[2] = 3.0;
    state->learnToggleRequested = true;
    state->handleLearnToggle();
    EXPECT_EQ (state->noiseProfile[0], 0.0f);
    EXPECT_EQ (state->noiseProfile[1], 0.0f);
    EXPECT_EQ (state->noiseProfile[2], 1.5f);
    EXPECT_EQ (state->activeNoiseProfile[1], 0.0f);
}

TEST (SpectralState, LearnCounterSaturatesInsteadOfOverflowing)
{
    auto state = makePreparedState();
    state->learnToggleRequested = true;
    state->handleLearnToggle();
    state->firstLearnFrameTaken = true;
    state->learnSamplesSeen = std::numeric_limits<int>::max() - 10;
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    state->process (block, 0.0f);
    EXPECT_EQ (state->learnSamplesSeen, std::numeric_limits<int>::max());
    EXPECT_EQ (state->learnProgress.load(), 1.0f);
}

TEST (SpectralState, TransientGuardLetsASuddenLoudOnsetThrough)
{
    const struct
    {
        const char* name;
        float onsetGain;
        float profilePower;
        bool transient;
    } cases[] = {
        // The steady signal's frames carry about 0.038 per bin.
        { "jump of 20 dB in a frame 25 dB above the profile", 10.0f, 1.0e-4f, true },
        { "jump of 6 dB only", 2.0f, 1.0e-4f, false },
        { "jump of 20 dB in a frame below the profile", 10.0f, 0.1f, false },
    };

    for (const auto& c : cases)
    {
        auto state = makePreparedState();
        giveProfile (*state, c.profilePower);
        auto steady = makeGaussianNoise (2, 48000, 0.01f, 6);
        processInBlocks (*state, steady, 64, 1.0f);
        ASSERT_TRUE (state->slowEnergyInitialised);

        std::vector<float> before (std::begin (state->smoothedGains), std::end (state->smoothedGains));
        const float slowBefore = state->slowEnergy;
        auto onset = makeGaussianNoise (2, 64, 0.01f * c.onsetGain, 7);
        state->process (onset, 1.0f);

        int risenToOne = 0;
        for (int k = 0; k < numProfileBins; ++k)
            if (state->smoothedGains[k] == before[(size_t) k] + 0.25f * (1.0f - before[(size_t) k]))
                ++risenToOne;
        if (c.transient)
            EXPECT_EQ (risenToOne, numProfileBins) << c.name;
        else
            EXPECT_LT (risenToOne, numProfileBins / 2) << c.name;

        // The slow energy moves on every hop, transient or not.
        EXPECT_NE (state->slowEnergy, slowBefore) << c.name;
    }
}

TEST (SpectralState, GainChainOfOneActiveHop)
{
    // Recomputes one hop's targets from the stored raw gains: neighbour mean, floor, the
    // 1 ceiling, and the slower fall of the bins up to 150 Hz.
    for (const double rate : { 48000.0, 8000.0 })
    {
        auto state = makePreparedState (rate);
        auto signal = makeGaussianNoise (2, 8192, 0.01f, 8);
        processInBlocks (*state, signal, 64, 1.0f); // inactive: no profile
        ASSERT_EQ (state->smoothedGains[0], 1.0f);

        // Frames of this noise carry about 0.01^2 times the window's energy (383.6) per bin.
        std::vector<float> profile ((size_t) numProfileBins);
        for (int k = 0; k < numProfileBins; ++k)
            profile[(size_t) k] = 0.0384f * (k % 3 == 0 ? 0.1f : 0.3f);
        state->publishStoredProfile (profile.data(), true, 1.0f);
        state->adoptStoredProfile();
        state->smoothedAmount = 1.0f;

        auto hop = makeGaussianNoise (2, 64, 0.01f, 9);
        state->process (hop, 1.0f);

        const float floorGain = std::pow (10.0f, -30.0f / 20.0f);
        const int lowBins = lowFrequencyBinLimit (rate);
        int slowBins = 0;
        int flooredBins = 0;
        for (int k = 0; k < numProfileBins; ++k)
        {
            const float power = std::max (state->framePower[k], 1.0e-30f);
            ASSERT_EQ (state->rawGains[k], std::sqrt (std::max (power - 2.5f * state->activeNoiseProfile[k], 0.0f) / power)) << k;
            const float* raw = state->rawGains;
            const float mean = (raw[std::max (k - 1, 0)] + raw[k] + raw[std::min (k + 1, 512)]) / 3.0f;
            const float target = floorGain > mean ? floorGain : std::min (mean, 1.0f);
            const float coefficient = (k <= lowBins && target < 1.0f) ? 0.08f : 0.25f;
            ASSERT_EQ (state->smoothedGains[k], 1.0f + coefficient * (target - 1.0f)) << rate << " bin " << k;
            if (coefficient == 0.08f)
                ++slowBins;
            if (target == floorGain)
                ++flooredBins;
        }
        EXPECT_GT (slowBins, 0);
        EXPECT_GT (flooredBins, 0);
    }
}

TEST (SpectralState, MonoMixOfTwoEqualChannelsEqualsTheSingleChannel)
{
    auto mono = makePreparedState (48000.0, 1);
    auto stereo = makePreparedState (48000.0, 2);
    mono->learnToggleRequested = true;
    stereo->learnToggleRequested = true;

    auto single = makeGaussianNoise (1, 3000, 0.1f, 10);
    juce::AudioBuffer<float> doubled (2, 3000);
    doubled.copyFrom (0, 0, single, 0, 0, 3000);
    doubled.copyFrom (1, 0, single, 0, 0, 3000);
    processInBlocks (*mono, single, 300, 0.0f);
    processInBlocks (*stereo, doubled, 300, 0.0f);

    ASSERT_EQ (mono->learnedFrameCount, 4);
    EXPECT_TRUE (std::equal (std::begin (mono->noiseAccumulator), std::end (mono->noiseAccumulator), stereo->noiseAccumulator));
    EXPECT_EQ (mono->energyRingSum, stereo->energyRingSum);
}
