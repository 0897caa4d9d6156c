/*
 * Checks the spectral stage bit for bit against a reference class. The reference mixes each hop of
 * at most 64 samples to mono, tracks a short-term energy ring, and windows the latest 1024
 * samples. During a learn pass it sums one frame's power per bin every 512 samples and ends with
 * their mean as the profile. When active it derives gains by spectral subtraction with a floor and
 * a transient bypass, designs a 128-tap minimum-phase filter from the smoothed gains, and
 * crossfades to it within the hop. The test drives both with the same random blocks at two rates
 * and one or two channels, comparing output and internal arrays after every block.
 */
#include "TestHelpers.h"
#include "processor/SpectralState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>

namespace
{
// 513 bins are the non-negative frequencies of a 1024-point transform. The filter design uses a
// 512-point grid, every second bin.
constexpr int bins = 513;
constexpr int frameSize = 1024;
constexpr int hop = 64;
constexpr int taps = 128;
constexpr int cepstrumPoints = 512;

// The suppressor and its minimum-phase filter written out once more from their equations, hop by
// hop, independent of the stage's code: a sum or product regrouped in the stage changes the rounding
// and shows up as a bit difference. Only the learn toggle and the processing are modelled; the
// profile exchange with the message thread is left to the stage.
class SuppressorReference
{
public:
    // Gains start at unity and both tap sets at a single unit tap, an identity filter.
    SuppressorReference()
    {
        std::fill (std::begin (smoothedGains), std::end (smoothedGains), 1.0f);
        firTaps[0] = previousTaps[0] = 1.0f;
    }

    void prepare (double rate, int channels)
    {
        sampleRate = rate;
        numChannels = std::clamp (channels, 1, 2);
        // The ring holds 9 ms of samples clamped to 128..2048: 432 at 48 kHz and 397 at 44.1 kHz.
        ringLength = std::clamp (juce::roundToInt ((float) rate * 0.009f), 128, 2048);
        for (int i = 0; i < frameSize; ++i)
            window[i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / 1023.0f);
        // The falling half of a Hann window of 255 points.
        for (int i = 0; i < taps; ++i)
            taper[i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) (i + 128) / 255.0f);
    }

    // Ending a pass turns the sums into a mean power per bin; a pass that took no frame keeps any
    // earlier profile. Starting a pass clears the sums and counters but leaves the profile in use.
    void toggleLearning()
    {
        if (learning)
        {
            if (learnedFrames > 0)
            {
                for (int k = 0; k < bins; ++k)
                {
                    const auto mean = (float) (accumulator[k] / learnedFrames);
                    // A NaN mean becomes 0, and negative means are clamped to 0.
                    profile[k] = std::isnan (mean) ? 0.0f : std::max (mean, 0.0f);
                }
                hasProfile = true;
            }
            // Progress reads 1 after a pass only if a profile exists, old or new.
            progress = hasProfile ? 1.0f : 0.0f;
            learning = false;
            return;
        }
        std::fill (std::begin (accumulator), std::end (accumulator), 0.0);
        learnedFrames = samplesSeen = samplesSinceFrame = 0;
        firstFrameTaken = false;
        progress = 0.0f;
        learning = true;
    }

    void process (juce::AudioBuffer<float>& buffer, float hiss)
    {
        const float amount = std::clamp (hiss, 0.0f, 1.0f);
        // Blocks are cut into 64-sample hops, with the remainder last: a 150-sample block runs as
        // 64, 64 and 22.
        for (int start = 0; start < buffer.getNumSamples(); start += hop)
            processHop (buffer, start, std::min (hop, buffer.getNumSamples() - start), amount);
    }

