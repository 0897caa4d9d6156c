/*
 * Tests the reading, writing and rate conversion of noise profile JSON, then the processor store
 * built on them. Each Document field holds one key's raw JSON value. A case changes one field
 * through documentWith, and readText captures the reader's verdict. readText pre-fills its outputs
 * with sentinels, so a refused read can be shown to leave them untouched. The writer tests fix the
 * exact CRLF multi-line layout and check that written text reads back bit for bit. The store tests
 * run a prepared processor through ProfileStoreRig and compare its stored profile, generation
 * counter and learn progress before and after loads, saves and learn passes.
 */
#include "TestHelpers.h"
#include "processor/NoiseProfileJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The reader's four refusal messages are compared exactly, so any change to the reader's wording
// has to be made here as well.
const juce::String unsupported = "This is not a supported Stillmere Noise Profile.";
const juce::String invalidRate = "The profile has an invalid sample rate.";
const juce::String incomplete = "The profile spectrum is incomplete.";
const juce::String invalidData = "The profile contains invalid spectrum data.";

// Joins count copies of entry with ", " inside brackets. For example, count 3 with "1" gives "[1,
// 1, 1]", and count 0 gives "[]".
std::string repeatedEntries (int count, const std::string& entry)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "" : ", ") + entry;
    return "[" + text + "]";
}

// The JSON text of each key's value; an empty optional leaves the key out.
struct Document
{
    // The defaults together form a document the reader accepts: the format string, version 1,
    // fftSize 1024, rate 48000 and numProfileBins entries of 0.5.
    std::optional<std::string> format = "\"Stillmere Noise Profile\"";
    std::optional<std::string> version = "1";
    std::optional<std::string> fftSize = "1024";
    std::optional<std::string> sampleRate = "48000";
    std::optional<std::string> power = repeatedEntries (numProfileBins, "0.5");

    // Writes each present key as "key": value, separates them with commas and wraps the result in
    // braces, with no line breaks or indentation.
    std::string text() const
    {
        std::string body;
        const auto add = [&body] (const char* key, const std::optional<std::string>& value) {
            // Only the first key written goes without a leading comma, so resetting any field,
            // power included, still gives well-formed JSON.
            if (value)
                body += std::string (body.empty() ? "" : ",") + "\"" + key + "\": " + *value;
        };
        add ("power", power); // the reader does not depend on the order of the keys
        add ("format", format);
        add ("version", version);
        add ("fftSize", fftSize);
        add ("sampleRate", sampleRate);
        return "{" + body + "}";
    }
};

// Starts from the accepted defaults and lets the lambda change or reset fields, so each case
// differs from a valid document only in what the lambda touches.
template <typename Change>
std::string documentWith (Change change)
{
    Document document;
    change (document);
    return document.text();
}

// Builds a full-length array of 0.5 with the entry at index replaced by raw JSON text. An index
// outside 0 to numProfileBins - 1 replaces nothing.
std::string powerWithEntry (int index, const std::string& entry)
{
    std::string text = "[";
    for (int i = 0; i < numProfileBins; ++i)
        text += (i == 0 ? "" : ",") + (i == index ? entry : std::string ("0.5"));
    return text + "]";
}

// Mirrors the reader's output parameters, with power as a fixed array of the profile's size.
struct ReadOutcome
{
    bool accepted;
    juce::String errorMessage;
    float power[numProfileBins];
    double sampleRate;
};

// Sentinels that an accepted read overwrites: a non-empty message, -1 in every bin and a rate of
// -1. The valid case expects an empty message, which shows that success clears the message.
// Refused cases check that the -1 values survive.
ReadOutcome readText (const std::string& text)
{
    ReadOutcome outcome {};
    outcome.errorMessage = "previous message";
    std::fill (std::begin (outcome.power), std::end (outcome.power), -1.0f);
    outcome.sampleRate = -1.0;
    outcome.accepted = NoiseProfileJson::read (juce::String (text), outcome.power, outcome.sampleRate, outcome.errorMessage);
    return outcome;
}

// Fills bins with k squared divided by 8, a strictly rising ramp, so an interpolated value differs
// from both neighbours. For example, bin 4 is 2.0 and bin 5 is 3.125.
void fillRamp (float (&profile)[numProfileBins])
{
    for (int k = 0; k < numProfileBins; ++k)
        profile[k] = (float) (k * k) * 0.125f;
}
} // namespace

