/*
 * Checks the processor's fixed answers to the host and its setup path. These cover the reported
 * name, the MIDI and program answers, a zero tail even with the tail switch on, and one stereo bus
 * each way. They also cover which bus layouts are accepted, how prepareToPlay clamps the sample
 * rate and sizes the spectral state's channel count, and what a prepare or a host bypass must
 * leave untouched. A small helper builds one-input, one-output layouts, so each accepted or
 * rejected pair reads as one row of cases.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (ProcessorShell, FixedAnswers)
{
    StillmereAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Stillmere");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Asking for program 3 changes nothing, because only one program exists and the current
    // program stays 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (5).isEmpty());
    // No host bypass parameter is reported, even though a parameter with the ID bypass is in the
    // list.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // Turning the tail on at its longest length still reports no tail to the host.
    testing_support::setParameter (processor, "tail", 1.0f);
    testing_support::setParameter (processor, "tailLength", 1000.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

TEST (ProcessorShell, BusesAreStereoInputAndOutput)
{
    StillmereAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereo)
{
    StillmereAudioProcessor processor;
    // Two discrete channels have the stereo channel count but not the stereo layout, so this row
    // shows that the kind of layout decides, not the count alone.
    const auto twoDiscrete = Set::discreteChannels (2);
    const struct
    {
        Set input, output;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), false },
        { twoDiscrete, twoDiscrete, false },
        { Set::createLCR(), Set::createLCR(), false },
    };
    // Only mono to mono and stereo to stereo pass. A mismatch, a disabled bus, the discrete pair
    // and LCR are all rejected.
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
}

TEST (ProcessorShell, SampleRateFloorAndNonFiniteRates)
{
    StillmereAudioProcessor processor;
    // Before any prepare, the processing rate is 48 kHz.
    EXPECT_EQ (processor.getProcessingSampleRate(), 48000.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rates in the table below 8 kHz, as well as negative, NaN and infinite ones, are raised to
    // the 8 kHz floor. Finite rates from 8 kHz up to 384 kHz pass through unchanged. The spectral
    // state receives the same clamped rate.
    const struct
    {
        double requested, expected;
    } cases[] = { { 0.0, 8000.0 }, { -44100.0, 8000.0 }, { nan, 8000.0 }, { inf, 8000.0 }, { -inf, 8000.0 },
                  { 7999.0, 8000.0 }, { 44100.0, 44100.0 }, { 192000.0, 192000.0 }, { 384000.0, 384000.0 } };
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.requested, 512);
        EXPECT_EQ (processor.getProcessingSampleRate(), c.expected) << c.requested;
        EXPECT_EQ (processor.spectralState.analysisSampleRate, c.expected) << c.requested;
    }
}

TEST (ProcessorShell, InfiniteRateStillProcessesFiniteAudio)
{
    StillmereAudioProcessor processor;
    // The infinite rate becomes 8 kHz, and with the strongest settings the output must still be
    // finite over the 4096 samples fed in 512-sample blocks.
    processor.prepareToPlay (std::numeric_limits<double>::infinity(), 512);
    testing_support::setParameter (processor, "decimator", 1.0f);
    testing_support::setParameter (processor, "tight", 1.0f);
    testing_support::setParameter (processor, "tail", 1.0f);
    auto buffer = testing_support::makeNoise (2, 4096, 0.5f, 7);
    testing_support::processInBlocks (processor, buffer, 512);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
}

TEST (ProcessorShell, SuppressorChannelsFollowTheInputBus)
{
    SpectralState withoutInputs;
    // A channel count of 0 is raised to 1 and a count of 6 is capped at 2, so the suppressor keeps
    // one or two channels.
    withoutInputs.prepare (48000.0, 0);
    EXPECT_EQ (withoutInputs.numChannels, 1);
    SpectralState withManyInputs;
    withManyInputs.prepare (48000.0, 6);
    EXPECT_EQ (withManyInputs.numChannels, 2);

    StillmereAudioProcessor processor;
    // The count follows the channel configuration set before prepare: one input gives 1 and two
    // inputs give 2.
    processor.setPlayConfigDetails (1, 1, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.spectralState.numChannels, 1);

    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.spectralState.numChannels, 2);
}

TEST (ProcessorShell, PrepareLeavesDisplayValuesAlone)
{
    StillmereAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = testing_support::makeNoise (2, 512, 0.5f, 3);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // All three flags raised, or a prepare that cleared them would go unseen.
    testing_support::processQuietNoiseThroughEveryGate (processor);
    ASSERT_TRUE (processor.gateAActive.load());
    ASSERT_TRUE (processor.gateBActive.load());
    ASSERT_TRUE (processor.gateCActive.load());
    const float input = processor.inputLevel.load();
    const float output = processor.outputLevel.load();
    ASSERT_GT (input, 0.0f);
    ASSERT_GT (output, 0.0f);

    // Each learn value is set to a distinct number per band, so a prepare that reset any of them,
    // or mixed bands up, would show.
    testing_support::setDistinctLearnValues (processor);

    // Even with a different rate and block size, the meters, gate flags and learn results keep
    // their values. Tail gain and gate B's smoothed level are checked against fixed values.
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.inputLevel.load(), input);
    EXPECT_EQ (processor.outputLevel.load(), output);
    EXPECT_TRUE (processor.gateAActive.load());
    EXPECT_TRUE (processor.gateBActive.load());
    EXPECT_TRUE (processor.gateCActive.load());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (processor.hissLearnFreq[i], 1000.0f * (float) (i + 1)) << i;
        EXPECT_EQ (processor.hissLearnQ[i], 2.5f + (float) i) << i;
        EXPECT_EQ (processor.hissLearnDepth[i], -6.0f * (float) (i + 1)) << i;
        EXPECT_EQ (processor.hissLearnPeak[i], -40.0f - (float) i) << i;
    }
    EXPECT_EQ (processor.hissLearnNoiseDb, -72.5f);
    EXPECT_EQ (processor.hissLearnCount, 2);
    EXPECT_EQ (processor.tail.tailGain, 1.0f);
    EXPECT_EQ (processor.gateB.gateBSmoothedDb, -120.0f);
}

TEST (ProcessorShell, HostBypassTouchesNothing)
{
    StillmereAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto loud = testing_support::makeNoise (2, 512, 0.8f, 11);
    juce::MidiBuffer midi;
    processor.processBlock (loud, midi);
    const float input = processor.inputLevel.load();
    const float output = processor.outputLevel.load();
    const float gateBState = processor.gateB.gateBRmsEnvelope;

    // A learn request made before the bypassed block must still be pending after it.
    processor.requestLearnToggle();
    auto block = testing_support::makeNoise (2, 512, 0.1f, 12);
    const auto original = block;
    // Bypassed processing must leave the block bit-identical, and leave the meters and gate B's
    // envelope where the loud block put them.
    processor.processBlockBypassed (block, midi);
    EXPECT_TRUE (testing_support::buffersIdentical (block, original));
    EXPECT_EQ (processor.inputLevel.load(), input);
    EXPECT_EQ (processor.outputLevel.load(), output);
    EXPECT_EQ (processor.gateB.gateBRmsEnvelope, gateBState);
    EXPECT_TRUE (processor.spectralState.learnToggleRequested.load());
}