    float framePower[bins] {};
    float smoothedGains[bins];
    float firTaps[taps] {};
    float profile[bins] {};
    float progress = 0.0f, slowEnergy = 0.0f, smoothedAmount = 0.0f;
    int learnedFrames = 0;
    int activeHops = 0, transientHops = 0;

private:
    void processHop (juce::AudioBuffer<float>& buffer, int start, int length, float amount)
    {
        // Channels beyond the prepared count pass through untouched, and a mono block into a
        // stereo setup uses one channel.
        const int channels = std::min (buffer.getNumChannels(), numChannels);

        float mono[hop];
        for (int i = 0; i < length; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += buffer.getSample (c, start + i);
            mono[i] = sum / (float) channels;
            const float energy = mono[i] * mono[i];
            // Until the ring is full, the mean divides by the fill rather than the ring length.
            if (ringFill < ringLength)
            {
                ring[ringPosition] = energy;
                ringSum += energy;
                ++ringFill;
            }
            else
            {
                // The new entry minus the one it replaces, then added to the running sum, in double.
                ringSum = ((double) energy - (double) ring[ringPosition]) + ringSum;
                ring[ringPosition] = energy;
            }
            if (++ringPosition == ringLength)
                ringPosition = 0;
        }
        const float shortTermEnergy = ringFill > 0 ? (float) (ringSum / ringFill) : 0.0f;

        // One-pole smoothing with a 25 ms time constant, scaled by hop length. At 48 kHz a
        // 64-sample hop moves 1 − e^(−64/1200) ≈ 5.2% of the way.
        smoothedAmount += (amount - smoothedAmount) * (1.0f - std::exp (-(float) length / ((float) sampleRate * 0.025f)));
        // Snaps to the target once within 1e-5, so a fade ends exactly at 0 and the stage can go
        // inactive.
        if (std::abs (smoothedAmount - amount) < 0.00001f)
            smoothedAmount = amount;

        // Slides the frame left by the hop and appends the new mono samples, so it always holds
        // the latest 1024.
        std::memmove (analysisFrame, analysisFrame + length, sizeof (float) * (size_t) (frameSize - length));
        std::copy (mono, mono + length, analysisFrame + frameSize - length);

        // Stays active while the smoothed amount fades out after the target reaches zero.
        const bool active = hasProfile && (amount > 0.0001f || smoothedAmount > 0.0001f);
        if (learning || active)
            analyse();
        if (learning)
            learnStep (length);

        if (active)
        {
            ++activeHops;
            updateGains (shortTermEnergy);
            designFilter();
            filter (buffer, channels, start, length);
        }
        else
        {
            // Inactive hops reset the gains to unity, so the next active hop starts from no
            // suppression.
            std::fill (std::begin (smoothedGains), std::end (smoothedGains), 1.0f);
            updateSlowEnergy (shortTermEnergy);
            passThrough (buffer, channels, start, length);
        }
    }

    void analyse()
    {
        float work[2 * frameSize] {};
        for (int i = 0; i < frameSize; ++i)
            work[i] = analysisFrame[i] * window[i];
        // The magnitudes come back in the first half of work, and squaring them gives power.
        analysisFft.performFrequencyOnlyForwardTransform (work, true);
        for (int k = 0; k < bins; ++k)
            framePower[k] = work[k] * work[k];
    }

    void learnStep (int length)
    {
        samplesSeen += length;
        // Progress reaches 1 after 0.9 s of samples, and never less than 1024: that is 43200
        // samples at 48 kHz.
        progress = std::clamp ((float) samplesSeen / (float) std::max (1024, juce::roundToInt (sampleRate * 0.9)), 0.0f, 1.0f);
        // The first frame once the whole frame holds samples of the pass, then one every 512 samples.
        if (! firstFrameTaken)
        {
            if (samplesSeen >= frameSize)
            {
                accumulate();
                firstFrameTaken = true;
                samplesSinceFrame = 0;
            }
            return;
        }
        samplesSinceFrame += length;
        // Subtracting 512 keeps the remainder, so with full 64-sample hops a frame is taken every
        // eighth hop.
        if (samplesSinceFrame >= 512)
        {
            accumulate();
            samplesSinceFrame -= 512;
        }
    }

    void accumulate()
    {
        for (int k = 0; k < bins; ++k)
            accumulator[k] += (double) framePower[k];
        ++learnedFrames;
    }