// The whole text is compared as one string, so any change in indentation, line endings, key order
// or number formatting fails here. 2^-15 is written in plain decimal, while 2^-20 and 1.0e6 take
// exponent form.
TEST (NoiseProfileJson, WriterLayoutIsTheFrameworksMultiLineForm)
{
    float power[numProfileBins] {};
    power[0] = 0.25f;
    power[1] = 0.000030517578125f;
    power[2] = 9.5367431640625e-7f;
    power[3] = 0.0f;
    power[4] = 1.5f;
    power[5] = 1.0e6f;
    power[512] = 3.0f;

    juce::String expected = "{\r\n"
                            "  \"format\": \"Stillmere Noise Profile\",\r\n"
                            "  \"version\": 1,\r\n"
                            "  \"fftSize\": 1024,\r\n"
                            "  \"sampleRate\": 48000.0,\r\n"
                            "  \"power\": [\r\n"
                            "    0.25,\r\n"
                            "    0.000030517578125,\r\n"
                            "    9.5367431640625e-7,\r\n"
                            "    0.0,\r\n"
                            "    1.5,\r\n"
                            "    1.0e6,\r\n";
    // Bins 6 to 511 were zero-initialised and each gives a "0.0," line. Bin 512 is last and has no
    // comma, which makes 513 entries in all.
    for (int k = 6; k < 512; ++k)
        expected << "    0.0,\r\n";
    expected << "    3.0\r\n"
                "  ]\r\n"
                "}";

    EXPECT_EQ (NoiseProfileJson::write (power, 48000.0), expected);
}

// Infinity in bin 7 is written as null, and the reader turns null into 0, so a non-finite bin does
// not survive a round trip. The rate 44100.5 is written unrounded.
TEST (NoiseProfileJson, WriterWritesTheRateAsGivenAndNonFiniteBinsAsNull)
{
    float power[numProfileBins] {};
    power[7] = std::numeric_limits<float>::infinity();
    const auto text = NoiseProfileJson::write (power, 44100.5);
    EXPECT_TRUE (text.contains ("\r\n  \"sampleRate\": 44100.5,\r\n"));
    // Matching the zero before and after the null pins the null to bin 7's place in the array.
    EXPECT_TRUE (text.contains ("\r\n    0.0,\r\n    null,\r\n    0.0,\r\n"));

    // The reader takes null as 0.
    ReadOutcome outcome = readText (text.toStdString());
    ASSERT_TRUE (outcome.accepted);
    EXPECT_EQ (outcome.power[7], 0.0f);
}

