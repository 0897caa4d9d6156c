#pragma once

#include "SpectralState.h"

#include <juce_core/juce_core.h>

// The noise-profile file: one JSON object holding a profile's 513 bin powers and the rate
// it was measured at. These pure pieces carry no processor state; the processor's store
// publishes what they produce.
namespace NoiseProfileJson
{
inline constexpr const char* formatName = "Stillmere Noise Profile";
inline constexpr int formatVersion = 1;

inline constexpr const char* unsupportedDocumentMessage = "This is not a supported Stillmere Noise Profile.";
inline constexpr const char* invalidSampleRateMessage = "The profile has an invalid sample rate.";
inline constexpr const char* incompleteSpectrumMessage = "The profile spectrum is incomplete.";
inline constexpr const char* invalidSpectrumDataMessage = "The profile contains invalid spectrum data.";
inline constexpr const char* invalidJsonPrefix = "Invalid JSON: ";

inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 384000.0;

// The document text for a profile measured at sampleRate, in the framework's multi-line form.
juce::String write (const float (&power)[numProfileBins], double sampleRate);

// Checks a document in a fixed order and stops at the first failure with its message. On
// success power holds the document's bins narrowed to float and sampleRate its rate; on
// failure neither is written.
bool read (const juce::String& jsonText, float (&power)[numProfileBins], double& sampleRate, juce::String& errorMessage);

// Moves a profile measured at sourceRate onto the bins of targetRate by linear
// interpolation; bins above the source's highest bin become 0. Rates closer than half a
// hertz count as equal and copy. The result is never negative or NaN.
void convertToRate (const float (&source)[numProfileBins], double sourceRate, double targetRate, float (&target)[numProfileBins]) noexcept;
} // namespace NoiseProfileJson
