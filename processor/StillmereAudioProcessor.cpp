/*
 * Runs the plug-in's audio path block by block. Each block cleans its input and updates the input
 * meter, lets the spectral stage and gate A work on the whole buffer, then walks the samples once.
 * In that pass gate C's detector and gate B's detector form a combined gain, which the tail
 * smoother shapes before it scales each channel. Only the first two channels are processed, and
 * stage activity flags and peak meters are published through atomics for the editor. prepareToPlay
 * sets the rate that every stage and the tail's per-block preparation use, and the bypass
 * parameter skips the stages while the meters still follow the input.
 */
#include "StillmereAudioProcessor.h"

#include "ParameterIds.h"
#include "../editor/StillmereAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Per-block meter fall: a meter at 1.0 over silent blocks reads 0.9, then 0.81, unless a new peak
// is higher.
constexpr float meterDecay = 0.9f;
// A gate counts as active for display when its gain dips below -0.25 dB in any sample of the
// block.
constexpr float gateActivityThresholdDb = -0.25f;
// A linear gain, compared with gate A's smoothed gain once the block is done.
constexpr float gateAActivityGain = 0.98f;

bool isSwitchOn (float rawValue) noexcept
{
    return rawValue >= 0.5f; // false for NaN
}

// A misbehaving host can send NaN or infinity; the stage states must never see it.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Far beyond any real signal (+200 dBFS), yet small enough that no square, spectrum or
// envelope of the stages can overflow.
constexpr float largestInputMagnitude = 1.0e10f;

// What the stages and the meters take of one input sample. An upstream NaN, infinity or
// absurd value would otherwise lock the stages' filters, envelopes and spectra, or a meter's
// decaying peak, at infinity or NaN for good.
float cleanedInputSample (float sample) noexcept
{
    // Infinity becomes 0, the same as NaN, not the clamp limit.
    if (! std::isfinite (sample))
        return 0.0f;
    return std::clamp (sample, -largestInputMagnitude, largestInputMagnitude);
}

void sanitiseInput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // Cleans in place, so every later stage and the output meter see the cleaned samples.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = cleanedInputSample (samples[i]);
    }
}

// The bypassed audio must stay untouched, so only its reading is cleaned.
float cleanedPeakOfChannels (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (cleanedInputSample (samples[i])));
    }
    return peak;
}

float peakOfChannels (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    // getMagnitude gives the largest absolute sample of the range; with no channels or no samples
    // the peak stays 0.
    for (int channel = 0; channel < numChannels; ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, numSamples));
    return peak;
}
} // namespace

// The tree type "PARAMETERS" must match StateBlock::treeType, or every saved block would be
// refused on restore. The raw parameter pointers follow the field order of RawParameters, which
// the brace initialisation fills in order.
StillmereAudioProcessor::StillmereAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
      rawParameters { parameters.getRawParameterValue (ParameterIds::gate),
                      parameters.getRawParameterValue (ParameterIds::hiss),
                      parameters.getRawParameterValue (ParameterIds::tight),
                      parameters.getRawParameterValue (ParameterIds::decimator),
                      parameters.getRawParameterValue (ParameterIds::tail),
                      parameters.getRawParameterValue (ParameterIds::tailLength),
                      parameters.getRawParameterValue (ParameterIds::bypass) }
{
    // The stages construct themselves prepared for 48 kHz, the rate until the first prepareToPlay.
}

void StillmereAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // An infinite rate would turn every coefficient into NaN, so it is refused like NaN.
    const double rate = std::isfinite (sampleRate) ? std::max (sampleRate, 8000.0) : 8000.0;
    // A rate of 0 or below becomes 8000 as well, so 44100 passes and 0 gives 8000.
    processingSampleRate.store (rate);
    // The spectral stage is sized by the input channel count; processBlock uses the smaller of
    // that and the buffer's channels.
    spectralState.prepare (rate, getTotalNumInputChannels());
    gateB.prepare (rate);
    gateC.prepare (rate);
    gateA.prepare (rate);
    tail.reset();
}

bool StillmereAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    // Only mono to mono and stereo to stereo pass; any mismatch or other set is refused.
    if (input != output)
        return false;
    if (input == juce::AudioChannelSet::mono())
        return true;
    return input == juce::AudioChannelSet::stereo();
}

void StillmereAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numBufferChannels = buffer.getNumChannels();
    // At most two channels are processed, matching the two-slot frame below; further channels are
    // left as they are.
    const int numIoChannels = std::min (numBufferChannels, 2);

    // Output channels with no matching input would otherwise pass on whatever the buffer held.
    for (int channel = getTotalNumInputChannels(); channel < std::min (getTotalNumOutputChannels(), numBufferChannels); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (isSwitchOn (rawParameters.bypass->load (std::memory_order_relaxed)))
    {
        // In bypass the meters take the block's peak directly, without the decay, and every
        // activity flag is cleared.
        const float peak = cleanedPeakOfChannels (buffer, numIoChannels, numSamples);
        inputLevel.store (peak, std::memory_order_relaxed);
        outputLevel.store (peak, std::memory_order_relaxed);
        gateBActive.store (false, std::memory_order_relaxed);
        gateCActive.store (false, std::memory_order_relaxed);
        gateAActive.store (false, std::memory_order_relaxed);
        return;
    }

    // A non-finite amount reads as 0; the tail length is further held to 0..1000 ms.
    const float gateAmount = finiteOr (rawParameters.gate->load (std::memory_order_relaxed), 0.0f);
    const float hissAmount = finiteOr (rawParameters.hiss->load (std::memory_order_relaxed), 0.0f);
    const float tightAmount = finiteOr (rawParameters.tight->load (std::memory_order_relaxed), 0.0f);
    const float decimatorAmount = finiteOr (rawParameters.decimator->load (std::memory_order_relaxed), 0.0f);
    const bool tailOn = isSwitchOn (rawParameters.tail->load (std::memory_order_relaxed));
    const float tailLengthMs = std::clamp (finiteOr (rawParameters.tailLength->load (std::memory_order_relaxed), 0.0f), 0.0f, 1000.0f);

    sanitiseInput (buffer, numIoChannels, numSamples);

    const float peakIn = peakOfChannels (buffer, numIoChannels, numSamples);
    inputLevel.store (std::max (meterDecay * inputLevel.load (std::memory_order_relaxed), peakIn), std::memory_order_relaxed);

    spectralState.handleLearnToggle();
    // Both run before the spectral stage processes, so whatever they change applies from this
    // block on.
    spectralState.adoptStoredProfile();

    // Skipped when the spectral stage or the buffer has no channels, or when the block is empty.
    if (std::min (numBufferChannels, spectralState.numChannels) > 0 && numSamples > 0)
        spectralState.process (buffer, hissAmount);

    if (numIoChannels > 0 && numSamples > 0)
        gateA.processGateA (buffer, decimatorAmount);

    const double rate = processingSampleRate.load (std::memory_order_relaxed);
    tail.prepareBlock (rate, tailLengthMs);

    // An amount at or below minActiveAmount leaves gate B's gain at unity and its flag off, yet
    // both detectors still run every sample.
    const bool gateBOn = gateAmount > minActiveAmount;
    const bool gateCOn = tightAmount > minActiveAmount;
    // Gate A ran over the whole block, so its gain after the last sample decides the flag.
    const bool gateAFlag = numSamples > 0 && gateA.gateASmoothedGain < gateAActivityGain;
    bool gateBFlag = false;
    bool gateCFlag = false;

    float* const* channels = buffer.getArrayOfWritePointers();
    // At least 1, so a block with no channels divides 0 by 1 instead of by 0.
    const float channelDivisor = static_cast<float> (std::max (numIoChannels, 1));

    for (int i = 0; i < numSamples; ++i)
    {
        float frame[2] = { 0.0f, 0.0f };
        float framePeak = 0.0f;
        for (int channel = 0; channel < numIoChannels; ++channel)
        {
            frame[channel] = channels[channel][i];
            framePeak = std::max (framePeak, std::abs (frame[channel]));
        }

        gateC.processGateCDetector (framePeak, tightAmount);
        // Gate C yields two dB values. A scales gate B's detector input, and B is applied as its
        // difference from A, so the product below carries both.
        const float gainA = dbToGain (gateC.gateCGainADb);
        const float gainBRelative = dbToGain (gateC.gateCGainBDb - gateC.gateCGainADb);

        float detectorPeak = 0.0f;
        float detectorSumOfSquares = 0.0f;
        for (int channel = 0; channel < numIoChannels; ++channel)
        {
            const float scaled = gainA * frame[channel];
            detectorPeak = std::max (detectorPeak, std::abs (scaled));
            detectorSumOfSquares += scaled * scaled;
        }
        // RMS over the processed channels: a stereo frame of 0.3 and 0.4 at unity gain gives peak
        // 0.4 and RMS sqrt(0.125), about 0.354.
        const float detectorRms = std::sqrt (detectorSumOfSquares / channelDivisor);

        // Gate B runs on every sample even when off, so its state keeps following the signal; only
        // its gain is withheld.
        const float gateBDb = gateB.processGateB (detectorRms, detectorPeak, gateAmount);
        const float gateBGain = gateBOn ? dbToGain (gateBDb) : 1.0f;

        // One sample in which either of gate C's components dips below the threshold marks the
        // whole block.
        if (gateCOn && (gateC.gateCGainADb < gateActivityThresholdDb || gateC.gateCGainBDb - gateC.gateCGainADb < gateActivityThresholdDb))
            gateCFlag = true;
        if (gateBOn && gateBDb < gateActivityThresholdDb)
            gateBFlag = true;

        // The combined gain is smoothed once for all channels, so they keep their balance.
        const float total = (gateBGain * gainA) * gainBRelative;
        const float smoothedGain = tail.process (total, tailOn);

        for (int channel = 0; channel < numIoChannels; ++channel)
            channels[channel][i] = frame[channel] * smoothedGain;
    }

    gateCActive.store (gateCFlag, std::memory_order_relaxed);
    gateBActive.store (gateBFlag, std::memory_order_relaxed);
    gateAActive.store (gateAFlag, std::memory_order_relaxed);

    // The output meter reads after the gains, with the same decay as the input meter.
    const float peakOut = peakOfChannels (buffer, numIoChannels, numSamples);
    outputLevel.store (std::max (meterDecay * outputLevel.load (std::memory_order_relaxed), peakOut), std::memory_order_relaxed);
}

juce::AudioProcessorEditor* StillmereAudioProcessor::createEditor()
{
    // The caller takes ownership of the new editor.
    return new StillmereAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework's plug-in entry point; each call makes a new processor owned by the caller.
    return new StillmereAudioProcessor();
}
