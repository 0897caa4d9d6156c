/*
 * Implements the spectral noise suppressor's per-block work. process cuts each block into hops of
 * at most 64 samples; each hop is downmixed to mono, feeds a 9 ms energy ring and a 1024-sample
 * analysis buffer, and, while learning or suppressing, yields one power spectrum. Learning
 * averages these spectra into a profile that handleLearnToggle publishes; suppression turns
 * spectrum and profile into smoothed per-bin gains, which the minimum-phase filter functions turn
 * into taps and apply to each channel. The stored profile, the generation counter and the atomic
 * flags carry data between the message thread and this code.
 */
#include "SpectralState.h"

#include "GainMath.h"
#include "MinimumPhaseFilter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr int firstLearnFrameSamples = profileFftSize;
// After the first frame, one frame is averaged every 512 samples, half the FFT length, which at
// 64-sample hops is every eighth hop.
constexpr int learnFrameInterval = 512;
constexpr double learnDurationSeconds = 0.9;
constexpr float amountSmoothingSeconds = 0.025f;
constexpr float amountSnapDistance = 0.00001f;
constexpr float shortTermEnergySeconds = 0.009f;
constexpr int minEnergyRingLength = 128;
constexpr float powerFloor = 1.0e-30f;
constexpr double noiseSumFloor = 1.0e-30;
constexpr float energyFloor = 1.0e-20f;
constexpr float energyJumpDb = 9.0f;
constexpr float profileExcessDb = 12.0f;
constexpr float slowEnergyKeep = 0.7f;
constexpr float slowEnergyTake = 0.3f;
constexpr float gainSmoothing = 0.25f;
constexpr float lowBinFallSmoothing = 0.08f;
constexpr double lowBinFrequencyTimesFftSize = 150.0 * profileFftSize;

// The stored profile stays a plain float array, shared between threads without a lock.
// C++17 has no portable atomic access to a plain object, so these make each access to one
// entry atomic: relaxed builtins on GCC and Clang; elsewhere (MSVC) an aligned float is
// moved by a single instruction, and volatile keeps the access from being split or merged.
void storeRelaxed (float& target, float value) noexcept
{
   #if defined(__GNUC__) || defined(__clang__)
    __atomic_store (&target, &value, __ATOMIC_RELAXED);
   #else
    *static_cast<volatile float*> (&target) = value;
   #endif
}

float loadRelaxed (const float& source) noexcept
{
   #if defined(__GNUC__) || defined(__clang__)
    float value;
    __atomic_load (&source, &value, __ATOMIC_RELAXED);
    return value;
   #else
    return *static_cast<const volatile float*> (&source);
   #endif
}
} // namespace

int shortTermEnergyRingLength (double sampleRate) noexcept
{
    // At 48000 Hz, 0.009 s gives 432 entries; 8000 Hz gives 72, raised to 128, and 384000 Hz gives
    // 3456, capped at the ring's 2048.
    return std::clamp (juce::roundToInt ((float) sampleRate * shortTermEnergySeconds), minEnergyRingLength, SpectralState::maxEnergyRingLength);
}

int learnSamplesForFullProgress (double sampleRate) noexcept
{
    // At 48000 Hz this is 43200 samples and at 8000 Hz 7200; the 1024-sample minimum only takes
    // over below about 1138 Hz.
    return std::max (firstLearnFrameSamples, juce::roundToInt (sampleRate * learnDurationSeconds));
}

int lowFrequencyBinLimit (double sampleRate) noexcept
{
    // At 48000 Hz, 153600 / 48000 = 3.2 rounds up to bin 4; at 8000 Hz 19.2 gives bin 20. The
    // clamp keeps the limit between bin 1 and bin 512.
    return (int) std::clamp (std::ceil (lowBinFrequencyTimesFftSize / sampleRate), 1.0, (double) (numProfileBins - 1));
}

