#include "TestHelpers.h"

#include "processor/StateBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using testing_support::rawParameter;
using testing_support::setParameter;

juce::MemoryBlock saveState (StillmereAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::uint32 wordAt (const juce::MemoryBlock& block, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) wordAt (block, 4));
}

std::unique_ptr<juce::XmlElement> rootOf (const juce::MemoryBlock& block)
{
    return juce::parseXML (xmlTextOf (block));
}

// The container written by hand, so the processor's reading is checked against the layout itself.
juce::MemoryBlock containerOfBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeByte (0x56);
    out.writeByte (0x43);
    out.writeByte (0x32);
    out.writeByte (0x21);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock containerOf (const juce::String& xmlText)
{
    return containerOfBytes (xmlText.toStdString());
}

juce::MemoryBlock containerOf (const juce::XmlElement& root)
{
    return containerOf (root.toString (juce::XmlElement::TextFormat().singleLine()));
}

// The processor's own block with its root edited.
template <typename Edit>
juce::MemoryBlock editedBlock (StillmereAudioProcessor& processor, Edit&& edit)
{
    auto root = rootOf (saveState (processor));
    edit (*root);
    return containerOf (*root);
}

void restore (StillmereAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void storeProfile (StillmereAudioProcessor& processor, const StateBlock::Profile& profile)
{
    auto& store = processor.spectralState;
    std::copy (profile.begin(), profile.end(), std::begin (store.noiseProfile));
    store.noiseProfileReady.store (true);
    store.learnProgress.store (1.0f);
    store.profileGeneration.fetch_add (1);
}

StateBlock::Profile rampProfile()
{
    StateBlock::Profile profile;
    for (int k = 0; k < numProfileBins; ++k)
        profile[(size_t) k] = 1.0e-3f * (float) (k + 1) * (float) (k % 7 + 1);
    profile[3] = std::numeric_limits<float>::denorm_min();
    profile[4] = 0.0f;
    profile[5] = 3.0e30f;
    return profile;
}

bool profileEquals (const StillmereAudioProcessor& processor, const StateBlock::Profile& profile)
{
    return std::memcmp (processor.spectralState.noiseProfile, profile.data(), sizeof (float) * profile.size()) == 0;
}

bool profileIsEmpty (const StillmereAudioProcessor& processor)
{
    return std::all_of (std::begin (processor.spectralState.noiseProfile), std::end (processor.spectralState.noiseProfile),
                        [] (float power) { return power == 0.0f; });
}

int generationOf (const StillmereAudioProcessor& processor)
{
    return processor.spectralState.profileGeneration.load();
}

juce::String allZeroProfileText()
{
    return "2052." + juce::String::repeatedString (".", 2736);
}

// A processor whose every persisted part differs from a fresh one.
void giveDistinctState (StillmereAudioProcessor& processor)
{
    setParameter (processor, "gate", 0.8f);
    setParameter (processor, "hiss", 0.6f);
    setParameter (processor, "tight", 0.25f);
    setParameter (processor, "decimator", 0.5f);
    setParameter (processor, "tail", 1.0f);
    setParameter (processor, "tailLength", 400.0f);
    setParameter (processor, "bypass", 1.0f);
    storeProfile (processor, rampProfile());
    testing_support::setDistinctLearnValues (processor);
}

const char* const parameterIds[] = { "gate", "hiss", "tight", "decimator", "tail", "tailLength", "bypass" };
} // namespace

