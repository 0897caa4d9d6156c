/*
 * Loads the built VST3 bundle into this process and checks it as a host sees it: factory class
 * info, scan description, parameters and defaults, bus layouts, bit-exact processing, editor
 * sizing, state save and restore, and the view diagnostics log. HostedPlugin wraps one instance
 * created from the single type the scan finds; most tests build one, set parameters by name and
 * process noise. HostState unpacks the host's saved XML down to the plug-in's own block, so tests
 * can compare it or edit it and wrap it back. A global environment points XDG_CONFIG_HOME at a
 * per-process scratch folder for the whole run.
 */
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstring>
#include <optional>
#include <random>
#include <regex>

#include <unistd.h>

namespace
{
const juce::File bundle { STILLMERE_VST3_BUNDLE };

juce::File bundleLibrary()
{
    // The shared library inside the bundle's Contents/x86_64-linux folder, opened directly by the
    // factory test to reach its exported entry point.
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile ("Stillmere.so");
}

std::unique_ptr<juce::PluginDescription> describeBundle (juce::VST3PluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    // Null unless the scan finds exactly one type in the bundle. The description is copied out
    // because found owns its entries and is destroyed on return.
    if (found.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

struct HostedPlugin
{
    // The instance is created at 48 kHz with 512-sample blocks. If the scan or the creation fails,
    // instance stays null and error holds the format's message, which the tests print through
    // their ASSERT_NE on instance.
    HostedPlugin()
    {
        description = describeBundle (format);
        if (description != nullptr)
            instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
    }

    // Linear search by name, truncated to 100 characters. Returns null when nothing matches, and
    // instance must be non-null. Callers dereference the result directly, so every name they pass
    // must exist.
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::PluginDescription> description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// Uniform noise in [-0.5, 0.5], the same for the same seed, so a test can rebuild an identical
// copy. Its RMS is 0.5/sqrt(3), about 0.29.
juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, distribution (generator));
    return buffer;
}

// Compares with memcmp, so the result means bit exactness rather than closeness. Both buffers must
// have the same shape, since a's channel and sample counts drive the loop.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// The host wraps the audio module's state, the plug-in's own block followed by the framework's
// private data, as Base64 text in an "IComponent" element of its own XML block.
struct HostState
{
    explicit HostState (const juce::MemoryBlock& hostBlock)
        : xml (juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize()))
    {
        // If the host block does not parse, xml is null and the early return leaves componentState
        // empty and pluginRoot null.
        if (xml == nullptr)
            return;
        if (auto* component = xml->getChildByName ("IComponent"))
            componentState.fromBase64Encoding (component->getAllSubText());
        // Parsed from the front of componentState, where the plug-in's block sits ahead of the
        // framework's data.
        pluginRoot = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    }

    // The plug-in's block alone: magic, length, text and its zero byte.
    juce::MemoryBlock pluginBlock() const
    {
        // Under 8 bytes there is no complete header to read the length from, so the result is
        // empty.
        if (componentState.getSize() < 8)
            return {};
        // Bytes 4 to 7 hold the text length, little-endian.
        const auto textLength = juce::ByteOrder::littleEndianInt (static_cast<const char*> (componentState.getData()) + 4);
        // 4 magic + 4 length + text + 1 zero byte: a 200-byte text gives 209 bytes, clipped to
        // what componentState holds.
        return { componentState.getData(), juce::jmin ((size_t) textLength + 9, componentState.getSize()) };
    }

    // The host's block again, with the plug-in's root element replaced.
    juce::MemoryBlock withPluginRoot (const juce::XmlElement& root) const
    {
        // The bytes after the original plug-in block are the framework's private data. They are
        // carried over unchanged behind the newly encoded root.
        const auto original = pluginBlock();
        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary (root, component);
        component.append (static_cast<const char*> (componentState.getData()) + original.getSize(),
                          componentState.getSize() - original.getSize());

        // Edits a copy, so this HostState stays as parsed. The host XML must have parsed and must
        // contain an IComponent child, since both are used without checks.
        juce::XmlElement edited (*xml);
        // The old Base64 text is removed first; adding alone would leave both encodings in the
        // element.
        edited.getChildByName ("IComponent")->deleteAllTextElements();
        edited.getChildByName ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock hostBlock;
        juce::AudioProcessor::copyXmlToBinary (edited, hostBlock);
        return hostBlock;
    }

    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock componentState;
    std::unique_ptr<juce::XmlElement> pluginRoot;
};

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

// Averages over every channel together, accumulating in double. start and length count samples per
// channel, so length times channels squares are averaged.
float rms (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return (float) std::sqrt (sum / (double) (length * buffer.getNumChannels()));
}

void processInBlocks (HostedPlugin& plugin, juce::AudioBuffer<float>& signal, int blockSize)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // Each block is a view into signal's own channel memory at offset start, so processing
        // writes back into signal. For example, 24000 samples at 512 give 46 full blocks and a
        // last one of 448.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                        juce::jmin (blockSize, signal.getNumSamples() - start));
        plugin.process (block);
    }
}