OverSubtraction overSubtractionFor (float smoothedAmount) noexcept
{
    const float s = smoothedAmount;
    // Three linear pieces that meet at their joins: alpha rises 0→1, 1→1.5 and 1.5→2.5 while the
    // floor falls 0→−12, −12→−20 and −20→−30 dB. Example: 0.5 gives t = 0.5, alpha 1.25 and −16
    // dB, a floor gain of about 0.158. An amount of 0 or less gives a 0 dB floor, a gain of 1, so
    // nothing is suppressed.
    if (s <= 0.0f)
        return { 0.0f, 0.0f };
    if (s <= 0.33333334f)
    {
        const float t = s / 0.33333334f;
        return { t, -12.0f * t };
    }
    if (s <= 0.6666667f)
    {
        const float t = (s - 0.33333334f) / 0.33333334f;
        return { 1.0f + 0.5f * t, -12.0f - 8.0f * t };
    }
    // 0.3333333 is 1 - 0.6666667 in float, one step below the divisor of the lower ranges.
    const float t = (s - 0.6666667f) / 0.3333333f;
    return { 1.5f + t, -20.0f - 10.0f * t };
}

SpectralState::SpectralState()
{
    // A host may process before its first prepareToPlay; with empty tables an active
    // suppressor would design all-zero filters and mute the signal.
    fillRateIndependentTables();
    updateRateConstants();
    reset();
}

void SpectralState::fillRateIndependentTables() noexcept
{
    for (int i = 0; i < profileFftSize; ++i)
        analysisWindow[i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / 1023.0f);

    for (int i = 0; i < firLength; ++i)
        firTaper[i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) (i + firLength) / 255.0f);
}

void SpectralState::updateRateConstants() noexcept
{
    const auto rate = (float) analysisSampleRate;
    // Indexed by hop length 1 to 64, so a short last hop of a block smooths by the matching
    // amount; at 48000 Hz a full hop gives 1 − exp(−64/1200) ≈ 0.052, a 25 ms time constant.
    for (int length = 1; length <= hopSize; ++length)
        amountSmoothingCoefficients[length] = 1.0f - std::exp (-(float) length / (rate * amountSmoothingSeconds));

    fullProgressSamples = learnSamplesForFullProgress (analysisSampleRate);
    lowBinLimit = lowFrequencyBinLimit (analysisSampleRate);
}

void SpectralState::prepare (double sampleRate, int numInputChannels)
{
    analysisSampleRate = sampleRate;
    numChannels = std::clamp (numInputChannels, 1, 2);
    energyRingLength = shortTermEnergyRingLength (sampleRate);
    updateRateConstants();
    // reset sets activeProfileGeneration to 0, below the counter's starting value of 1, so the
    // adoptStoredProfile that follows copies the stored profile afresh.
    reset();
    adoptStoredProfile();
}

void SpectralState::reset() noexcept
{
    std::fill (std::begin (analysisBuffer), std::end (analysisBuffer), 0.0f);
    std::fill (std::begin (fftWorkBuffer), std::end (fftWorkBuffer), 0.0f);
    std::fill (std::begin (framePower), std::end (framePower), 0.0f);
    std::fill (std::begin (energyRing), std::end (energyRing), 0.0f);
    for (auto& line : delayLines)
        std::fill (std::begin (line), std::end (line), 0.0f);

    std::fill (std::begin (smoothedGains), std::end (smoothedGains), 1.0f);
    std::fill (std::begin (rawGains), std::end (rawGains), 1.0f);
    std::fill (std::begin (firTaps), std::end (firTaps), 0.0f);
    std::fill (std::begin (previousFirTaps), std::end (previousFirTaps), 0.0f);
    firTaps[0] = 1.0f;
    previousFirTaps[0] = 1.0f;

    energyRingSum = 0.0;
    energyRingPosition = 0;
    energyRingFill = 0;
    delayWritePositions[0] = 0;
    delayWritePositions[1] = 0;
    slowEnergy = 0.0f;
    smoothedAmount = 0.0f;
    slowEnergyInitialised = false;
    activeProfileGeneration = 0;
}

