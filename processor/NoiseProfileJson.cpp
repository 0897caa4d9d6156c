/*
 * Converts a 513-bin noise profile to and from a JSON document, and moves a profile between sample
 * rates. write builds one object holding the format name, version, FFT size, rate and the powers
 * as doubles. read checks those same fields in order, then validates every bin into a local array
 * before copying it out. convertToRate is kept apart from reading, so a caller reads first and
 * then maps the bins onto its own rate.
 */
#include "NoiseProfileJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NoiseProfileJson
{
namespace
{
// Rates nearer than this count as identical, so 48000 and 48000.3 copy the bins instead of
// interpolating.
constexpr double sameRateTolerance = 0.5;
// Slightly above the highest bin, so a position that lands on 512 only through rounding still
// takes the top bin instead of 0.
constexpr double highestBinTolerance = 512.000000001;
constexpr int highestBin = numProfileBins - 1;

// A finite double beyond the float range would become an infinite power, which the writer
// can only write as null and a later load reads as 0; the largest float keeps the bin as
// suppressed as infinity would, and survives a save and load.
float narrowToFinite (double value) noexcept
{
    return (float) std::min (value, (double) std::numeric_limits<float>::max());
}

float nonNegative (float value) noexcept
{
    return value > 0.0f ? value : 0.0f; // NaN gives 0 too
}
} // namespace

juce::String write (const float (&power)[numProfileBins], double sampleRate)
{
    juce::Array<juce::var> bins;
    bins.ensureStorageAllocated (numProfileBins);
    for (float value : power)
        bins.add ((double) value);

    juce::DynamicObject::Ptr document = new juce::DynamicObject();
    document->setProperty ("format", formatName);
    document->setProperty ("version", formatVersion);
    document->setProperty ("fftSize", profileFftSize);
    document->setProperty ("sampleRate", sampleRate);
    document->setProperty ("power", bins);
    return juce::JSON::toString (juce::var (document.get()), juce::JSON::FormatOptions {});
}

bool read (const juce::String& jsonText, float (&power)[numProfileBins], double& sampleRate, juce::String& errorMessage)
{
    juce::var parsed;
    if (const auto parseResult = juce::JSON::parse (jsonText, parsed); parseResult.failed())
    {
        errorMessage = invalidJsonPrefix + parseResult.getErrorMessage();
        return false;
    }

    auto* document = parsed.getDynamicObject();
    // The version and FFT size are cast to int, so a missing property reads as 0 and fails its
    // comparison.
    if (document == nullptr
        || document->getProperty ("format").toString() != formatName
        || (int) document->getProperty ("version") != formatVersion
        || (int) document->getProperty ("fftSize") != profileFftSize)
    {
        errorMessage = unsupportedDocumentMessage;
        return false;
    }

    const auto rate = (double) document->getProperty ("sampleRate");
    if (! std::isfinite (rate) || rate < minSampleRate || rate > maxSampleRate)
    {
        errorMessage = invalidSampleRateMessage;
        return false;
    }

    const auto* bins = document->getProperty ("power").getArray();
    if (bins == nullptr || bins->size() != numProfileBins)
    {
        errorMessage = incompleteSpectrumMessage;
        return false;
    }

    // Bins are checked into a scratch array so that a bad entry found late does not leave power
    // half overwritten.
    float checked[numProfileBins];
    for (int k = 0; k < numProfileBins; ++k)
    {
        const auto value = (double) bins->getReference (k);
        if (! std::isfinite (value) || value < 0.0)
        {
            errorMessage = invalidSpectrumDataMessage;
            return false;
        }
        checked[k] = narrowToFinite (value);
    }

    std::copy (std::begin (checked), std::end (checked), power);
    sampleRate = rate;
    errorMessage.clear();
    return true;
}

void convertToRate (const float (&source)[numProfileBins], double sourceRate, double targetRate, float (&target)[numProfileBins]) noexcept
{
    if (std::abs (sourceRate - targetRate) < sameRateTolerance)
    {
        for (int j = 0; j < numProfileBins; ++j)
            target[j] = nonNegative (source[j]);
        return;
    }

    for (int j = 0; j < numProfileBins; ++j)
    {
        // Target bin j's centre frequency, in bins of the source.
        const double position = (double) j * targetRate / sourceRate;
        float value = 0.0f;
        // Example: source 48000 Hz, target 44100 Hz, j = 100 gives position 91.875, so value =
        // source[91] + 0.875 × (source[92] − source[91]).
        if (position < (double) highestBin)
        {
            const int lower = std::clamp ((int) std::floor (position), 0, highestBin);
            const int upper = std::min (lower + 1, highestBin);
            const auto fraction = (float) (position - lower);
            value = (source[upper] - source[lower]) * fraction + source[lower];
        }
        else if (position <= highestBinTolerance)
        {
            // Reached, for example, with target 96000 and source 48000 at j = 256, exactly
            // position 512; j = 257 gives 514, past the tolerance, and stays 0.
            value = source[highestBin];
        }
        // Interpolating between negative source bins can give a negative value, and a NaN source
        // bin gives NaN; both end as 0 here.
        target[j] = nonNegative (value);
    }
}
} // namespace NoiseProfileJson