TEST (StateBlock, FreshInstanceWritesTheFixedContainerAndAttributes)
{
    StillmereAudioProcessor processor;
    juce::MemoryBlock block;
    block.setSize (100000);
    block.fillWith (0xAB);
    processor.getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (wordAt (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (saveState (processor), block);

    const auto text = xmlTextOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS noiseProfileReady=\"0\" noiseProfileB64=\""));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_EQ (text.getNumBytesAsUTF8(), block.getSize() - 9);

    const auto root = rootOf (block);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "PARAMETERS");
    EXPECT_EQ (root->getNumChildElements(), 7);

    const juce::StringArray expectedNames { "noiseProfileReady", "noiseProfileB64", "hissLearnCount", "hissLearnNoiseDb",
                                            "hissLearnFreq0", "hissLearnQ0", "hissLearnDepth0", "hissLearnPeak0",
                                            "hissLearnFreq1", "hissLearnQ1", "hissLearnDepth1", "hissLearnPeak1",
                                            "hissLearnFreq2", "hissLearnQ2", "hissLearnDepth2", "hissLearnPeak2" };
    ASSERT_EQ (root->getNumAttributes(), expectedNames.size());
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ (root->getAttributeName (i), expectedNames[i]);

    EXPECT_EQ (root->getStringAttribute ("noiseProfileReady"), "0");
    EXPECT_EQ (root->getStringAttribute ("noiseProfileB64"), allZeroProfileText());
    EXPECT_EQ (root->getStringAttribute ("noiseProfileB64").length(), 2741);
    EXPECT_EQ (root->getStringAttribute ("hissLearnCount"), "0");
    EXPECT_EQ (root->getStringAttribute ("hissLearnNoiseDb"), "-90.0");
    for (int i = 4; i < expectedNames.size(); ++i)
        EXPECT_EQ (root->getStringAttribute (expectedNames[i]), "0.0") << expectedNames[i];
}

TEST (StateBlock, Base64VariantMatchesTheStoredForm)
{
    EXPECT_EQ (juce::MemoryBlock ("abc", 3).toBase64Encoding(), "3.gI1X");
    const juce::uint8 one[] = { 0x00, 0x00, 0x80, 0x3F };
    EXPECT_EQ (juce::MemoryBlock (one, 4).toBase64Encoding(), "4....f+.");

    StateBlock::Profile profile {};
    EXPECT_EQ (StateBlock::encodeProfile (profile), allZeroProfileText());

    // Bin 0 holds the first four bytes, little-endian.
    profile[0] = 1.0f;
    const auto text = StateBlock::encodeProfile (profile);
    EXPECT_EQ (text, "2052....f+." + juce::String::repeatedString (".", 2730));

    // A short text decodes into a zero-filled profile of the stated size.
    const auto decoded = StateBlock::decodeProfile ("2052....f+.");
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ ((*decoded)[0], 1.0f);
    EXPECT_TRUE (std::all_of (decoded->begin() + 1, decoded->end(), [] (float power) { return power == 0.0f; }));
}