// Each case either expects acceptance or exactly one message. The accepted cases show the reader's
// rules: trailing text is allowed, version and fftSize may be text or have a fraction, and rates
// from 8000 to 384000 inclusive pass. The power array must have exactly numProfileBins entries. A
// negative entry is refused, while -0.0, null and text entries are accepted.
TEST (NoiseProfileJson, ReaderChecksAndMessages)
{
    const struct
    {
        const char* name;
        std::string text;
        juce::String message; // empty: accepted
    } cases[] = {
        { "valid document", Document().text(), {} },
        { "empty text", "", unsupported },
        { "white space only", " \r\n\t ", unsupported },
        { "array", "[]", unsupported },
        { "array of a document", "[" + Document().text() + "]", unsupported },
        { "trailing text after the object is ignored", Document().text() + " trailing", {} },
        { "format in other letter case", documentWith ([] (auto& d) { d.format = "\"stillmere noise profile\""; }), unsupported },
        { "format missing", documentWith ([] (auto& d) { d.format.reset(); }), unsupported },
        { "format with a trailing space", documentWith ([] (auto& d) { d.format = "\"Stillmere Noise Profile \""; }), unsupported },
        { "version 1.0", documentWith ([] (auto& d) { d.version = "1.0"; }), {} },
        { "version 1.9 truncates to 1", documentWith ([] (auto& d) { d.version = "1.9"; }), {} },
        { "version as text", documentWith ([] (auto& d) { d.version = "\"1\""; }), {} },
        { "version 2", documentWith ([] (auto& d) { d.version = "2"; }), unsupported },
        { "version 0", documentWith ([] (auto& d) { d.version = "0"; }), unsupported },
        { "version missing", documentWith ([] (auto& d) { d.version.reset(); }), unsupported },
        { "fftSize 1024.0", documentWith ([] (auto& d) { d.fftSize = "1024.0"; }), {} },
        { "fftSize 512", documentWith ([] (auto& d) { d.fftSize = "512"; }), unsupported },
        { "fftSize missing", documentWith ([] (auto& d) { d.fftSize.reset(); }), unsupported },
        { "sampleRate 8000", documentWith ([] (auto& d) { d.sampleRate = "8000"; }), {} },
        { "sampleRate 384000", documentWith ([] (auto& d) { d.sampleRate = "384000"; }), {} },
        { "sampleRate as text", documentWith ([] (auto& d) { d.sampleRate = "\"44100\""; }), {} },
        { "sampleRate just below 8000", documentWith ([] (auto& d) { d.sampleRate = "7999.999"; }), invalidRate },
        { "sampleRate just above 384000", documentWith ([] (auto& d) { d.sampleRate = "384000.001"; }), invalidRate },
        { "sampleRate missing", documentWith ([] (auto& d) { d.sampleRate.reset(); }), invalidRate },
        { "sampleRate text without a number", documentWith ([] (auto& d) { d.sampleRate = "\"fast\""; }), invalidRate },
        { "sampleRate negative", documentWith ([] (auto& d) { d.sampleRate = "-48000"; }), invalidRate },
        { "sampleRate beyond double range", documentWith ([] (auto& d) { d.sampleRate = "1e999"; }), invalidRate },
        { "power with 512 entries", documentWith ([] (auto& d) { d.power = repeatedEntries (512, "1"); }), incomplete },
        { "power with 514 entries", documentWith ([] (auto& d) { d.power = repeatedEntries (514, "1"); }), incomplete },
        { "power as an object", documentWith ([] (auto& d) { d.power = "{\"0\": 1}"; }), incomplete },
        { "power as text", documentWith ([] (auto& d) { d.power = "\"1, 2, 3\""; }), incomplete },
        { "power missing", documentWith ([] (auto& d) { d.power.reset(); }), incomplete },
        { "power entry slightly negative", documentWith ([] (auto& d) { d.power = powerWithEntry (300, "-0.000001"); }), invalidData },
        { "power entry beyond double range", documentWith ([] (auto& d) { d.power = powerWithEntry (512, "1e999"); }), invalidData },
        { "power entry negative zero", documentWith ([] (auto& d) { d.power = powerWithEntry (0, "-0.0"); }), {} },
        { "power entry null", documentWith ([] (auto& d) { d.power = powerWithEntry (1, "null"); }), {} },
        { "power entry text", documentWith ([] (auto& d) { d.power = powerWithEntry (2, "\"abc\""); }), {} },
        { "unknown keys are ignored", "{\"comment\": [1, 2], " + Document().text().substr (1), {} },
        // The first failing check decides the message.
        { "bad version before bad rate", documentWith ([] (auto& d) { d.version = "3"; d.sampleRate = "5"; }), unsupported },
        { "bad rate before short spectrum", documentWith ([] (auto& d) { d.sampleRate = "5"; d.power = "[]"; }), invalidRate },
        { "short spectrum before bad entries", documentWith ([] (auto& d) { d.power = repeatedEntries (3, "-1"); }), incomplete },
    };

    for (const auto& c : cases)
    {
        const auto outcome = readText (c.text);
        // An empty expected message doubles as the expected acceptance flag.
        EXPECT_EQ (outcome.accepted, c.message.isEmpty()) << c.name;
        EXPECT_EQ (outcome.errorMessage, c.message) << c.name;
        // Only the first bin and the rate are checked against the sentinels. A refusal leaving
        // them at -1 shows the reader wrote nothing to its outputs.
        if (! outcome.accepted)
        {
            // A refused document writes nothing.
            EXPECT_EQ (outcome.power[0], -1.0f) << c.name;
            EXPECT_EQ (outcome.sampleRate, -1.0) << c.name;
        }
    }
}

// The message is "Invalid JSON: " followed by the parser's line:column and error text. "123" is
// valid JSON, but the top level must be an object or an array, so it fails at 1:1. By contrast,
// "[]" parses and then gets the unsupported message.
TEST (NoiseProfileJson, TextThatDoesNotParseNamesTheParserError)
{
    for (const char* text : { "123", "{", "{\"format\": }", "true", "{\"a\" 1}" })
    {
        const auto outcome = readText (text);
        EXPECT_FALSE (outcome.accepted) << text;
        EXPECT_TRUE (outcome.errorMessage.startsWith ("Invalid JSON: ")) << text;
        EXPECT_TRUE (outcome.errorMessage.contains (": error: ")) << outcome.errorMessage;
    }
    EXPECT_EQ (readText ("123").errorMessage, "Invalid JSON: 1:1: error: Expected '{' or '['");
}