// Every view the tests open makes the plug-in append to its diagnostics log under the
// application-data folder, for which $XDG_CONFIG_HOME stands in: a scratch folder for the whole
// run, never the user's own.
class ScratchApplicationData final : public ::testing::Environment
{
public:
    static juce::File folder()
    {
        // A function-local static fixes the path on the first call, so SetUp, TearDown and the log
        // test all see the same folder. The process id keeps concurrent runs apart.
        static const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("stillmere-host-appdata-" + juce::String ((int) getpid()));
        return scratch;
    }

    void SetUp() override
    {
        // The previous value, if any, is kept for TearDown to restore; with none, TearDown unsets
        // the variable.
        if (const char* previous = std::getenv ("XDG_CONFIG_HOME"))
            saved = previous;
        setenv ("XDG_CONFIG_HOME", folder().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (saved.has_value())
            setenv ("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        // Deleted after the variable is restored, taking every log written during the run with it.
        folder().deleteRecursively();
    }

private:
    std::optional<std::string> saved;
};

// Registered during static initialisation, before main runs the tests. Google Test takes ownership
// of the environment and calls SetUp before the first test and TearDown after the last.
[[maybe_unused]] auto* const scratchApplicationData = ::testing::AddGlobalTestEnvironment (new ScratchApplicationData);
} // namespace

TEST (Host, FactoryAnnouncesTheTwoClassesWithTheirIdentity)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here. RTLD_LOCAL keeps the
    // library's symbols out of the rest of the process.
    void* library = dlopen (bundleLibrary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Korvanstead");
    EXPECT_STREQ (factoryInfo.url, "");
    EXPECT_STREQ (factoryInfo.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // queryInterface adds a reference, which factory2->release balances at the end.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
    // The framework adds a compatibility class of its own beside the two plug-in classes.
    ASSERT_GE (factory2->countClasses(), 2);

    // Expected class ids, compared byte for byte with the cids the factory reports.
    const unsigned char componentId[16] = { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'K', 'v', 's', 't', 'S', 't', 'l', 'm' };
    const unsigned char controllerId[16] = { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'K', 'v', 's', 't', 'S', 't', 'l', 'm' };
    bool sawComponent = false, sawController = false;
    for (int i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        // The framework's compatibility class has an identity of its own and is skipped. Every
        // other class must carry the shared name, vendor, version, subcategory and zero flags.
        if (std::strcmp (info.category, "Plugin Compatibility Class") == 0)
            continue;
        EXPECT_STREQ (info.name, "Stillmere");
        EXPECT_STREQ (info.vendor, "Korvanstead");
        EXPECT_STREQ (info.version, "0.9.8");
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_EQ (info.classFlags, 0u);
        if (std::strcmp (info.category, "Audio Module Class") == 0)
        {
            sawComponent = true;
            EXPECT_EQ (std::memcmp (info.cid, componentId, 16), 0);
        }
        else if (std::strcmp (info.category, "Component Controller Class") == 0)
        {
            sawController = true;
            EXPECT_EQ (std::memcmp (info.cid, controllerId, 16), 0);
        }
    }
    // Both flags must be set, so a factory listing only one of the two classes fails even though
    // every class it does list passes the checks above.
    EXPECT_TRUE (sawComponent);
    EXPECT_TRUE (sawController);
    factory2->release();
    factory->release();
}

TEST (Host, ScanDescribesTheEffect)
{
    juce::VST3PluginFormat format;
    const auto description = describeBundle (format);
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "Stillmere");
    EXPECT_EQ (description->manufacturerName, "Korvanstead");
    EXPECT_EQ (description->version, "0.9.8");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_FALSE (description->isInstrument);
}

TEST (Host, ParametersInOrderWithDefaultsAndHostBypass)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    EXPECT_EQ (plugin.instance->getName(), "Stillmere");
    EXPECT_EQ (plugin.instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin.instance->getTotalNumOutputChannels(), 2);