void SpectralState::handleLearnToggle() noexcept
{
    if (! learnToggleRequested.exchange (false))
        return;

    if (learningNoiseProfile.load (std::memory_order_relaxed))
    {
        // A pass stopped before its first frame leaves the stored profile as it was; progress then
        // reports 1 only if a profile was already active.
        if (learnedFrameCount > 0)
        {
            for (int k = 0; k < numProfileBins; ++k)
            {
                const auto mean = (float) (noiseAccumulator[k] / learnedFrameCount);
                const float value = mean > 0.0f ? mean : 0.0f;
                activeNoiseProfile[k] = value;
                storeRelaxed (noiseProfile[k], value);
            }
            activeProfileReady = true;
            noiseProfileReady.store (true, std::memory_order_relaxed);
            // Recording the new generation keeps the next block from copying the profile back,
            // unless the message thread wrote since this block adopted: the two writes may have
            // mixed, so the next block copies what is stored.
            const int previousGeneration = profileGeneration.fetch_add (1, std::memory_order_acq_rel);
            if (previousGeneration == activeProfileGeneration)
                activeProfileGeneration = previousGeneration + 1;
        }
        learnProgress.store (activeProfileReady ? 1.0f : 0.0f, std::memory_order_relaxed);
        learningNoiseProfile.store (false, std::memory_order_relaxed);
        return;
    }

    // Starting a pass clears the accumulator but keeps the active profile, so suppression
    // continues with it while the new one is learned.
    std::fill (std::begin (noiseAccumulator), std::end (noiseAccumulator), 0.0);
    learnedFrameCount = 0;
    learnSamplesSeen = 0;
    learnHopCounter = 0;
    firstLearnFrameTaken = false;
    learnProgress.store (0.0f, std::memory_order_relaxed);
    learningNoiseProfile.store (true, std::memory_order_relaxed);
}

void SpectralState::adoptStoredProfile() noexcept
{
    // The generation is read before the copy: a store overlapping the copy raises it
    // again, and the next block copies again.
    const int generation = profileGeneration.load (std::memory_order_acquire);
    if (generation == activeProfileGeneration)
        return;

    activeProfileReady = noiseProfileReady.load (std::memory_order_relaxed);
    copyStoredProfile (activeNoiseProfile);
    activeProfileGeneration = generation;
}

void SpectralState::publishStoredProfile (const float* values, bool ready, float progress) noexcept
{
    for (int k = 0; k < numProfileBins; ++k)
        storeRelaxed (noiseProfile[k], values[k]);
    noiseProfileReady.store (ready, std::memory_order_relaxed);
    learnProgress.store (progress, std::memory_order_relaxed);
    profileGeneration.fetch_add (1, std::memory_order_release);
}

void SpectralState::copyStoredProfile (float* destination) const noexcept
{
    for (int k = 0; k < numProfileBins; ++k)
        destination[k] = loadRelaxed (noiseProfile[k]);
}

void SpectralState::accumulateNoiseProfile() noexcept
{
    for (int k = 0; k < numProfileBins; ++k)
        noiseAccumulator[k] += (double) framePower[k];
    ++learnedFrameCount;
}

void SpectralState::process (juce::AudioBuffer<float>& buffer, float hissAmount) noexcept
{
    const int numActiveChannels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    if (numActiveChannels <= 0)
        return;

    const float amount = std::clamp (hissAmount, 0.0f, 1.0f);
    float* const* channels = buffer.getArrayOfWritePointers();

    // Example: 200 samples run as hops of 64, 64, 64 and 8, each analysing the latest 1024
    // samples.
    for (int start = 0; start < numSamples; start += hopSize)
        processHop (channels, numActiveChannels, start, std::min (hopSize, numSamples - start), amount);
}