// A non-default rate and one changed bin come back as given. Bin 11 keeping 0.5 shows that the
// entries are not shifted.
TEST (NoiseProfileJson, ReaderKeepsTheDocumentsValuesAndRate)
{
    const auto outcome = readText (documentWith ([] (auto& d) {
        d.sampleRate = "44100.25";
        d.power = powerWithEntry (10, "0.1");
    }));
    ASSERT_TRUE (outcome.accepted);
    EXPECT_TRUE (outcome.errorMessage.isEmpty());
    EXPECT_EQ (outcome.sampleRate, 44100.25);
    EXPECT_EQ (outcome.power[10], 0.1f); // the nearest float of the double
    EXPECT_EQ (outcome.power[11], 0.5f);
}

// 1e300 fits in a double but not in a float. The reader clamps it to the largest float rather than
// infinity, so writing it again gives a finite number instead of null, which would read back as 0.
TEST (NoiseProfileJson, PowerBeyondTheFloatRangeStaysFinite)
{
    const auto outcome = readText (documentWith ([] (auto& d) { d.power = powerWithEntry (3, "1e300"); }));
    ASSERT_TRUE (outcome.accepted);
    EXPECT_EQ (outcome.power[3], std::numeric_limits<float>::max());

    // So a save and a load keep the bin as it was.
    const auto saved = NoiseProfileJson::write (outcome.power, 48000.0);
    const auto reloaded = readText (saved.toStdString());
    ASSERT_TRUE (reloaded.accepted);
    EXPECT_EQ (reloaded.power[3], std::numeric_limits<float>::max());
}

// Mantissas from 1 to 1.512, exponents from -60 to 29 and a division by 3 give values needing many
// decimal digits. This checks that the writer emits enough digits for an exact round trip. Zero,
// the smallest denormal and the largest float cover the edge cases.
TEST (NoiseProfileJson, WrittenDocumentReadsBackBitForBit)
{
    float power[numProfileBins];
    for (int k = 0; k < numProfileBins; ++k)
        power[k] = std::ldexp (1.0f + (float) k / 1000.0f, (k % 90) - 60) / 3.0f;
    power[0] = 0.0f;
    power[1] = std::numeric_limits<float>::denorm_min();
    power[2] = std::numeric_limits<float>::max();

    const auto outcome = readText (NoiseProfileJson::write (power, 96000.0).toStdString());
    ASSERT_TRUE (outcome.accepted);
    EXPECT_EQ (outcome.sampleRate, 96000.0);
    for (int k = 0; k < numProfileBins; ++k)
        ASSERT_EQ (outcome.power[k], power[k]) << k;
}

// Target bin j is taken from profile position j times targetRate over sourceRate, interpolated
// linearly between the neighbouring bins. Positions past the last bin give 0.
TEST (NoiseProfileJson, RateConversion)
{
    float source[numProfileBins];
    fillRamp (source);
    float target[numProfileBins];

    // 96 kHz onto 48 kHz: target bin j sits at profile position j / 2.
    NoiseProfileJson::convertToRate (source, 96000.0, 48000.0, target);
    for (int j = 0; j < numProfileBins; ++j)
    {
        const int i = j / 2;
        // Odd j lands halfway between bins i and i + 1. The comparison is exact, so this float
        // expression's order of operations matters.
        const float expected = (j % 2 == 0) ? source[i] : (source[i + 1] - source[i]) * 0.5f + source[i];
        ASSERT_EQ (target[j], expected) << j;
    }
    // For j = 512 the position is 256 exactly, so the bin is copied.
    EXPECT_EQ (target[512], source[256]);

    // 24 kHz onto 48 kHz: bin j takes profile bin 2j, bin 256 the highest one, the rest is above the profile.
    NoiseProfileJson::convertToRate (source, 24000.0, 48000.0, target);
    for (int j = 0; j <= 255; ++j)
        ASSERT_EQ (target[j], source[2 * j]) << j;
    EXPECT_EQ (target[256], source[512]);
    for (int j = 257; j < numProfileBins; ++j)
        ASSERT_EQ (target[j], 0.0f) << j;

    // Rates closer than half a hertz copy, half a hertz apart converts.
    NoiseProfileJson::convertToRate (source, 48000.4, 48000.0, target);
    EXPECT_TRUE (std::equal (std::begin (source), std::end (source), target));
    // At 0.5 Hz apart, bin 400 maps to 400 times 48000 over 48000.5, about 399.996, so on the
    // rising ramp its value falls strictly between source bins 399 and 400.
    NoiseProfileJson::convertToRate (source, 48000.5, 48000.0, target);
    EXPECT_EQ (target[0], source[0]);
    EXPECT_LT (target[400], source[400]);
    EXPECT_GT (target[400], source[399]);
    // Bin 512 maps to about 511.995, which interpolates between bins 511 and 512 with that
    // fraction.
    EXPECT_EQ (target[512], (source[512] - source[511]) * (float) (512.0 * 48000.0 / 48000.5 - 511.0) + source[511]);
}