TEST (StateBlock, ProfileTextDecodesOnlyWithExactlyItsByteCount)
{
    const auto ramp = rampProfile();
    const auto text = StateBlock::encodeProfile (ramp);
    const auto payload = text.fromFirstOccurrenceOf (".", false, false);

    const struct
    {
        juce::String text;
        bool decodes;
    } cases[] = {
        { text, true },
        { "02052." + payload, true },
        { " 2052." + payload, true },
        { "2052.", true },
        { "2048." + payload, false },
        { "2056." + payload, false },
        { "-2052." + payload, false },
        { "4294969348." + payload, false },
        { "2052" + payload.removeCharacters ("."), false },
        { "", false },
        { ".2052", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StateBlock::decodeProfile (c.text).has_value(), c.decodes) << c.text.substring (0, 12);

    const auto decoded = StateBlock::decodeProfile (text);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (std::memcmp (decoded->data(), ramp.data(), sizeof (float) * ramp.size()), 0);
}

TEST (StateBlock, LeadingIntegerReadsLikeTheFrameworkButSaturates)
{
    constexpr auto most = std::numeric_limits<long long>::max();
    const struct
    {
        const char* text;
        long long value;
    } cases[] = { { "7", 7 },     { "-2", -2 },   { "  12abc", 12 }, { "\t3", 3 },    { "abc", 0 },
                  { "+5", 0 },    { "", 0 },      { "1.9", 1 },      { "- 4", 0 },    { "2147483648", 2147483648LL },
                  { "-2147483648", -2147483648LL }, { "99999999999999999999999", most }, { "-99999999999999999999999", -most } };
    for (const auto& c : cases)
        EXPECT_EQ (StateBlock::leadingInteger (c.text), c.value) << c.text;
}

TEST (StateBlock, StoredProfileRoundTripsBitForBit)
{
    StillmereAudioProcessor source;
    const auto ramp = rampProfile();
    storeProfile (source, ramp);
    const auto block = saveState (source);
    EXPECT_EQ (rootOf (block)->getStringAttribute ("noiseProfileReady"), "1");

    StillmereAudioProcessor target;
    target.prepareToPlay (48000.0, 512);
    target.spectralState.learningNoiseProfile.store (true);
    target.spectralState.learnToggleRequested.store (true);
    const int generationBefore = generationOf (target);

    restore (target, block);

    EXPECT_TRUE (profileEquals (target, ramp));
    EXPECT_TRUE (target.hasNoiseProfile());
    EXPECT_EQ (target.getLearnProgress(), 1.0f);
    EXPECT_EQ (generationOf (target), generationBefore + 1);
    // A running learn pass and a pending toggle belong to the audio thread; a restore leaves them.
    EXPECT_TRUE (target.spectralState.learningNoiseProfile.load());
    EXPECT_TRUE (target.spectralState.learnToggleRequested.load());

    // The audio thread takes the restored profile over at its next block.
    target.spectralState.adoptStoredProfile();
    EXPECT_TRUE (target.spectralState.activeProfileReady);
    EXPECT_EQ (std::memcmp (target.spectralState.activeNoiseProfile, ramp.data(), sizeof (float) * ramp.size()), 0);

    EXPECT_EQ (saveState (target), block);
}

TEST (StateBlock, ParametersAndLearnValuesRoundTrip)
{
    StillmereAudioProcessor source;
    giveDistinctState (source);
    const auto block = saveState (source);

    StillmereAudioProcessor target;
    restore (target, block);

    for (const char* id : parameterIds)
        EXPECT_EQ (rawParameter (target, id), rawParameter (source, id)) << id;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (target.hissLearnFreq[i], source.hissLearnFreq[i]);
        EXPECT_EQ (target.hissLearnQ[i], source.hissLearnQ[i]);
        EXPECT_EQ (target.hissLearnDepth[i], source.hissLearnDepth[i]);
        EXPECT_EQ (target.hissLearnPeak[i], source.hissLearnPeak[i]);
    }
    EXPECT_EQ (target.hissLearnNoiseDb, -72.5f);
    EXPECT_EQ (target.hissLearnCount, 2);
    EXPECT_EQ (saveState (target), block);
}

TEST (StateBlock, RejectedBlocksChangeNothing)
{
    StillmereAudioProcessor reference;
    const auto valid = saveState (reference);

    auto withWord = [&valid] (int offset, juce::uint32 word)
    {
        auto block = valid;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (word);
        block.copyFrom (&littleEndian, offset, sizeof (littleEndian));
        return block;
    };
    auto rootRenamed = [&reference] (const juce::String& tag)
    {
        return editedBlock (reference, [&tag] (juce::XmlElement& root) { root.setTagName (tag); });
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "other magic", withWord (0, 0x21324357) },
        { "length 0", withWord (4, 0) },
        { "length with top bit", withWord (4, 0x80000000u | (juce::uint32) (valid.getSize() - 9)) },
        { "not XML", containerOf (juce::String ("PARAMETERS gate=1")) },
        { "cut XML", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "root PARAM", rootRenamed ("PARAM") },
        { "root PARAMETERS2", rootRenamed ("PARAMETERS2") },
        // The framework's parser would expand this entity into itself until the stack overflows.
        { "recursive entity", containerOf (juce::String ("<?xml version=\"1.0\"?> <!DOCTYPE PARAMETERS [<!ENTITY x \"y\" > "
                                                         "<!ENTITY a \"<b>&&&a;</b>\">]> <PARAMETERS>&a;</PARAMETERS>")) },
        // The framework's parser never returns from a processing instruction among the attributes.
        { "processing instruction inside the root", containerOf (juce::String ("<?xml version=\"1.0\"?> <PARAMETERS gate=\"1\" "
                                                                               "<?xml version=\"1.0\"?>/>")) },
        { "text ending inside a UTF-8 sequence", containerOfBytes ("<PARAMETERS gate=\"1\"/><!-\xF0") },
        { "overlong UTF-8", containerOfBytes ("<PARAMETERS a=\"\xC0\xBC\"/>") },
        { "nested 100000 deep", containerOf ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 100000)
                                             + juce::String::repeatedString ("</a>", 100000) + "</PARAMETERS>") },
    };

    for (const auto& c : cases)
    {
        StillmereAudioProcessor processor;
        giveDistinctState (processor);
        const auto before = saveState (processor);
        const int generation = generationOf (processor);

        restore (processor, c.block);

        EXPECT_EQ (saveState (processor), before) << c.name;
        EXPECT_EQ (generationOf (processor), generation) << c.name;
        EXPECT_TRUE (processor.hasNoiseProfile()) << c.name;
        EXPECT_EQ (processor.getLearnProgress(), 1.0f) << c.name;
    }

    StillmereAudioProcessor processor;
    giveDistinctState (processor);
    const auto before = saveState (processor);
    processor.setStateInformation (nullptr, 64);
    EXPECT_EQ (saveState (processor), before);
}