    const auto& parameters = plugin.instance->getParameters();
    // Eight parameters: the seven checked below by name and default, then the host bypass at index
    // 7, which must differ from the plug-in's own Bypass at index 6.
    ASSERT_EQ (parameters.size(), 8);
    const struct
    {
        const char* name;
        float normalisedDefault;
    } expected[] = { { "Gate B", 0.35f }, { "Noise Suppressor", 0.0f }, { "Gate C", 0.0f }, { "Gate A", 0.0f },
                     { "Tail", 0.0f },    { "Tail Length", std::pow (0.085f, 0.36536813f) }, { "Bypass", 0.0f } };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expected[i].name);
        // Both the current and the default normalised value are checked, so a fresh instance must
        // start at its defaults.
        EXPECT_NEAR (parameters[i]->getValue(), expected[i].normalisedDefault, 1e-6f) << expected[i].name;
        EXPECT_NEAR (parameters[i]->getDefaultValue(), expected[i].normalisedDefault, 1e-6f) << expected[i].name;
    }
    EXPECT_EQ (parameters[5]->getLabel(), "ms");
    auto* hostBypass = plugin.instance->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_EQ (hostBypass, parameters[7]);
    EXPECT_NE (hostBypass, parameters[6]);
    EXPECT_EQ (plugin.instance->getLatencySamples(), 0);
    EXPECT_EQ (plugin.instance->getTailLengthSeconds(), 0.0);
}

TEST (Host, NegotiatesOnlyMatchingMonoOrStereo)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    plugin.instance->releaseResources();

    using Set = juce::AudioChannelSet;
    const struct
    {
        Set input, output;
        bool accepted;
    } cases[] = { { Set::mono(), Set::mono(), true },
                  { Set::stereo(), Set::stereo(), true },
                  { Set::mono(), Set::stereo(), false },
                  { Set::stereo(), Set::mono(), false },
                  { Set::createLCR(), Set::createLCR(), false } };
    // Only equal mono or equal stereo layouts are accepted; mixed counts and three-channel layouts
    // must be refused.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin.instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (Host, ProcessesIdentityAtRestAndWithInternalBypass)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    plugin.instance->prepareToPlay (48000.0, 512);

    // With Gate B off every stage is at rest: the plug-in passes audio bit for bit.
    plugin.parameterNamed ("Gate B")->setValue (0.0f);
    // Values set on the hosted instance reach the plug-in with the next processed block, so this
    // warm-up block carries Gate B's new value before the compared block.
    auto warmUp = noise (2, 512, 1);
    plugin.process (warmUp);
    auto block = noise (2, 512, 2);
    const auto original = block;
    plugin.process (block);
    EXPECT_TRUE (identical (block, original));

    // Gate B closes on quiet input; the internal bypass passes it untouched.
    plugin.parameterNamed ("Gate B")->setValue (1.0f);
    juce::AudioBuffer<float> quiet (2, 512);
    quiet.clear();
    quiet.setSample (0, 500, 0.001f);
    auto gated = quiet;
    // Twenty blocks, each restarted from quiet (silence with a single 0.001 spike at sample 500),
    // give the gate time to close. The last output must then stay below the spike's level.
    for (int block = 0; block < 20; ++block)
        plugin.process (gated = quiet);
    EXPECT_LT (gated.getMagnitude (0, 0, 512), 0.001f);

    // With Bypass at 1, the same quiet block must come through bit for bit.
    plugin.parameterNamed ("Bypass")->setValue (1.0f);
    auto bypassed = quiet;
    plugin.process (bypassed);
    EXPECT_TRUE (identical (bypassed, quiet));
    plugin.instance->releaseResources();
}