// A negative bin and a NaN bin go through both the equal-rate path and a real conversion at 47000.
// NaN compares false with >= 0, so a NaN output would also fail.
TEST (NoiseProfileJson, ConversionNeverYieldsNegativeOrNotANumber)
{
    float source[numProfileBins] {};
    source[10] = -2.0f;
    source[11] = std::nanf ("");
    float target[numProfileBins];
    for (const double rate : { 48000.0, 47000.0 })
    {
        NoiseProfileJson::convertToRate (source, rate, 48000.0, target);
        for (float value : target)
            ASSERT_TRUE (value >= 0.0f) << rate;
    }
}

// The processor's store around the pure pieces.

namespace
{
// Prepares a stereo processor at the given rate. Each process call feeds fresh noise, because the
// seed advances, in blocks of 512.
struct ProfileStoreRig
{
    explicit ProfileStoreRig (double rate = 48000.0)
    {
        testing_support::prepareProcessor (processor, 2, rate);
    }

    void process (int samples)
    {
        auto buffer = testing_support::makeNoise (2, samples, 0.1f, seed++);
        testing_support::processInBlocks (processor, buffer, 512);
    }

    StillmereAudioProcessor processor;
    unsigned seed = 1;
};

// Copies the stored profile into a vector so that whole arrays can be compared with EXPECT_EQ.
std::vector<float> storedProfile (const StillmereAudioProcessor& processor)
{
    return { std::begin (processor.spectralState.noiseProfile), std::end (processor.spectralState.noiseProfile) };
}
} // namespace

// A successful load returns true, empties the message, counts as a complete profile with learn
// progress 1 and raises the generation by exactly one.
TEST (NoiseProfileStore, LoadStoresPublishesAndEmptiesTheMessage)
{
    ProfileStoreRig p;
    auto& state = p.processor.spectralState;
    const int generation = state.profileGeneration.load();
    juce::String message = "old";
    ASSERT_TRUE (p.processor.loadNoiseProfileFromJson (documentWith ([] (auto& d) { d.power = powerWithEntry (9, "2.5"); }), message));
    EXPECT_TRUE (message.isEmpty());
    EXPECT_TRUE (p.processor.hasNoiseProfile());
    EXPECT_EQ (p.processor.getLearnProgress(), 1.0f);
    EXPECT_EQ (state.profileGeneration.load(), generation + 1);
    EXPECT_EQ (state.noiseProfile[9], 2.5f);
    EXPECT_EQ (state.noiseProfile[10], 0.5f);

    // The active profile is only taken up while a block is processed, so a block has to run before
    // activeNoiseProfile shows the load.
    p.process (64);
    EXPECT_TRUE (state.activeProfileReady);
    EXPECT_EQ (state.activeNoiseProfile[9], 2.5f);
}

// The three refusals fail at different stages: a top-level array (unsupported), a parse error and
// a negative entry (invalid data). The state from the first load must survive each one.
TEST (NoiseProfileStore, RefusedLoadChangesNothing)
{
    ProfileStoreRig p;
    auto& state = p.processor.spectralState;
    juce::String message;
    ASSERT_TRUE (p.processor.loadNoiseProfileFromJson (Document().text(), message));
    const auto before = storedProfile (p.processor);
    const int generation = state.profileGeneration.load();

    for (const auto& text : { std::string ("[]"), std::string ("{"), documentWith ([] (auto& d) { d.power = powerWithEntry (5, "-1"); }) })
    {
        EXPECT_FALSE (p.processor.loadNoiseProfileFromJson (text, message)) << text;
        EXPECT_FALSE (message.isEmpty());
        EXPECT_EQ (storedProfile (p.processor), before);
        EXPECT_EQ (state.profileGeneration.load(), generation);
        EXPECT_TRUE (p.processor.hasNoiseProfile());
        EXPECT_EQ (p.processor.getLearnProgress(), 1.0f);
    }
}