    void updateSlowEnergy (float shortTermEnergy)
    {
        // The first call takes the energy as it is; later calls keep 70% old and 30% new.
        slowEnergy = slowEnergyInitialised ? 0.7f * slowEnergy + 0.3f * shortTermEnergy : shortTermEnergy;
        slowEnergyInitialised = true;
    }

    void updateGains (float shortTermEnergy)
    {
        const float s = smoothedAmount;
        float alpha = 0.0f, floorDb = 0.0f;
        // The amount maps piecewise linearly to a subtraction factor and a floor. An amount of 0
        // gives 0 and 0 dB, 1/3 gives 1 and −12 dB, 2/3 gives 1.5 and −20 dB, and 1 gives 2.5 and
        // −30 dB.
        if (s > 0.0f && s <= 0.33333334f)
        {
            const float t = s / 0.33333334f;
            alpha = t;
            floorDb = -12.0f * t;
        }
        else if (s > 0.33333334f && s <= 0.6666667f)
        {
            const float t = (s - 0.33333334f) / 0.33333334f;
            alpha = 1.0f + 0.5f * t;
            floorDb = -12.0f - 8.0f * t;
        }
        else if (s > 0.6666667f)
        {
            const float t = (s - 0.6666667f) / 0.3333333f;
            alpha = 1.5f + t;
            floorDb = -20.0f - 10.0f * t;
        }
        const float floorGain = std::pow (10.0f, floorDb / 20.0f);

        float rawGains[bins];
        for (int k = 0; k < bins; ++k)
        {
            const float power = std::max (framePower[k], 1e-30f);
            // The gain is the square root of the share of power left after subtracting alpha times
            // the profile, and 0 when the profile is larger.
            rawGains[k] = std::sqrt (std::max (power - alpha * profile[k], 0.0f) / power);
        }
        float target[bins];
        for (int k = 0; k < bins; ++k)
        {
            // A three-bin mean, repeating the end bin at each edge, then kept between the floor
            // and 1.
            const float mean = (rawGains[std::max (k - 1, 0)] + rawGains[k] + rawGains[std::min (k + 1, bins - 1)]) / 3.0f;
            target[k] = floorGain > mean ? floorGain : std::min (mean, 1.0f);
        }

        // A sudden loud onset well above the profile passes unsuppressed.
        double sumPower = 0.0, sumNoise = 0.0;
        for (int k = 0; k < bins; ++k)
        {
            sumPower += framePower[k];
            sumNoise += profile[k];
        }
        const float profileRatioDb = 10.0f * std::log10 ((float) std::max (sumPower / std::max (sumNoise, 1e-30), 1e-30));
        // A hop is a transient when its energy rises more than 9 dB above the slow energy,
        // measured before this hop updates it, and the frame is more than 12 dB above the profile.
        const bool transient = slowEnergyInitialised && shortTermEnergy > 0.0f
                               && 10.0f * std::log10 (std::max (shortTermEnergy, 1e-20f) / std::max (slowEnergy, 1e-20f)) > 9.0f
                               && profileRatioDb > 12.0f;
        updateSlowEnergy (shortTermEnergy);
        if (transient)
        {
            ++transientHops;
            std::fill (std::begin (target), std::end (target), 1.0f);
        }

        // Falling gains of the bins up to 150 Hz move more slowly.
        const int lowBins = (int) std::clamp (std::ceil (153600.0 / sampleRate), 1.0, 512.0);
        for (int k = 0; k < bins; ++k)
        {
            const float diff = target[k] - smoothedGains[k];
            // Falling gains in the low bins move 8% of the gap per hop, and all other changes move
            // 25%.
            smoothedGains[k] += (k <= lowBins && diff < 0.0f ? 0.08f : 0.25f) * diff;
        }
    }

