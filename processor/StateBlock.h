#pragma once

#include "SpectralState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <optional>

// The bytes a host keeps in its project: the parameter tree in the framework's XML-in-bytes
// container, with the stored noise profile and the persisted learn values as attributes
// of the tree's root. Hosts keep these blocks for years, so every key and form here is fixed.
namespace StateBlock
{
inline constexpr const char* treeType = "PARAMETERS";
inline constexpr int profileByteCount = numProfileBins * static_cast<int> (sizeof (float));
inline constexpr int numLearnBands = 3;
inline constexpr juce::uint32 containerMagic = 0x21324356;
inline constexpr int maxElementTags = 512;

namespace Keys
{
inline constexpr const char* noiseProfileReady = "noiseProfileReady";
inline constexpr const char* noiseProfileB64 = "noiseProfileB64";
inline constexpr const char* hissLearnCount = "hissLearnCount";
inline constexpr const char* hissLearnNoiseDb = "hissLearnNoiseDb";
inline constexpr const char* hissLearnFreq = "hissLearnFreq";
inline constexpr const char* hissLearnQ = "hissLearnQ";
inline constexpr const char* hissLearnDepth = "hissLearnDepth";
inline constexpr const char* hissLearnPeak = "hissLearnPeak";
} // namespace Keys

using Profile = std::array<float, numProfileBins>;

struct LearnValues
{
    float freq[numLearnBands] {};
    float q[numLearnBands] {};
    float depth[numLearnBands] {};
    float peak[numLearnBands] {};
    float noiseDb = -90.0f;
    int count = 0;
};

// Container: magic "VC2!", the XML text's length, the single-line XML text, one zero byte.
void writeContainer (const juce::XmlElement& root, juce::MemoryBlock& destData);

// The XML text of a block: more than 8 bytes, the magic, a length field above 0 (read as a signed
// 32-bit integer) and then the UTF-8 text of that length, cut at the end of the data, as the
// framework's getXmlFromBinary reads it; a text that is not valid UTF-8 is refused.
std::optional<juce::String> containerText (const void* data, int sizeInBytes);

// Well-formed UTF-8: complete sequences of continuation bytes, shortest forms, no surrogates,
// nothing above U+10FFFF. The framework's own check lets other bytes pass as continuation bytes,
// and its parser, which steps over a sequence by its first byte alone, can then run past the
// end of the text.
bool isStrictUtf8 (const char* text, int length) noexcept;

// The framework's XML parser recurses once per nesting level and expands the entities of a
// document type declaration without any limit, so a block of a few hundred bytes could
// overflow the host's stack. Our blocks never carry a declaration and hold a root with a few
// children, so a text with a declaration or more than maxElementTags tags (counted as every
// "<" that does not start a closing tag) is refused before parsing.
bool isSafeToParse (const juce::String& xmlText);

// The root element of a block that passes every container check, parses and carries the
// parameter tree's tag (letter case ignored); nullptr for anything else.
std::unique_ptr<juce::XmlElement> readContainer (const void* data, int sizeInBytes);

// The framework's conversion of XML into a tree, except that a "base64:" attribute whose byte
// count its text cannot carry (negative, or far beyond the text) stays a text attribute under
// its own name: the framework would try to allocate that count and throw.
juce::ValueTree treeFromXml (const juce::XmlElement& root);

// The profile's 513 floats as little-endian bytes in the framework's Base64 variant.
juce::String encodeProfile (const Profile& profile);

// The floats of a text that states exactly 2052 bytes before its first "."; nothing otherwise.
std::optional<Profile> decodeProfile (const juce::String& text);

// The framework's parameter tree leaves a parameter that has no node in a restored tree at the
// value it had before; a node without a value gives it its default, so that what a restore
// yields never depends on the state it replaces.
void addMissingParameterNodes (juce::ValueTree& tree, const juce::StringArray& parameterIds);

// Sets the processor's attributes in their fixed order; attributes already present keep their place.
void setProcessorAttributes (juce::ValueTree& tree, bool profileReady, const Profile& profile, const LearnValues& learnValues);

// The profile a restored tree carries: only when it is marked ready and decodes, with negative
// and NaN bins as 0.
std::optional<Profile> readProfile (const juce::ValueTree& tree);

// The learn values of a restored tree, with the restore defaults for missing keys.
LearnValues readLearnValues (const juce::ValueTree& tree);

int limitLearnCount (long long count) noexcept;

// The leading integer of a text, read like the framework's text-to-int conversion (white space,
// an optional "-", digits) but saturating instead of wrapping.
long long leadingInteger (const juce::String& text) noexcept;
} // namespace StateBlock