// Prepared at 96 kHz with a 48 kHz document, so j times 96000 over 48000 gives 2j.
TEST (NoiseProfileStore, LoadConvertsToTheCurrentProcessingRate)
{
    ProfileStoreRig p (96000.0);
    float power[numProfileBins];
    fillRamp (power);
    juce::String message;
    ASSERT_TRUE (p.processor.loadNoiseProfileFromJson (NoiseProfileJson::write (power, 48000.0), message));
    // Target bin j at 96 kHz is profile position 2j at 48 kHz.
    EXPECT_EQ (p.processor.spectralState.noiseProfile[100], power[200]);
    // Bin 300 maps to position 600, past the last profile bin 512, so it becomes 0.
    EXPECT_EQ (p.processor.spectralState.noiseProfile[300], 0.0f);
}

// Before any prepare or learn pass, there is no profile, and saving gives empty text.
TEST (NoiseProfileStore, SaveWritesTheStoredProfileAtTheCurrentRate)
{
    StillmereAudioProcessor processor;
    EXPECT_TRUE (processor.createNoiseProfileJson().isEmpty());

    testing_support::prepareProcessor (processor, 2, 44100.0);
    processor.requestLearnToggle();
    auto noise = testing_support::makeNoise (2, 44100, 0.1f, 3);
    testing_support::processInBlocks (processor, noise, 512);
    processor.requestLearnToggle();
    auto more = testing_support::makeNoise (2, 64, 0.1f, 4);
    // The stop request is only taken by the next processed block, hence the 64 extra samples
    // before the profile is checked.
    testing_support::processInBlocks (processor, more, 64);
    ASSERT_TRUE (processor.hasNoiseProfile());
    const auto learned = storedProfile (processor);

    const auto at44k = processor.createNoiseProfileJson();
    EXPECT_TRUE (at44k.contains ("\"sampleRate\": 44100.0,"));

    // The host switches rates: the profile is not converted, the document names the new rate.
    processor.prepareToPlay (48000.0, 512);
    const auto at48k = processor.createNoiseProfileJson();
    EXPECT_TRUE (at48k.contains ("\"sampleRate\": 48000.0,"));

    // Loading a document at its own rate stores the same values.
    juce::String message;
    // Clearing first means the load itself must restore the values. The document names the
    // processor's current rate, so it is copied without conversion, and the writer's round trip is
    // exact.
    processor.clearNoiseProfile();
    ASSERT_TRUE (processor.loadNoiseProfileFromJson (at48k, message));
    EXPECT_EQ (storedProfile (processor), learned);
}

// A load during a learn pass is stored at once and reports progress 1, but learning continues.
TEST (NoiseProfileStore, LoadDuringALearnPassIsReplacedWhenThePassEnds)
{
    ProfileStoreRig p;
    p.processor.requestLearnToggle();
    p.process (2048);
    ASSERT_TRUE (p.processor.isLearningNoiseProfile());

    juce::String message;
    ASSERT_TRUE (p.processor.loadNoiseProfileFromJson (Document().text(), message));
    EXPECT_TRUE (p.processor.isLearningNoiseProfile());
    EXPECT_EQ (p.processor.getLearnProgress(), 1.0f);
    EXPECT_EQ (p.processor.spectralState.noiseProfile[0], 0.5f);

    p.process (64);
    // The stored profile is overwritten by learning, while the active profile keeps the loaded
    // values until the pass ends.
    EXPECT_LT (p.processor.getLearnProgress(), 1.0f); // the next learn step overwrites it
    EXPECT_EQ (p.processor.spectralState.activeNoiseProfile[0], 0.5f);

    // Ending the pass publishes the learned profile, so the active profile matches the stored one
    // again.
    p.processor.requestLearnToggle();
    p.process (64);
    EXPECT_FALSE (p.processor.isLearningNoiseProfile());
    EXPECT_NE (p.processor.spectralState.noiseProfile[100], 0.5f);
    EXPECT_EQ (p.processor.spectralState.activeNoiseProfile[100], p.processor.spectralState.noiseProfile[100]);
}
