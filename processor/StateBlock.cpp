/*
 * Turns the processor's state into the block a host saves, and turns such a block back into state.
 * Saving copies the parameter tree, adds the noise profile as Base64 text and the learn values as
 * root attributes, and writes the framework's XML container. Restoring passes the block through a
 * chain of refusals before the parser sees it: container layout, strict UTF-8, parse limits and
 * root tag. It then rebuilds a tree with its own converter, reads the profile and learn values
 * with defaults, and adds a node for each parameter the block lacks. The parameter tree and the
 * spectral state then take over the result, while a block refused at any step leaves everything as
 * it was.
 */
#include "StateBlock.h"

#include "StillmereAudioProcessor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace StateBlock
{
namespace
{
// Marks an attribute whose value is Base64 bytes; only the part of the name after it becomes the
// tree key.
const juce::String binaryAttributePrefix { "base64:" };

// Builds per-band keys by appending the index, so hissLearnFreq with 2 gives hissLearnFreq2.
juce::Identifier indexedKey (const char* name, int index)
{
    return juce::String (name) + juce::String (index);
}

// Attributes read back from XML arrive as text, so text is judged on its own. A nonzero leading
// integer makes it true (" 2" is true), as does "true" or "yes" in any letter case after trimming,
// while "false" and "0" are false. Other kinds of value use the var's own bool conversion.
bool boolOf (const juce::var& value)
{
    if (! value.isString())
        return static_cast<bool> (value);

    const auto text = value.toString();
    const auto trimmed = text.trim();
    return leadingInteger (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
}

// Text goes through the saturating leadingInteger, so "12abc" gives 12 and a 30-digit number gives
// the largest long long instead of wrapping; other values go through int first.
long long integerOf (const juce::var& value)
{
    return value.isString() ? leadingInteger (value.toString()) : static_cast<long long> (static_cast<int> (value));
}

// A missing key yields the fallback; a present value is converted by the var to double and then
// narrowed to float.
float floatOf (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    return static_cast<float> (static_cast<double> (tree.getProperty (key, fallback)));
}

// Whether the framework can decode this "base64:" attribute: it allocates the stated count
// before it reads a single character.
bool isDecodableBinary (const juce::String& text)
{
    // The count is the text before the first '.', and each character after it carries 6 bits. So 6
    // characters (36 bits) admit at most 4 bytes, and a stated 5 is refused. A text without a '.'
    // is refused too.
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;
    const long long count = leadingInteger (text.substring (0, dot));
    const long long availableBits = 6LL * (text.length() - dot - 1);
    return count >= 0 && count <= availableBits / 8;
}
} // namespace

void writeContainer (const juce::XmlElement& root, juce::MemoryBlock& destData)
{
    juce::AudioProcessor::copyXmlToBinary (root, destData);
}

std::optional<juce::String> containerText (const void* data, int sizeInBytes)
{
    // Eight bytes are the magic and the length field, so a block needs at least one text byte
    // beyond them.
    if (data == nullptr || sizeInBytes <= 8)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != containerMagic)
        return std::nullopt;

    // The field is taken as signed, so any value with its top bit set is negative and refused
    // here.
    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (textLength <= 0)
        return std::nullopt;

    // The text ends at a zero byte as any framework string would.
    const auto* text = bytes + 8;
    // The scan stops at whichever comes first: the stated length, the end of the data or a zero
    // byte. For example, 20 bytes of data stating 100 scan only 12.
    const auto* end = std::find (text, text + std::min (sizeInBytes - 8, textLength), '\0');
    const auto length = static_cast<int> (end - text);
    if (! isStrictUtf8 (text, length))
        return std::nullopt;

    return juce::String::fromUTF8 (text, length);
}

bool isStrictUtf8 (const char* text, int length) noexcept
{
    // Walks one sequence at a time: ASCII bytes step by one, and a lead byte fixes how many
    // continuation bytes follow. Any lead outside the three multi-byte patterns fails, whether a
    // stray continuation byte or 0xf8 and above.
    for (int i = 0; i < length;)
    {
        const auto lead = static_cast<juce::uint8> (text[i]);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int continuationBytes = 0;
        juce::uint32 codePoint = 0;
        // The least code point each length may encode; a smaller one is an overlong form, e.g.
        // 0xc0 0x80 decodes to 0, below 0x80, and is refused.
        juce::uint32 smallestCodePoint = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            continuationBytes = 1;
            codePoint = lead & 0x1fu;
            smallestCodePoint = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            continuationBytes = 2;
            codePoint = lead & 0x0fu;
            smallestCodePoint = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            continuationBytes = 3;
            codePoint = lead & 0x07u;
            smallestCodePoint = 0x10000;
        }
        else
        {
            return false;
        }

        // All continuation bytes must lie before length: with 2 bytes left and a three-byte lead
        // at i, 2 >= 2 refuses it.
        if (continuationBytes >= length - i)
            return false;

        for (int k = 1; k <= continuationBytes; ++k)
        {
            const auto next = static_cast<juce::uint8> (text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        // 0xf4 0x90 0x80 0x80 decodes to 0x110000 and is refused, as is every code point built
        // from the leads 0xf5 to 0xf7.
        if (codePoint < smallestCodePoint || codePoint > 0x10ffff || surrogate)
            return false;

        i += continuationBytes + 1;
    }
    return true;
}

bool isSafeToParse (const juce::String& xmlText)
{
    // Two plain text searches come first: one for a doctype, then one for any "<?" from index 1
    // on, so only a declaration at the very start passes.
    if (xmlText.contains ("<!DOCTYPE"))
        return false;

    // A processing instruction anywhere but in the leading declaration sends the framework's
    // parser into an endless loop (a 1 KB block hangs the host); ours only has the declaration.
    if (xmlText.indexOf (1, "<?") >= 0)
        return false;

    // Each '<' not followed by '/' counts, so opening tags, self-closing tags, comments and the
    // leading declaration count once each, while closing tags do not. Refusal comes as soon as the
    // count passes maxElementTags.
    int tags = 0;
    for (auto c = xmlText.getCharPointer(); ! c.isEmpty(); ++c)
        if (*c == '<' && c[1] != '/' && ++tags > maxElementTags)
            return false;
    return true;
}

std::unique_ptr<juce::XmlElement> readContainer (const void* data, int sizeInBytes)
{
    // Every check runs on the text alone; the parser is reached only when both pass.
    const auto text = containerText (data, sizeInBytes);
    if (! text.has_value() || ! isSafeToParse (*text))
        return {};

    auto root = juce::parseXML (*text);
    // A parse failure and a root other than the parameter tree's both end as nullptr, so the
    // caller changes nothing.
    if (root == nullptr || ! root->hasTagName (treeType))
        return {};
    return root;
}

// Recurses once per nesting level; text that reached here through readContainer has at most
// maxElementTags tags, which bounds the depth.
juce::ValueTree treeFromXml (const juce::XmlElement& root)
{
    juce::ValueTree tree (root.getTagName());

    for (int i = 0; i < root.getNumAttributes(); ++i)
    {
        const auto name = root.getAttributeName (i);
        const auto text = root.getAttributeValue (i);

        // A name that is only the prefix leaves an empty rest and stays a plain attribute named
        // "base64:"; so does a prefixed one whose count fails isDecodableBinary.
        const auto binaryName = name.substring (binaryAttributePrefix.length());
        const bool binary = name.startsWith (binaryAttributePrefix) && binaryName.isNotEmpty() && isDecodableBinary (text);
        // Only binary attributes lose the prefix, so "base64:x" and a plain "x" map to one key and
        // the later of the two is dropped below.
        const juce::Identifier key (binary ? binaryName : name);

        // Of two attributes with the same key the first counts, as in the framework's reading.
        if (tree.hasProperty (key))
            continue;

        if (binary)
        {
            juce::MemoryBlock bytes;
            // The text keeps its count and '.', the form the block's decoder reads.
            bytes.fromBase64Encoding (text);
            tree.setProperty (key, std::move (bytes), nullptr);
        }
        else
        {
            tree.setProperty (key, text, nullptr);
        }
    }

    // Text between elements has no place in a tree; the framework drops it as well.
    for (const auto* child : root.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeFromXml (*child), nullptr);

    return tree;
}

juce::String encodeProfile (const Profile& profile)
{
    // Holds numProfileBins four-byte words. Each bin's bits are stored little-endian whatever the
    // host's byte order, so a block saved on one machine decodes on another.
    juce::MemoryBlock bytes (static_cast<size_t> (profileByteCount));
    for (int k = 0; k < numProfileBins; ++k)
    {
        juce::uint32 word = 0;
        std::memcpy (&word, &profile[(size_t) k], sizeof (word));
        word = juce::ByteOrder::swapIfBigEndian (word);
        bytes.copyFrom (&word, k * (int) sizeof (word), sizeof (word));
    }
    // The framework's encoding starts with the byte count and a '.', which decodeProfile checks
    // first.
    return bytes.toBase64Encoding();
}

std::optional<Profile> decodeProfile (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    // A stated count other than exactly profileByteCount, or no count, rejects the text; bins are
    // never padded or cut.
    if (dot < 0 || leadingInteger (text.substring (0, dot)) != profileByteCount)
        return std::nullopt;

    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (text);

    Profile profile;
    for (int k = 0; k < numProfileBins; ++k)
    {
        // Bits come back unchanged, so NaN or negative bins survive here and are cleared in
        // readProfile.
        const auto word = juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + k * (int) sizeof (juce::uint32));
        std::memcpy (&profile[(size_t) k], &word, sizeof (word));
    }
    return profile;
}

void addMissingParameterNodes (juce::ValueTree& tree, const juce::StringArray& parameterIds)
{
    // Each added node carries only its id and no value; nodes already present, whatever their
    // value, are left as they are.
    static const juce::Identifier nodeType { "PARAM" }, idKey { "id" };
    for (const auto& id : parameterIds)
        if (! tree.getChildWithProperty (idKey, id).isValid())
            tree.appendChild (juce::ValueTree (nodeType, { { idKey, id } }), nullptr);
}

void setProcessorAttributes (juce::ValueTree& tree, bool profileReady, const Profile& profile, const LearnValues& learnValues)
{
    // Ready flag and profile are written even when no profile is ready, so every saved block has
    // the same keys.
    tree.setProperty (Keys::noiseProfileReady, profileReady, nullptr);
    tree.setProperty (Keys::noiseProfileB64, encodeProfile (profile), nullptr);
    // The count is held to 0..3 on the way out as well as on the way in.
    tree.setProperty (Keys::hissLearnCount, limitLearnCount (learnValues.count), nullptr);
    tree.setProperty (Keys::hissLearnNoiseDb, static_cast<double> (learnValues.noiseDb), nullptr);

    // Writes 4 keys per band, 12 for the 3 bands, from hissLearnFreq0 to hissLearnPeak2.
    for (int i = 0; i < numLearnBands; ++i)
    {
        tree.setProperty (indexedKey (Keys::hissLearnFreq, i), static_cast<double> (learnValues.freq[i]), nullptr);
        tree.setProperty (indexedKey (Keys::hissLearnQ, i), static_cast<double> (learnValues.q[i]), nullptr);
        tree.setProperty (indexedKey (Keys::hissLearnDepth, i), static_cast<double> (learnValues.depth[i]), nullptr);
        tree.setProperty (indexedKey (Keys::hissLearnPeak, i), static_cast<double> (learnValues.peak[i]), nullptr);
    }
}

std::optional<Profile> readProfile (const juce::ValueTree& tree)
{
    // Without a true ready flag the stored text is not decoded at all.
    if (! boolOf (tree.getProperty (Keys::noiseProfileReady, false)))
        return std::nullopt;

    auto profile = decodeProfile (tree.getProperty (Keys::noiseProfileB64, juce::String()).toString());
    if (profile.has_value())
        for (auto& power : *profile)
            power = power > 0.0f ? power : 0.0f;
    return profile;
}

LearnValues readLearnValues (const juce::ValueTree& tree)
{
    LearnValues values;
    // A count saved as "7" restores as 3 and "-2" as 0. Missing keys take the defaults below:
    // noise -90 dB, Q 12, peak -120 dB, frequency and depth 0.
    values.count = limitLearnCount (integerOf (tree.getProperty (Keys::hissLearnCount, 0)));
    values.noiseDb = floatOf (tree, Keys::hissLearnNoiseDb, -90.0);

    for (int i = 0; i < numLearnBands; ++i)
    {
        values.freq[i] = floatOf (tree, indexedKey (Keys::hissLearnFreq, i), 0.0);
        values.q[i] = floatOf (tree, indexedKey (Keys::hissLearnQ, i), 12.0);
        values.depth[i] = floatOf (tree, indexedKey (Keys::hissLearnDepth, i), 0.0);
        values.peak[i] = floatOf (tree, indexedKey (Keys::hissLearnPeak, i), -120.0);
    }
    return values;
}

int limitLearnCount (long long count) noexcept
{
    // Keeps a stored count within 0..3; 5 becomes 3.
    return static_cast<int> (std::clamp (count, 0LL, 3LL));
}

long long leadingInteger (const juce::String& text) noexcept
{
    constexpr long long limit = std::numeric_limits<long long>::max();

    // Digits are read after leading white space and one optional '-'. A '+' or any other character
    // stops the read, so "+5" and "abc" give 0 and "12.5" gives 12.
    auto s = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *s == '-';
    if (negative)
        ++s;

    long long magnitude = 0;
    for (auto c = *s; c >= '0' && c <= '9'; c = *++s)
    {
        const int digit = static_cast<int> (c - '0');
        // Once the next step would pass the limit the value sticks there. So a 25-digit text gives
        // the largest long long, and its negative gives minus that, never the smallest long long.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    return negative ? -magnitude : magnitude;
}
} // namespace StateBlock

namespace
{
// Gathers the processor's live learn fields in the form setProcessorAttributes writes.
StateBlock::LearnValues learnValuesOf (const StillmereAudioProcessor& processor)
{
    StateBlock::LearnValues values;
    std::copy (std::begin (processor.hissLearnFreq), std::end (processor.hissLearnFreq), values.freq);
    std::copy (std::begin (processor.hissLearnQ), std::end (processor.hissLearnQ), values.q);
    std::copy (std::begin (processor.hissLearnDepth), std::end (processor.hissLearnDepth), values.depth);
    std::copy (std::begin (processor.hissLearnPeak), std::end (processor.hissLearnPeak), values.peak);
    values.noiseDb = processor.hissLearnNoiseDb;
    values.count = processor.hissLearnCount;
    return values;
}
} // namespace

void StillmereAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState returns a copy, so the attributes added below go only into the saved block, not
    // into the live parameter tree.
    auto tree = parameters.copyState();

    StateBlock::Profile profile;
    spectralState.copyStoredProfile (profile.data());
    const bool profileReady = spectralState.noiseProfileReady.load (std::memory_order_relaxed);

    StateBlock::setProcessorAttributes (tree, profileReady, profile, learnValuesOf (*this));
    StateBlock::writeContainer (*tree.createXml(), destData);
}

void StillmereAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Any refused block returns before anything is changed, so the current state stays in place.
    const auto root = StateBlock::readContainer (data, sizeInBytes);
    if (root == nullptr)
        return;

    auto tree = StateBlock::treeFromXml (*root);
    // Profile and learn values come from the root attributes, which stay on the tree handed to the
    // parameters below; the next save overwrites them in place.
    const auto profile = StateBlock::readProfile (tree);
    const auto learnValues = StateBlock::readLearnValues (tree);

    juce::StringArray parameterIds;
    // Only parameters with a string id can be matched against the tree's nodes.
    for (const auto* parameter : getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            parameterIds.add (withId->paramID);
    StateBlock::addMissingParameterNodes (tree, parameterIds);

    parameters.replaceState (tree);

    // Without a profile a value-initialised one is published, marked not ready.
    const StateBlock::Profile restored = profile.value_or (StateBlock::Profile {});
    spectralState.publishStoredProfile (restored.data(), profile.has_value(), profile.has_value() ? 1.0f : 0.0f);

    // Learn values always replace the current ones, with the defaults wherever the block lacks
    // them.
    std::copy (std::begin (learnValues.freq), std::end (learnValues.freq), hissLearnFreq);
    std::copy (std::begin (learnValues.q), std::end (learnValues.q), hissLearnQ);
    std::copy (std::begin (learnValues.depth), std::end (learnValues.depth), hissLearnDepth);
    std::copy (std::begin (learnValues.peak), std::end (learnValues.peak), hissLearnPeak);
    hissLearnNoiseDb = learnValues.noiseDb;
    hissLearnCount = learnValues.count;
}