TEST (StateBlock, TextIsParsedOnlyWithoutDeclarationAndWithinTheTagLimit)
{
    auto withTags = [] (int count)
    {
        return "<PARAMETERS>" + juce::String::repeatedString ("<a/>", count - 1) + "</PARAMETERS>";
    };
    EXPECT_TRUE (StateBlock::isSafeToParse (withTags (StateBlock::maxElementTags)));
    EXPECT_FALSE (StateBlock::isSafeToParse (withTags (StateBlock::maxElementTags + 1)));
    EXPECT_TRUE (StateBlock::isSafeToParse ("<PARAMETERS>" + juce::String::repeatedString ("</a>", 2000)));
    EXPECT_FALSE (StateBlock::isSafeToParse ("<!DOCTYPE PARAMETERS><PARAMETERS/>"));
    EXPECT_TRUE (StateBlock::isSafeToParse ("<?xml version=\"1.0\"?><PARAMETERS/>"));
    EXPECT_FALSE (StateBlock::isSafeToParse ("<?xml version=\"1.0\"?><PARAMETERS a=\"1\" <?xml?>/>"));
    EXPECT_FALSE (StateBlock::isSafeToParse (" <?xml version=\"1.0\"?><PARAMETERS/>"));

    StillmereAudioProcessor processor;
    const auto fresh = saveState (processor);
    const auto text = StateBlock::containerText (fresh.getData(), (int) fresh.getSize());
    ASSERT_TRUE (text.has_value());
    EXPECT_TRUE (StateBlock::isSafeToParse (*text));

    // Many siblings count like deep nesting: a block is accepted up to the limit.
    for (const int extra : { StateBlock::maxElementTags - 9, StateBlock::maxElementTags - 8 })
    {
        const auto block = editedBlock (processor, [extra] (juce::XmlElement& root)
        {
            for (int i = 0; i < extra; ++i)
                root.createNewChildElement ("EXTRA");
        });
        StillmereAudioProcessor target;
        const int generation = generationOf (target);
        restore (target, block);
        EXPECT_EQ (generationOf (target), extra + 9 <= StateBlock::maxElementTags ? generation + 1 : generation) << extra;
    }
}