void SpectralState::processHop (float* const* channels, int numActiveChannels, int start, int length, float amount) noexcept
{
    float mono[hopSize];
    const auto channelCount = (float) numActiveChannels;
    for (int i = 0; i < length; ++i)
    {
        float sum = channels[0][start + i];
        for (int channel = 1; channel < numActiveChannels; ++channel)
            sum += channels[channel][start + i];
        mono[i] = sum / channelCount;
    }

    const float shortTermEnergy = updateShortTermEnergy (mono, length);

    smoothedAmount += (amount - smoothedAmount) * amountSmoothingCoefficients[length];
    if (std::abs (smoothedAmount - amount) < amountSnapDistance)
        smoothedAmount = amount;

    std::memmove (analysisBuffer, analysisBuffer + length, sizeof (float) * (size_t) (profileFftSize - length));
    std::copy (mono, mono + length, analysisBuffer + profileFftSize - length);

    const bool learningNow = learningNoiseProfile.load (std::memory_order_relaxed);
    // The smoothed amount keeps suppression running while it decays after the control drops to
    // zero.
    const bool active = activeProfileReady && (amount > minActiveAmount || smoothedAmount > minActiveAmount);

    if (learningNow || active)
        analyseFrame();

    // The flag is read again so that a clear made after the first read keeps this hop from taking
    // a frame.
    if (learningNow && learningNoiseProfile.load (std::memory_order_relaxed))
        learnStep (length);

    if (active)
    {
        computeSuppressionGains (shortTermEnergy);
        designMinimumPhaseFilter (*this);
        applyMinimumPhaseFilter (*this, channels, numActiveChannels, start, length);
    }
    else
    {
        // Gains return to 1 so a later active hop starts its smoothing from no suppression; the
        // slow energy keeps tracking so transient detection has a current baseline.
        std::fill (std::begin (smoothedGains), std::end (smoothedGains), 1.0f);
        std::fill (std::begin (rawGains), std::end (rawGains), 1.0f);
        updateSlowEnergy (shortTermEnergy);
        passThroughMinimumPhaseFilter (*this, channels, numActiveChannels, start, length);
    }
}

float SpectralState::updateShortTermEnergy (const float* mono, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const float energy = mono[i] * mono[i];
        if (energyRingFill < energyRingLength)
        {
            energyRing[energyRingPosition] = energy;
            energyRingSum += energy;
            ++energyRingFill;
        }
        else
        {
            // Adding the new energy and removing the one it replaces keeps the sum over the last
            // energyRingLength samples without rescanning the ring.
            energyRingSum = ((double) energy - (double) energyRing[energyRingPosition]) + energyRingSum;
            energyRing[energyRingPosition] = energy;
        }
        if (++energyRingPosition == energyRingLength)
            energyRingPosition = 0;
    }
    // Until the ring is full, the mean is over the samples seen so far, so the first hop after
    // reset still gives a true average.
    return energyRingFill > 0 ? (float) (energyRingSum / energyRingFill) : 0.0f;
}

void SpectralState::analyseFrame() noexcept
{
    for (int i = 0; i < profileFftSize; ++i)
        fftWorkBuffer[i] = analysisBuffer[i] * analysisWindow[i];
    std::fill (fftWorkBuffer + profileFftSize, std::end (fftWorkBuffer), 0.0f);

    analysisFft.performFrequencyOnlyForwardTransform (fftWorkBuffer, true);

    for (int k = 0; k < numProfileBins; ++k)
        framePower[k] = fftWorkBuffer[k] * fftWorkBuffer[k];
}

void SpectralState::learnStep (int length) noexcept
{
    // Saturates instead of overflowing in a pass of more than 2^31 samples.
    learnSamplesSeen = learnSamplesSeen > INT_MAX - length ? INT_MAX : learnSamplesSeen + length;
    learnProgress.store (std::clamp ((float) learnSamplesSeen / (float) fullProgressSamples, 0.0f, 1.0f), std::memory_order_relaxed);

    if (! firstLearnFrameTaken)
    {
        // The first frame waits until the analysis buffer holds only samples of this pass.
        if (learnSamplesSeen >= firstLearnFrameSamples)
        {
            accumulateNoiseProfile();
            firstLearnFrameTaken = true;
            learnHopCounter = 0;
        }
        return;
    }

    learnHopCounter += length;
    if (learnHopCounter >= learnFrameInterval)
    {
        accumulateNoiseProfile();
        // Subtracting instead of zeroing keeps the remainder, so hops shorter than 64 still take
        // one frame per 512 samples.
        learnHopCounter -= learnFrameInterval;
    }
}