    // Cepstral minimum-phase design on the 512-point grid (every second analysis bin).
    void designFilter()
    {
        std::copy (std::begin (firTaps), std::end (firTaps), std::begin (previousTaps));
        using Complex = juce::dsp::Complex<float>;
        Complex in[cepstrumPoints], out[cepstrumPoints];
        // The log gains fill points 0..256 and are mirrored into 257..511, so the spectrum is real
        // and even.
        for (int j = 0; j <= 256; ++j)
            in[j] = { std::log (std::max (smoothedGains[2 * j], 1e-7f)), 0.0f };
        for (int j = 257; j < cepstrumPoints; ++j)
            in[j] = in[cepstrumPoints - j];
        // The inverse transform of the log magnitude gives the real cepstrum.
        cepstrumFft.perform (in, out, true);
        for (int j = 0; j < cepstrumPoints; ++j)
        {
            const float r = out[j].real();
            // Keeps points 0 and 256, doubles points 1..255 and zeroes the rest: the causal fold
            // that yields a minimum-phase response.
            in[j] = j == 0 || j == 256 ? Complex (r, 0.0f) : (j < 256 ? Complex (2.0f * r, 0.0f) : Complex (0.0f, 0.0f));
        }
        // The forward transform gives the complex log spectrum; its exponential, transformed back,
        // gives the impulse response.
        cepstrumFft.perform (in, out, false);
        for (int j = 0; j < cepstrumPoints; ++j)
            in[j] = std::exp (out[j]);
        cepstrumFft.perform (in, out, true);
        for (int j = 0; j < taps; ++j)
            firTaps[j] = out[j].real() * taper[j];
    }

    int pushSample (int channel, float x)
    {
        // The write position walks backwards through the ring, so index p + j holds the sample
        // from j steps ago.
        const int p = (writePositions[channel] + taps - 1) % taps;
        writePositions[channel] = p;
        delayLines[channel][p] = x;
        return p;
    }

    // Crossfade within the hop from the previous filter to the new one.
    void filter (juce::AudioBuffer<float>& buffer, int channels, int start, int length)
    {
        for (int i = 0; i < length; ++i)
        {
            // The smoothstep weight 3a² − 2a³ runs from 0 at the hop's first sample to 1 at its
            // last. A one-sample hop goes straight to the new filter.
            const float a = length > 1 ? (float) i / (float) (length - 1) : 1.0f;
            const float w = (3.0f - 2.0f * a) * (a * a);
            for (int c = 0; c < channels; ++c)
            {
                const int p = pushSample (c, buffer.getSample (c, start + i));
                float oldOutput = 0.0f, newOutput = 0.0f;
                for (int j = 0; j < taps; ++j)
                {
                    // Both filters read the same delay line, so switching between them needs no
                    // extra state.
                    oldOutput += previousTaps[j] * delayLines[c][(p + j) % taps];
                    newOutput += firTaps[j] * delayLines[c][(p + j) % taps];
                }
                buffer.setSample (c, start + i, (1.0f - w) * oldOutput + w * newOutput);
            }
        }
    }

    void passThrough (juce::AudioBuffer<float>& buffer, int channels, int start, int length)
    {
        // Samples still enter the delay lines, so the filter has history when suppression resumes.
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < channels; ++c)
                pushSample (c, buffer.getSample (c, start + i));
        std::fill (std::begin (firTaps), std::end (firTaps), 0.0f);
        std::fill (std::begin (previousTaps), std::end (previousTaps), 0.0f);
        firTaps[0] = previousTaps[0] = 1.0f;
    }

    double sampleRate = 48000.0;
    int numChannels = 2;
    juce::dsp::FFT analysisFft { 10 };
    juce::dsp::FFT cepstrumFft { 9 };
    float window[frameSize] {};
    float taper[taps] {};
    float analysisFrame[frameSize] {};
    bool hasProfile = false;

    bool learning = false, firstFrameTaken = false;
    double accumulator[bins] {};
    int samplesSeen = 0, samplesSinceFrame = 0;

    float previousTaps[taps] {};
    float delayLines[2][taps] {};
    int writePositions[2] {};

    // Sized for the largest ring length that prepare can set.
    float ring[2048] {};
    double ringSum = 0.0;
    int ringLength = 432, ringPosition = 0, ringFill = 0;
    bool slowEnergyInitialised = false;
};