TEST (StateBlock, OnlyWellFormedUtf8IsText)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        { "plain <PARAMETERS/>", true },
        { "\xC3\xBC \xE2\x9C\x93 \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF", true },
        { "\xF2\xF2\xF2\xF2", false },       // other lead bytes where continuation bytes belong
        { "\xC2\x41", false },
        { "\xE2\x9C", false },                 // cut at the end
        { "\xC0\xBC", false },                 // overlong
        { "\xE0\x80\xBC", false },
        { "\xF0\x80\x80\xBC", false },
        { "\xED\xA0\x80", false },            // surrogate
        { "\xF4\x90\x80\x80", false },       // above U+10FFFF
        { "\x80", false },
        { "\xFF", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StateBlock::isStrictUtf8 (c.bytes.data(), (int) c.bytes.size()), c.valid)
            << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (StateBlock, TextEndsAtItsFirstZeroByteAndKeepsItsCharacters)
{
    StillmereAudioProcessor source;
    giveDistinctState (source);
    auto root = rootOf (saveState (source));
    root->setAttribute ("vendorNote", juce::String::fromUTF8 ("Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9D\x84\x9E"));
    const auto text = root->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();

    // Whatever follows a zero byte is not part of the text, however broken it is.
    StillmereAudioProcessor target;
    restore (target, containerOfBytes (text + std::string ("\0\xF0\xFF", 3)));
    EXPECT_EQ (rawParameter (target, "gate"), 0.8f);
    EXPECT_EQ (target.parameters.state.getProperty ("vendorNote").toString(), root->getStringAttribute ("vendorNote"));
    EXPECT_EQ (rootOf (saveState (target))->getStringAttribute ("vendorNote"), root->getStringAttribute ("vendorNote"));
}

TEST (StateBlock, LengthFieldBeyondTheDataReadsToTheEnd)
{
    StillmereAudioProcessor source;
    giveDistinctState (source);
    auto block = saveState (source);
    const auto longer = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() * 4);
    block.copyFrom (&longer, 4, sizeof (longer));

    StillmereAudioProcessor target;
    restore (target, block);
    EXPECT_TRUE (profileEquals (target, rampProfile()));
    EXPECT_EQ (rawParameter (target, "gate"), 0.8f);
}

TEST (StateBlock, ProfileIsRestoredOnlyWhenMarkedReadyAndComplete)
{
    StillmereAudioProcessor source;
    giveDistinctState (source);
    const auto payload = StateBlock::encodeProfile (rampProfile()).fromFirstOccurrenceOf (".", false, false);

    const struct
    {
        const char* ready;
        juce::String profileText;
        bool restored;
    } cases[] = {
        { "1", "2052." + payload, true },
        { "true", "2052." + payload, true },
        { " YES ", "2052." + payload, true },
        { "2", "2052." + payload, true },
        { "0", "2052." + payload, false },
        { "false", "2052." + payload, false },
        { nullptr, "2052." + payload, false },
        { "1", "2048." + payload, false },
        { "1", "2052" + payload.removeCharacters ("."), false },
        { "1", "-1." + payload, false },
        { "1", "9999999999." + payload, false },
        { "1", {}, false },
    };

    for (const auto& c : cases)
    {
        const auto block = editedBlock (source, [&c] (juce::XmlElement& root)
        {
            if (c.ready != nullptr)
                root.setAttribute ("noiseProfileReady", c.ready);
            else
                root.removeAttribute ("noiseProfileReady");
            if (c.profileText.isNotEmpty())
                root.setAttribute ("noiseProfileB64", c.profileText);
            else
                root.removeAttribute ("noiseProfileB64");
        });

        StillmereAudioProcessor target;
        storeProfile (target, rampProfile());
        const int generation = generationOf (target);
        restore (target, block);

        const auto label = juce::String (c.ready != nullptr ? c.ready : "(none)") + " " + c.profileText.substring (0, 6);
        EXPECT_EQ (target.hasNoiseProfile(), c.restored) << label;
        EXPECT_EQ (target.getLearnProgress(), c.restored ? 1.0f : 0.0f) << label;
        EXPECT_EQ (generationOf (target), generation + 1) << label;
        EXPECT_TRUE (c.restored ? profileEquals (target, rampProfile()) : profileIsEmpty (target)) << label;
        // The block is accepted either way: its parameters and learn values are in force.
        EXPECT_EQ (rawParameter (target, "gate"), 0.8f) << label;
        EXPECT_EQ (target.hissLearnCount, 2) << label;
    }
}