void SpectralState::computeSuppressionGains (float shortTermEnergy) noexcept
{
    const auto [alpha, floorDb] = overSubtractionFor (smoothedAmount);
    const float floorGain = std::pow (10.0f, floorDb / 20.0f);

    for (int k = 0; k < numProfileBins; ++k)
    {
        const float power = std::max (framePower[k], powerFloor);
        // Power subtraction turned into an amplitude gain: a bin with four times the profile's
        // power at alpha 1 gets sqrt(3/4) ≈ 0.866, and a bin at or below alpha times the profile
        // gets 0.
        rawGains[k] = std::sqrt (std::max (power - alpha * activeNoiseProfile[k], 0.0f) / power);
    }

    float target[numProfileBins];
    for (int k = 0; k < numProfileBins; ++k)
    {
        // A three-bin mean, repeating the edge bin at 0 and 512, softens isolated bins before the
        // floor and the ceiling of 1 are applied.
        const float mean = (rawGains[std::max (k - 1, 0)] + rawGains[k] + rawGains[std::min (k + 1, numProfileBins - 1)]) / 3.0f;
        target[k] = floorGain > mean ? floorGain : std::min (mean, 1.0f);
    }

    // A sudden loud onset passes unsuppressed for this hop rather than being smeared.
    const bool transient = isTransient (shortTermEnergy);
    updateSlowEnergy (shortTermEnergy);
    if (transient)
        std::fill (std::begin (target), std::end (target), 1.0f);

    for (int k = 0; k < numProfileBins; ++k)
    {
        const float difference = target[k] - smoothedGains[k];
        // Falling low bins move slowly so that bass notes do not pump.
        const float coefficient = (k <= lowBinLimit && difference < 0.0f) ? lowBinFallSmoothing : gainSmoothing;
        // Each hop moves a gain a quarter of the way to its target; a falling low bin moves 8%, so
        // covering 80% of a drop takes about 19 hops instead of 6.
        smoothedGains[k] += coefficient * difference;
    }
}

bool SpectralState::isTransient (float shortTermEnergy) const noexcept
{
    // Written as negated comparisons so that a NaN energy never counts as an onset.
    if (! (slowEnergyInitialised && shortTermEnergy > 0.0f))
        return false;
    // Example: a short-term energy ten times the slow energy is 10 dB, above the 9 dB jump.
    if (! (10.0f * std::log10 (std::max (shortTermEnergy, energyFloor) / std::max (slowEnergy, energyFloor)) > energyJumpDb))
        return false;

    double sumPower = 0.0;
    double sumNoise = 0.0;
    for (int k = 0; k < numProfileBins; ++k)
    {
        sumPower += framePower[k];
        sumNoise += activeNoiseProfile[k];
    }
    // The second test asks whether the whole frame is more than 12 dB, about 15.8 times, above the
    // whole profile; the floors keep an all-zero profile from dividing by zero.
    const auto ratio = (float) std::max (sumPower / std::max (sumNoise, noiseSumFloor), noiseSumFloor);
    return 10.0f * std::log10 (ratio) > profileExcessDb;
}

void SpectralState::updateSlowEnergy (float shortTermEnergy) noexcept
{
    if (slowEnergyInitialised)
    {
        // Applied once per hop, so the baseline has a time constant of about 2.8 hops, 3.7 ms at
        // 48000 Hz.
        slowEnergy = slowEnergyKeep * slowEnergy + slowEnergyTake * shortTermEnergy;
        return;
    }
    slowEnergy = shortTermEnergy;
    slowEnergyInitialised = true;
}