// The "hiss" amount and the input of each block of the run, by block index.
float hissOfBlock (int block)
{
    // Blocks 0–199 run at full amount, 200–259 at 0.4, 260–299 at zero, and the rest at 0.8.
    return block < 200 ? 1.0f : block < 260 ? 0.4f : block < 300 ? 0.0f : 0.8f;
}

float sampleOfBlock (int block, int i, std::normal_distribution<float>& noise, std::mt19937& random)
{
    // Sixty decibels up: even the first hop, which reaches only the faded end of the analysis
    // window, lifts the frame well above the profile.
    const float loudOnset = block >= 225 && block < 230 ? 1000.0f : 1.0f;
    // From block 300 a steady tone is added to the noise.
    const float tone = block >= 300 ? 0.1f * std::sin (0.05f * (float) i) : 0.0f;
    return noise (random) * loudOnset + tone;
}
} // namespace

TEST (SpectralState, MatchesADirectReadingOfItsEquations)
{
    for (double rate : { 48000.0, 44100.0 })
        for (int channels : { 1, 2 })
        {
            auto state = std::make_unique<SpectralState>();
            auto reference = std::make_unique<SuppressorReference>();
            state->prepare (rate, channels);
            reference->prepare (rate, channels);
            std::mt19937 random (42u);
            std::normal_distribution<float> noise (0.0f, 0.02f);
            std::uniform_int_distribution<int> blockLength (1, 700);

            for (int block = 0; block < 360; ++block)
            {
                // A first pass learns the noise while nothing is suppressed; a second one, started while
                // suppressing, replaces the profile.
                if (block == 5 || block == 150 || block == 320 || block == 350)
                {
                    state->learnToggleRequested = true;
                    reference->toggleLearning();
                }
                // Both are called before every block, so the stage takes a request at the same
                // block boundary where the reference toggles.
                state->handleLearnToggle();
                state->adoptStoredProfile();

                // Lengths of 1 to 700 give partial hops and blocks shorter than one hop.
                const int length = blockLength (random);
                juce::AudioBuffer<float> actual (channels, length);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < length; ++i)
                        actual.setSample (c, i, sampleOfBlock (block, i, noise, random));
                // The reference gets an identical copy of the same input.
                auto expected = actual;

                state->process (actual, hissOfBlock (block));
                reference->process (expected, hissOfBlock (block));

                const auto where = ::testing::Message() << rate << " Hz, " << channels << " channel(s), block " << block;
                // Each ASSERT stops the run at the first block that differs.
                ASSERT_TRUE (testing_support::buffersIdentical (actual, expected)) << where;
                ASSERT_EQ (std::memcmp (state->framePower, reference->framePower, sizeof (reference->framePower)), 0) << where;
                ASSERT_EQ (std::memcmp (state->smoothedGains, reference->smoothedGains, sizeof (reference->smoothedGains)), 0) << where;
                ASSERT_EQ (std::memcmp (state->firTaps, reference->firTaps, sizeof (reference->firTaps)), 0) << where;
                ASSERT_EQ (std::memcmp (state->activeNoiseProfile, reference->profile, sizeof (reference->profile)), 0) << where;
                ASSERT_EQ (state->learnedFrameCount, reference->learnedFrames) << where;
                // Progress and the energies are compared as exact float values, not within a
                // tolerance.
                ASSERT_EQ (state->learnProgress.load(), reference->progress) << where;
                ASSERT_EQ (state->slowEnergy, reference->slowEnergy) << where;
                ASSERT_EQ (state->smoothedAmount, reference->smoothedAmount) << where;
            }
            // The run must have suppressed for a good while and let at least one loud onset through.
            EXPECT_GT (reference->activeHops, 500) << rate << " Hz, " << channels << " channel(s)";
            EXPECT_GT (reference->transientHops, 0) << rate << " Hz, " << channels << " channel(s)";
        }
}