TEST (Host, OpensResizesAndClosesTheEditor)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    ASSERT_TRUE (plugin.instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // A new view opens at 1000 by 750, a 4:3 ratio.
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 750);
    EXPECT_TRUE (editor->isResizable());

    // On screen, the view is attached to a host window and follows the host's resizing within the
    // plug-in's limits and ratio.
    editor->addToDesktop (0);
    editor->setVisible (true);
    const struct
    {
        int width, height;
        int expectedWidth, expectedHeight;
    } sizes[] = { { 1200, 900, 1200, 900 }, { 1400, 900, 1200, 900 }, { 300, 200, 700, 525 }, { 2400, 1800, 1800, 1350 } };
    for (const auto& size : sizes)
    {
        editor->setSize (size.width, size.height);
        EXPECT_EQ (editor->getWidth() * 3, editor->getHeight() * 4) << size.width << " x " << size.height;
        EXPECT_EQ (editor->getWidth(), size.expectedWidth) << size.width << " x " << size.height;
        EXPECT_EQ (editor->getHeight(), size.expectedHeight) << size.width << " x " << size.height;
    }

    // Deleting the editor must clear the instance's active editor, so the next
    // createEditorIfNeeded builds a fresh view.
    editor.reset();
    EXPECT_EQ (plugin.instance->getActiveEditor(), nullptr);

    // A second view opens at the plug-in's initial size again.
    editor.reset (plugin.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1000);
    editor.reset();
}

TEST (Host, StateRoundTripsThroughTheVst3Interfaces)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    plugin.instance->prepareToPlay (48000.0, 512);

    // Each parameter's changed value differs from its saved one, so a restore can be told apart
    // from values that never moved.
    const struct
    {
        const char* name;
        float saved, changed;
    } values[] = { { "Gate B", 0.2f, 0.9f },      { "Noise Suppressor", 0.7f, 0.1f }, { "Gate C", 0.4f, 0.0f },
                   { "Gate A", 0.125f, 0.75f },   { "Tail", 1.0f, 0.0f },             { "Tail Length", 0.5f, 0.25f },
                   { "Bypass", 0.0f, 1.0f } };

    // Values set on the hosted instance reach the plug-in with the next processed block.
    for (const auto& v : values)
        plugin.parameterNamed (v.name)->setValue (v.saved);
    auto block = noise (2, 512, 3);
    plugin.process (block);
    const auto saved = saveState (*plugin.instance);

    const HostState savedState (saved);
    ASSERT_NE (savedState.pluginRoot, nullptr);
    EXPECT_EQ (savedState.pluginRoot->getTagName(), "PARAMETERS");
    // With no learned profile, the saved root marks noiseProfileReady as 0 and holds
    // hissLearnNoiseDb at -90.0.
    EXPECT_EQ (savedState.pluginRoot->getStringAttribute ("noiseProfileReady"), "0");
    EXPECT_EQ (savedState.pluginRoot->getStringAttribute ("hissLearnNoiseDb"), "-90.0");

    for (const auto& v : values)
        plugin.parameterNamed (v.name)->setValue (v.changed);
    plugin.process (block = noise (2, 512, 4));
    // An assertion here means the later equality checks cannot pass merely because changing the
    // values left the plug-in block as it was.
    ASSERT_NE (HostState (saveState (*plugin.instance)).pluginBlock(), savedState.pluginBlock());

    plugin.instance->setStateInformation (saved.getData(), (int) saved.getSize());
    for (const auto& v : values)
        EXPECT_NEAR (plugin.parameterNamed (v.name)->getValue(), v.saved, 1e-6f) << v.name;

    // The plug-in itself took the values: its own block comes back byte for byte, also after
    // a processed block that could have carried stale values from the host.
    EXPECT_EQ (HostState (saveState (*plugin.instance)).pluginBlock(), savedState.pluginBlock());
    plugin.process (block = noise (2, 512, 5));
    EXPECT_EQ (HostState (saveState (*plugin.instance)).pluginBlock(), savedState.pluginBlock());
    plugin.instance->releaseResources();
}

