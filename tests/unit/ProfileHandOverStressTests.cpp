/*
 * Stress-tests how the noise profile is handed between threads. A second thread feeds the
 * processor blocks of changing length, and it flags any output sample that is not finite.
 * Meanwhile the test thread cycles through six actions per round: loading one of two uniform
 * profiles, toggling learning, clearing, and saving then re-reading the saved document. Atomics
 * stop the audio thread and count its blocks. After the join, one more block must leave the
 * processor's active profile, generation and readiness equal to the stored ones.
 */
#include "TestHelpers.h"
#include "processor/NoiseProfileJson.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
// Builds a document in which every bin holds the same power, at 48 kHz; the two powers used below
// make each load differ from the one before.
juce::String uniformProfileDocument (float power)
{
    float profile[numProfileBins];
    std::fill (std::begin (profile), std::end (profile), power);
    return NoiseProfileJson::write (profile, 48000.0);
}
} // namespace

// The audio thread processes without pause while the message thread loads, saves, clears
// and toggles learning. Run under ThreadSanitizer this also checks that every shared field
// is accessed atomically.
TEST (ProfileHandOverStress, AudioThreadKeepsRunningWhileTheMessageThreadChangesTheProfile)
{
    StillmereAudioProcessor processor;
    testing_support::prepareProcessor (processor, 2, 48000.0);
    testing_support::setAllStagesAtRest (processor);
    testing_support::setParameter (processor, "hiss", 1.0f);

    const juce::String documents[] = { uniformProfileDocument (0.01f), uniformProfileDocument (0.02f) };
    std::atomic<bool> stop { false };
    std::atomic<int> blocksProcessed { 0 };
    std::atomic<bool> outputFinite { true };

    // Captures everything by reference; the stack objects stay alive because the thread is joined
    // before the test returns.
    std::thread audioThread ([&] {
        auto signal = testing_support::makeNoise (2, 48000, 0.05f, 1);
        juce::MidiBuffer midi;
        int start = 0;
        for (int block = 0; ! stop.load(); ++block)
        {
            // Lengths step by 37 modulo 480 over 32..511 samples, so blocks meet the hop grid at
            // many offsets: block 0 is 32, block 1 is 69, and block 13 is 32 + 481 % 480 = 33.
            const int length = 32 + (block * 37) % 480;
            // Wraps to the start of the noise when the next block would run past its end.
            if (start + length > signal.getNumSamples())
                start = 0;
            juce::AudioBuffer<float> copy (2, length);
            copy.copyFrom (0, 0, signal, 0, start, length);
            copy.copyFrom (1, 0, signal, 1, start, length);
            processor.processBlock (copy, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    if (! std::isfinite (copy.getSample (channel, i)))
                        outputFinite = false;
            // Reading continues where the last block stopped, so the input stays continuous except
            // at the wrap.
            start += length;
            blocksProcessed.fetch_add (1);
        }
    });

    int savedDocuments = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Keeps going for at least 3000 rounds and until the audio thread has finished 500 blocks,
    // whichever comes later, but stops at the ten-second deadline.
    for (int round = 0; round < 3000 || blocksProcessed.load() < 500; ++round)
    {
        if (std::chrono::steady_clock::now() > deadline)
            break;

        juce::String message;
        // Rounds at 0 mod 6 are even and load documents[0], and rounds at 3 mod 6 are odd and load
        // documents[1], so loads alternate between the two powers.
        switch (round % 6)
        {
            case 0:
            case 3:
                EXPECT_TRUE (processor.loadNoiseProfileFromJson (documents[round % 2], message)) << message;
                break;
            case 1:
                processor.requestLearnToggle();
                break;
            case 2:
                processor.clearNoiseProfile();
                break;
            case 4:
                // Two toggles in one round: the second arrives before the audio thread may have
                // taken the first.
                processor.requestLearnToggle();
                processor.requestLearnToggle();
                break;
            default:
                // An empty result is skipped; only non-empty documents are parsed and counted.
                if (const auto saved = processor.createNoiseProfileJson(); saved.isNotEmpty())
                {
                    // A saved document is always consistent with itself.
                    float power[numProfileBins];
                    double rate = 0.0;
                    EXPECT_TRUE (NoiseProfileJson::read (saved, power, rate, message)) << message;
                    ++savedDocuments;
                }
                break;
        }
        // Progress must stay between 0 and 1 under any interleaving of the two threads.
        EXPECT_GE (processor.getLearnProgress(), 0.0f);
        EXPECT_LE (processor.getLearnProgress(), 1.0f);
        std::this_thread::yield();
    }

    // The audio thread checks this flag once per block, so join returns after at most one more
    // block.
    stop = true;
    audioThread.join();
    EXPECT_TRUE (outputFinite.load());
    EXPECT_GT (blocksProcessed.load(), 0);
    EXPECT_GT (savedDocuments, 0);

    // Once the writers are quiet, one block brings the audio thread's copy up to date.
    auto block = testing_support::makeNoise (2, 64, 0.05f, 2);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    auto& state = processor.spectralState;
    EXPECT_EQ (state.activeProfileGeneration, state.profileGeneration.load());
    EXPECT_EQ (state.activeProfileReady, state.noiseProfileReady.load());
    EXPECT_TRUE (std::equal (std::begin (state.noiseProfile), std::end (state.noiseProfile), state.activeNoiseProfile));
}