TEST (StateBlock, NegativeAndNaNBinsAreRestoredAsZero)
{
    StateBlock::Profile profile = rampProfile();
    profile[10] = -1.0f;
    profile[11] = std::numeric_limits<float>::quiet_NaN();
    profile[12] = -std::numeric_limits<float>::quiet_NaN();
    profile[13] = -std::numeric_limits<float>::infinity();
    profile[14] = std::numeric_limits<float>::infinity();
    profile[15] = -0.0f;
    profile[16] = -std::numeric_limits<float>::denorm_min();

    StillmereAudioProcessor source;
    const auto block = editedBlock (source, [&profile] (juce::XmlElement& root)
    {
        root.setAttribute ("noiseProfileReady", "1");
        root.setAttribute ("noiseProfileB64", StateBlock::encodeProfile (profile));
    });

    StillmereAudioProcessor target;
    restore (target, block);
    ASSERT_TRUE (target.hasNoiseProfile());

    const auto& restored = target.spectralState.noiseProfile;
    for (int k : { 10, 11, 12, 13, 15, 16 })
    {
        EXPECT_EQ (restored[k], 0.0f) << k;
        EXPECT_FALSE (std::signbit (restored[k])) << k;
    }
    EXPECT_EQ (restored[14], std::numeric_limits<float>::infinity());
    EXPECT_EQ (restored[9], profile[9]);
    EXPECT_EQ (restored[17], profile[17]);
}

TEST (StateBlock, LearnValuesTakeDefaultsAndLimits)
{
    StillmereAudioProcessor source;
    const auto withoutLearnKeys = editedBlock (source, [] (juce::XmlElement& root)
    {
        for (int i = root.getNumAttributes(); --i >= 0;)
            if (root.getAttributeName (i).startsWith ("hissLearn"))
                root.removeAttribute (root.getAttributeName (i));
    });

    StillmereAudioProcessor target;
    giveDistinctState (target);
    restore (target, withoutLearnKeys);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (target.hissLearnFreq[i], 0.0f);
        EXPECT_EQ (target.hissLearnQ[i], 12.0f);
        EXPECT_EQ (target.hissLearnDepth[i], 0.0f);
        EXPECT_EQ (target.hissLearnPeak[i], -120.0f);
    }
    EXPECT_EQ (target.hissLearnNoiseDb, -90.0f);
    EXPECT_EQ (target.hissLearnCount, 0);

    const struct
    {
        juce::String stored;
        int restored;
    } counts[] = { { "7", 3 }, { "-2", 0 }, { "3", 3 }, { "1", 1 }, { "2.9", 2 }, { "abc", 0 },
                   { "4294967297", 3 }, { "-2147483648", 0 }, { "99999999999999999999999", 3 } };
    for (const auto& c : counts)
    {
        restore (target, editedBlock (source, [&c] (juce::XmlElement& root)
        {
            root.setAttribute ("hissLearnCount", c.stored);
            root.setAttribute ("hissLearnQ1", "not a number");
            root.setAttribute ("hissLearnNoiseDb", "-60.25dB");
        }));
        EXPECT_EQ (target.hissLearnCount, c.restored) << c.stored;
        EXPECT_EQ (target.hissLearnQ[1], 0.0f);
        EXPECT_EQ (target.hissLearnNoiseDb, -60.25f);
    }

    // The member itself is limited on the way out, too.
    const struct
    {
        int member;
        const char* written;
    } saved[] = { { 9, "3" }, { -4, "0" }, { 1, "1" } };
    for (const auto& c : saved)
    {
        target.hissLearnCount = c.member;
        EXPECT_EQ (rootOf (saveState (target))->getStringAttribute ("hissLearnCount"), c.written) << c.member;
    }
}