TEST (Host, RestoredProfileDrivesTheSuppressor)
{
    HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    plugin.instance->prepareToPlay (48000.0, 512);

    // Every gate at rest and the suppressor at full amount.
    plugin.parameterNamed ("Gate B")->setValue (0.0f);
    plugin.parameterNamed ("Noise Suppressor")->setValue (1.0f);
    auto warmUp = noise (2, 512, 6);
    plugin.process (warmUp);

    // Without a profile the suppressor stays out of the way.
    auto withoutProfile = noise (2, 24000, 7);
    const auto input = withoutProfile;
    processInBlocks (plugin, withoutProfile, 512);
    ASSERT_TRUE (identical (withoutProfile, input));

    // A profile far above the noise's own power per bin (about 16 for this noise).
    juce::MemoryBlock profileBytes;
    // 513 raw float powers of 1e6, appended in native byte order and then Base64-encoded as the
    // root's noiseProfileB64 attribute.
    for (int k = 0; k < 513; ++k)
    {
        const float power = 1.0e6f;
        profileBytes.append (&power, sizeof (power));
    }
    const auto profileText = profileBytes.toBase64Encoding();

    const HostState savedState (saveState (*plugin.instance));
    ASSERT_NE (savedState.pluginRoot, nullptr);
    // The saved root is copied and edited, then wrapped back into a full host block with the
    // framework's private data kept.
    auto root = *savedState.pluginRoot;
    root.setAttribute ("noiseProfileReady", "1");
    root.setAttribute ("noiseProfileB64", profileText);
    const auto profiled = savedState.withPluginRoot (root);
    plugin.instance->setStateInformation (profiled.getData(), (int) profiled.getSize());

    const HostState restored (saveState (*plugin.instance));
    ASSERT_NE (restored.pluginRoot, nullptr);
    // The restored state must report the profile back exactly, and restoring must leave the
    // suppressor amount at 1.
    EXPECT_EQ (restored.pluginRoot->getStringAttribute ("noiseProfileReady"), "1");
    EXPECT_EQ (restored.pluginRoot->getStringAttribute ("noiseProfileB64"), profileText);
    EXPECT_NEAR (plugin.parameterNamed ("Noise Suppressor")->getValue(), 1.0f, 1e-6f);

    auto withProfile = input;
    processInBlocks (plugin, withProfile, 512);
    EXPECT_FALSE (identical (withProfile, input));
    // Only samples 12000 to 23999 are compared. Their RMS must fall below half the input's, which
    // is about 0.14 for this noise.
    EXPECT_LT (rms (withProfile, 12000, 12000), 0.5f * rms (input, 12000, 12000));
    plugin.instance->releaseResources();
}

TEST (Host, ViewDiagnosticsLogRecordsEveryAttachAndRemovalInOrder)
{
    // The plug-in runs in this process, so its log is named after our process identifier.
    const auto log = ScratchApplicationData::folder().getChildFile ("Parcelway/logs/proxy_" + juce::String ((int) getpid()) + ".log");
    // Deleted first, so the pattern below sees only this test's lines.
    log.deleteFile();

    {
        HostedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        // Two openings, each expected to write one attach line and one removal line.
        for (int opening = 0; opening < 2; ++opening)
        {
            // Showing the view inside a window on the desktop makes the host attach it.
            juce::Component window;
            window.setSize (1000, 750);
            window.addToDesktop (0);
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            window.addAndMakeVisible (*editor);
            window.setVisible (true);
            // Resetting the editor removes the view while the window is still on the desktop. The
            // window itself is destroyed at the end of the iteration.
            editor.reset();
        }
    }

    juce::MemoryBlock bytes;
    log.loadFileAsData (bytes);
    // Each line starts with a date and time, a bar and the tag. regex_match must match the whole
    // file, so any extra or missing line fails.
    const std::string stamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| IPLUGVIEW_DIAG ";
    // The parent must be a nonzero hex address, and lines end with CR LF.
    const std::string attached = stamp + "attached parent=0x[1-9a-f][0-9a-f]*\r\n";
    const std::string removed = stamp + "removed hasComponent=1\r\n";
    const auto text = bytes.toString().toStdString();
    EXPECT_TRUE (std::regex_match (text, std::regex (attached + removed + attached + removed))) << text;
}