TEST (StateBlock, UnknownAttributesAndOrderSurviveEverySave)
{
    StillmereAudioProcessor source;
    giveDistinctState (source);
    const auto block = editedBlock (source, [] (juce::XmlElement& root)
    {
        // Another writer's order: the processor's keys keep their places within it.
        const auto count = root.getStringAttribute ("hissLearnCount");
        root.removeAttribute ("hissLearnCount");
        auto reordered = std::make_unique<juce::XmlElement> (root.getTagName());
        reordered->setAttribute ("hissLearnCount", count);
        reordered->setAttribute ("vendorNote", "a \"quoted\" <note> & more");
        for (int i = 0; i < root.getNumAttributes(); ++i)
            reordered->setAttribute (root.getAttributeName (i), root.getAttributeValue (i));
        reordered->setAttribute ("zExtra", "42");
        for (auto* child : root.getChildIterator())
            reordered->addChildElement (new juce::XmlElement (*child));
        reordered->createNewChildElement ("EXTRA")->setAttribute ("kept", "yes");
        root = *reordered;
    });

    StillmereAudioProcessor target;
    restore (target, block);
    auto again = saveState (target);
    for (int round = 0; round < 2; ++round)
    {
        const auto root = rootOf (again);
        EXPECT_EQ (root->getAttributeName (0), "hissLearnCount");
        EXPECT_EQ (root->getAttributeName (1), "vendorNote");
        EXPECT_EQ (root->getAttributeName (2), "noiseProfileReady");
        EXPECT_EQ (root->getAttributeName (root->getNumAttributes() - 1), "zExtra");
        EXPECT_EQ (root->getStringAttribute ("vendorNote"), "a \"quoted\" <note> & more");
        EXPECT_EQ (root->getStringAttribute ("zExtra"), "42");
        ASSERT_NE (root->getChildByName ("EXTRA"), nullptr);
        EXPECT_EQ (root->getChildByName ("EXTRA")->getStringAttribute ("kept"), "yes");

        StillmereAudioProcessor next;
        restore (next, again);
        again = saveState (next);
    }
    EXPECT_EQ (again, saveState (target));
}

TEST (StateBlock, ParametersMissingFromTheBlockTakeTheirDefaults)
{
    StillmereAudioProcessor source;
    const auto block = editedBlock (source, [] (juce::XmlElement& root)
    {
        root.removeChildElement (root.getChildByAttribute ("id", "gate"), true);
        root.getChildByAttribute ("id", "tailLength")->removeAttribute ("value");
        root.getChildByAttribute ("id", "hiss")->setAttribute ("value", "0.5");
    });

    StillmereAudioProcessor target;
    giveDistinctState (target);
    restore (target, block);
    for (const char* id : parameterIds)
        EXPECT_EQ (rawParameter (target, id), std::strcmp (id, "hiss") == 0 ? 0.5f : rawParameter (source, id)) << id;

    const auto saved = rootOf (saveState (target));
    ASSERT_NE (saved->getChildByAttribute ("id", "gate"), nullptr);
    EXPECT_EQ (saved->getChildByAttribute ("id", "gate")->getStringAttribute ("value"),
               rootOf (saveState (source))->getChildByAttribute ("id", "gate")->getStringAttribute ("value"));
}

TEST (StateBlock, RootTagIsMatchedIgnoringCaseAndKept)
{
    StillmereAudioProcessor source;
    giveDistinctState (source);
    const auto block = editedBlock (source, [] (juce::XmlElement& root) { root.setTagName ("parameters"); });

    StillmereAudioProcessor target;
    restore (target, block);
    EXPECT_EQ (rawParameter (target, "tailLength"), 400.0f);
    EXPECT_TRUE (target.hasNoiseProfile());
    const auto saved = saveState (target);
    EXPECT_EQ (rootOf (saved)->getTagName(), "parameters");
    EXPECT_TRUE (xmlTextOf (saved).contains ("?> <parameters "));
}

TEST (StateBlock, BinaryAttributesAreKeptAndImpossibleOnesStayText)
{
    StillmereAudioProcessor source;
    const auto block = editedBlock (source, [] (juce::XmlElement& root)
    {
        root.setAttribute ("base64:blob", "3.gI1X");
        root.setAttribute ("base64:negative", "-1.gI1X");
        root.setAttribute ("base64:huge", "2000000000.gI1X");
        root.setAttribute ("base64:beyondRange", "99999999999999999999.gI1X");
        root.setAttribute ("base64:oneByteTooMany", "4.gI1X");
        root.setAttribute ("base64:", "3.gI1X");
    });

    StillmereAudioProcessor target;
    restore (target, block);
    const auto blob = target.parameters.state.getProperty ("blob");
    ASSERT_NE (blob.getBinaryData(), nullptr);
    EXPECT_EQ (*blob.getBinaryData(), juce::MemoryBlock ("abc", 3));

    const auto root = rootOf (saveState (target));
    EXPECT_EQ (root->getStringAttribute ("base64:blob"), "3.gI1X");
    EXPECT_EQ (root->getStringAttribute ("base64:negative"), "-1.gI1X");
    EXPECT_EQ (root->getStringAttribute ("base64:huge"), "2000000000.gI1X");
    EXPECT_EQ (root->getStringAttribute ("base64:beyondRange"), "99999999999999999999.gI1X");
    EXPECT_EQ (root->getStringAttribute ("base64:oneByteTooMany"), "4.gI1X");
    EXPECT_EQ (root->getStringAttribute ("base64:"), "3.gI1X");
}

TEST (StateBlock, RestoredStateIsInForceForTheAudio)
{
    StillmereAudioProcessor source;
    testing_support::setAllStagesAtRest (source);
    setParameter (source, "bypass", 1.0f);
    const auto bypassed = saveState (source);

    StillmereAudioProcessor target;
    target.prepareToPlay (48000.0, 256);
    setParameter (target, "gate", 1.0f);
    restore (target, bypassed);

    juce::AudioBuffer<float> quiet (2, 256);
    quiet.clear();
    quiet.setSample (0, 100, 0.001f);
    auto output = quiet;
    testing_support::processInBlocks (target, output, 256);
    EXPECT_TRUE (testing_support::buffersIdentical (output, quiet));
    EXPECT_EQ (target.outputLevel.load(), 0.001f);
}

TEST (StateBlock, RestoreDuringALearnPassIsReplacedWhenThePassFinishes)
{
    StillmereAudioProcessor source;
    storeProfile (source, rampProfile());
    const auto withProfile = saveState (source);

    testing_support::PreparedProcessor chain;
    auto& processor = chain.processor;
    testing_support::setAllStagesAtRest (processor);
    auto& spectral = processor.spectralState;
    processor.requestLearnToggle();
    for (int block = 0; block < 8; ++block)
    {
        auto noise = testing_support::makeNoise (2, 512, 0.05f, 300u + (unsigned) block);
        chain.process (noise);
    }
    ASSERT_TRUE (processor.isLearningNoiseProfile());
    const int framesBeforeRestore = spectral.learnedFrameCount;
    ASSERT_GT (framesBeforeRestore, 0);

    // The restore publishes its profile but leaves the pass running with the frames it has.
    restore (processor, withProfile);
    EXPECT_TRUE (profileEquals (processor, rampProfile()));
    EXPECT_TRUE (processor.isLearningNoiseProfile());
    auto noise = testing_support::makeNoise (2, 2048, 0.05f, 400u);
    chain.process (noise);
    EXPECT_TRUE (processor.isLearningNoiseProfile());
    EXPECT_GT (spectral.learnedFrameCount, framesBeforeRestore);
    EXPECT_EQ (std::memcmp (spectral.activeNoiseProfile, rampProfile().data(), sizeof (spectral.activeNoiseProfile)), 0);

    // Finishing the pass (the toggle is taken by the next processed block) replaces the restored profile.
    StateBlock::Profile learned;
    for (int k = 0; k < numProfileBins; ++k)
        learned[(size_t) k] = static_cast<float> (spectral.noiseAccumulator[k] / spectral.learnedFrameCount);
    processor.requestLearnToggle();
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    chain.process (silence);

    EXPECT_FALSE (processor.isLearningNoiseProfile());
    EXPECT_TRUE (processor.hasNoiseProfile());
    EXPECT_EQ (processor.getLearnProgress(), 1.0f);
    EXPECT_TRUE (profileEquals (processor, learned));
    EXPECT_EQ (std::memcmp (spectral.activeNoiseProfile, learned.data(), sizeof (spectral.activeNoiseProfile)), 0);
    EXPECT_FALSE (profileEquals (processor, rampProfile()));

    // A later save carries the learned profile, not the restored one.
    StillmereAudioProcessor reloaded;
    restore (reloaded, saveState (processor));
    EXPECT_TRUE (profileEquals (reloaded, learned));
}
