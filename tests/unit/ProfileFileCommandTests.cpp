/*
 * Checks the editor's noise-profile commands and the file helpers behind them. A fixture points
 * XDG_DATA_HOME at a scratch folder and swaps the profile dialog launcher for one that records
 * each dialog's chooser, flags and callback, so a test answers a dialog by calling that callback
 * with a file. Command 1 loads, 2 saves and 3 clears. Loading shows the reader's message in a
 * warning box, saving adds or keeps a .json extension and asks before replacing a file the dialog
 * never showed, and answers that arrive after the editor closed change nothing. Tests outside the
 * fixture check the extension rule and the bytes a save writes.
 */
#include "EditorTestAccess.h"
#include "TestHelpers.h"
#include "editor/ProfileFileCommands.h"
#include "platform/ProgramFilesFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

using editor_testing::EditorHarness;
using editor_testing::takeMessageBoxes;
using Access = EditorTestAccess;

namespace
{
// One recorded dialog. chooser is the editor's chooser at launch time, and onChosen is the
// editor's completion callback; an empty File stands for a cancel.
struct LaunchedDialog
{
    juce::FileChooser* chooser;
    int flags;
    std::function<void (const juce::File&)> onChosen;
};

// A valid profile document at 48 kHz with a few distinct levels.
juce::String profileDocument (float level)
{
    juce::String json = "{\"format\": \"Stillmere Noise Profile\", \"version\": 1, \"fftSize\": 1024, \"sampleRate\": 48000.0, \"power\": [";
    // Bin i holds level · (i mod 7), so level 0.25 gives 0, 0.25, 0.5 up to 1.5 and then repeats,
    // across numProfileBins values.
    for (int i = 0; i < numProfileBins; ++i)
        json << (i > 0 ? ", " : "") << juce::String (level * static_cast<float> (i % 7));
    return json + "]}";
}

// Every test runs in a scratch data folder, with dialogs recorded instead of shown.
class ProfileFileCommands : public ::testing::Test
{
protected:
    // systemLauncher copies the launcher before the body replaces it. harness, declared last, is
    // destroyed first, so the editor is gone before the dialogs list, the launcher copy and the
    // environment override are torn down.
    ProfileFileCommands()
        : dataHome (scratch.getFile().getChildFile ("data")),
          environment ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8()),
          systemLauncher (profileDialogLauncher())
    {
        // The scratch path is created as a folder so that the data folder and written files can
        // sit below it.
        scratch.getFile().createDirectory();
        // The recorder only stores the request: nothing is shown, and the callback waits until a
        // test calls it.
        profileDialogLauncher() = [this] (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> onChosen)
        { dialogs.push_back ({ &chooser, flags, std::move (onChosen) }); };
    }

    ~ProfileFileCommands() override
    {
        // The previous launcher is put back and any queued boxes are drained, so later tests start
        // with the real launcher and an empty box queue.
        profileDialogLauncher() = systemLauncher;
        takeMessageBoxes();
    }

    // Opens a dialog through the panel's command and answers it with a file.
    void choose (int command, const juce::File& file)
    {
        // Exactly one new dialog must appear for the command before its callback is answered with
        // the file.
        const auto before = dialogs.size();
        Access::command (*harness.editor, command);
        ASSERT_EQ (dialogs.size(), before + 1);
        dialogs.back().onChosen (file);
    }

    juce::File writeFile (const juce::String& name, const juce::String& text)
    {
        const auto file = scratch.getFile().getChildFile (name);
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    // Stores a profile in the processor the way a loaded file does.
    void storeProfile (float level)
    {
        juce::String error;
        // Loading through the JSON reader leaves the processor as a loaded file would, so later
        // saves have a real profile to write.
        ASSERT_TRUE (harness.processor.loadNoiseProfileFromJson (profileDocument (level), error)) << error;
    }

    juce::TemporaryFile scratch;
    juce::File dataHome;
    testing_support::ScopedEnvironment environment;
    ProfileDialogLauncher systemLauncher;
    std::vector<LaunchedDialog> dialogs;
    EditorHarness harness;
};

// What the reader says about a text, asked of a processor of its own.
juce::String readerMessageFor (const juce::String& text)
{
    // A fresh processor keeps the harness's state out of the reference message.
    StillmereAudioProcessor processor;
    juce::String message;
    processor.loadNoiseProfileFromJson (text, message);
    return message;
}
} // namespace

TEST_F (ProfileFileCommands, DefaultFolderLiesBelowTheUsersDataFolder)
{
    // An absolute XDG_DATA_HOME is taken as the program files folder, and profiles sit in Common
    // Files/VST3/SM below it.
    EXPECT_EQ (programFilesFolder(), dataHome);
    EXPECT_EQ (defaultProfileFolder(), dataHome.getChildFile ("Common Files/VST3/SM"));

    // Without XDG_DATA_HOME, or with a relative one, the XDG default below the home folder.
    const auto home = scratch.getFile().getChildFile ("home");
    const testing_support::ScopedEnvironment homeFolder ("HOME", home.getFullPathName().toRawUTF8());
    {
        const testing_support::ScopedEnvironment unset ("XDG_DATA_HOME", nullptr);
        EXPECT_EQ (defaultProfileFolder(), home.getChildFile (".local/share/Common Files/VST3/SM"));
    }
    {
        // A relative XDG_DATA_HOME is ignored in favour of HOME/.local/share.
        const testing_support::ScopedEnvironment relative ("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ (programFilesFolder(), home.getChildFile (".local/share"));
    }

    // When the system names no folder at all, the path continues from the root.
    const testing_support::ScopedEnvironment unset ("XDG_DATA_HOME", nullptr);
    const testing_support::ScopedEnvironment noHome ("HOME", "");
    EXPECT_EQ (programFilesFolder(), juce::File());
    EXPECT_EQ (defaultProfileFolder(), juce::File ("/Common Files/VST3/SM"));
}

TEST_F (ProfileFileCommands, DialogSettings)
{
    const juce::File folder ("/profiles");
    const auto load = loadProfileChooserSettings (folder);
    EXPECT_EQ (load.title, "Load Stillmere Noise Profile");
    EXPECT_EQ (load.initialFileOrDirectory, folder);
    EXPECT_EQ (load.filePatterns, "*.json");
    EXPECT_EQ (load.flags, 5);

    const auto save = saveProfileChooserSettings (folder);
    EXPECT_EQ (save.title, "Save Stillmere Noise Profile");
    // Save starts on a suggested file name inside the folder, not on the folder itself.
    EXPECT_EQ (save.initialFileOrDirectory, folder.getChildFile ("Stillmere Noise Profile.json"));
    EXPECT_EQ (save.filePatterns, "*.json");
    EXPECT_EQ (save.flags, 134);
}

TEST_F (ProfileFileCommands, LoadOpensItsDialogInTheCreatedDefaultFolder)
{
    auto& editor = *harness.editor;
    // The menu is shown first so the test can see the command hide it.
    Access::profileMenu (editor)->setVisible (true);
    Access::command (editor, 1);
    EXPECT_FALSE (Access::profileMenu (editor)->isVisible());
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs[0].flags, 5);
    EXPECT_EQ (dialogs[0].chooser, Access::fileChooser (editor));
    // Launching the load dialog also creates the default folder on disk.
    EXPECT_TRUE (defaultProfileFolder().isDirectory());

    // A second dialog replaces the first one's chooser.
    Access::command (editor, 1);
    ASSERT_EQ (dialogs.size(), 2u);
    EXPECT_EQ (dialogs[1].chooser, Access::fileChooser (editor));

    // Cancelling shows nothing.
    dialogs[1].onChosen (juce::File());
    EXPECT_TRUE (takeMessageBoxes().empty());
}

TEST_F (ProfileFileCommands, ReaderMessagesAreShownUnchanged)
{
    const juce::String texts[] = { "", "[]", "123", "{\"format\": \"Stillmere Noise Profile\", \"version\": 1, \"fftSize\": 1024, \"sampleRate\": 7999}" };
    for (const auto& text : texts)
    {
        // Each text is written to the same file name, replacing the previous one, and then loaded
        // through command 1.
        choose (1, writeFile ("profile.json", text));
        const auto boxes = takeMessageBoxes();
        ASSERT_EQ (boxes.size(), 1u) << text;
        EXPECT_EQ (boxes[0].title, "Stillmere");
        EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        // The box must show exactly the reader's message, so its text is compared with what a
        // fresh processor reports for the same input.
        EXPECT_EQ (boxes[0].message, readerMessageFor (text)) << text;
    }

    // A file that cannot be read reaches the reader as empty text.
    choose (1, scratch.getFile().getChildFile ("missing.json"));
    const auto boxes = takeMessageBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].message, readerMessageFor (""));
}

TEST_F (ProfileFileCommands, ReaderMessagesOfRejectedFiles)
{
    const juce::String head = "{\"format\": \"Stillmere Noise Profile\", \"version\": 1, \"fftSize\": 1024, ";
    juce::String zeros;
    // numProfileBins - 1 zeros plus one last value make a full-length spectrum, so only that
    // negative last value can cause the rejection.
    for (int i = 0; i < numProfileBins - 1; ++i)
        zeros << "0, ";
    const struct
    {
        juce::String text;
        juce::String message;
    } cases[] = {
        { "", "This is not a supported Stillmere Noise Profile." },
        { "[]", "This is not a supported Stillmere Noise Profile." },
        { head + "\"sampleRate\": 500000, \"power\": []}", "The profile has an invalid sample rate." },
        { head + "\"sampleRate\": 48000, \"power\": [1, 2]}", "The profile spectrum is incomplete." },
        { head + "\"sampleRate\": 48000, \"power\": [" + zeros + "-0.000001]}", "The profile contains invalid spectrum data." },
    };
    // Each row's text reaches the reader through the load dialog. 500000 Hz is rejected as a rate,
    // two values as too short, and a value just below zero as invalid data.
    for (const auto& c : cases)
    {
        choose (1, writeFile ("rejected.json", c.text));
        const auto boxes = takeMessageBoxes();
        ASSERT_EQ (boxes.size(), 1u) << c.text;
        EXPECT_EQ (boxes[0].message, c.message);
    }

    choose (1, writeFile ("broken.json", "{\"format\": "));
    const auto boxes = takeMessageBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    // Malformed JSON gets a message with a fixed prefix, and the failed load leaves no profile
    // behind.
    EXPECT_TRUE (boxes[0].message.startsWith ("Invalid JSON: ")) << boxes[0].message;
    EXPECT_FALSE (harness.processor.hasNoiseProfile());
}

TEST_F (ProfileFileCommands, LoadedProfileShowsNoBoxAndEnablesSaveAndClear)
{
    choose (1, writeFile ("good.json", profileDocument (0.25f)));
    EXPECT_TRUE (takeMessageBoxes().empty());
    EXPECT_TRUE (harness.processor.hasNoiseProfile());

    auto& editor = *harness.editor;
    // The profile menu opened by a right click must now report that a profile is present.
    editor_testing::click (Access::profileButton (editor), editor_testing::rightButton);
    EXPECT_TRUE (Access::profileMenu (editor)->hasProfile);
}

TEST (ProfileFileWriting, JsonExtensionRule)
{
    const juce::File folder ("/profiles");
    const struct
    {
        const char* chosen;
        const char* saved;
    } cases[] = { { "noise.txt", "noise.json" }, { "noise", "noise.json" }, { "noise.JSON", "noise.JSON" },
                  { "noise.json", "noise.json" }, { "my.noise.txt", "my.noise.json" } };
    // A .json extension is kept whatever its case, any other extension is replaced and a missing
    // one is added. Only the last dot counts, so my.noise.txt becomes my.noise.json.
    for (const auto& c : cases)
        EXPECT_EQ (withJsonExtension (folder.getChildFile (c.chosen)), folder.getChildFile (c.saved)) << c.chosen;
}

TEST (ProfileFileWriting, Utf8WithoutMarkAndWithCrLfLineEnds)
{
    const juce::TemporaryFile scratch;
    const auto file = scratch.getFile();
    // The input mixes a lone \n, a \r\n pair and a lone \r. The expected bytes show only the lone
    // \n widened to \r\n, with the pair kept and the lone \r left as it is.
    ASSERT_TRUE (writeProfileFile (file, juce::String::fromUTF8 ("{\n  \"a\": \"\xc3\xa9\",\r\n  \"b\": 1\r}")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("{\r\n  \"a\": \"\xc3\xa9\",\r\n  \"b\": 1\r}"));
    EXPECT_EQ (static_cast<unsigned char> (bytes[0]), '{') << "no byte-order mark";

    // An existing file is replaced; empty text is a failed save that leaves it alone.
    ASSERT_TRUE (writeProfileFile (file, "[]"));
    EXPECT_EQ (file.loadFileAsString(), "[]");
    EXPECT_FALSE (writeProfileFile (file, {}));
    EXPECT_EQ (file.loadFileAsString(), "[]");
    // A path whose folders do not exist makes the save return false.
    EXPECT_FALSE (writeProfileFile (file.getChildFile ("no/such/folder/x.json"), "[]"));
}

TEST_F (ProfileFileCommands, SaveWithoutAProfileOpensNothing)
{
    // Without a profile, the save command launches no dialog and creates no chooser.
    Access::command (*harness.editor, 2);
    EXPECT_TRUE (dialogs.empty());
    EXPECT_EQ (Access::fileChooser (*harness.editor), nullptr);
    EXPECT_TRUE (takeMessageBoxes().empty());
}

TEST_F (ProfileFileCommands, SaveFailsWithItsMessageWhenTheProfileWasClearedMeanwhile)
{
    // Setting the ready flag directly makes the save command open its dialog without a real
    // profile to write.
    harness.processor.spectralState.noiseProfileReady = true;
    Access::command (*harness.editor, 2);
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs[0].flags, 134);

    // The profile is cleared between launch and answer, so the callback has nothing to save: it
    // reports failure and writes no file.
    harness.processor.clearNoiseProfile();
    const auto target = scratch.getFile().getChildFile ("noise.json");
    dialogs[0].onChosen (target);
    const auto boxes = takeMessageBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Stillmere");
    EXPECT_EQ (boxes[0].message, "Could not save the noise profile.");
    EXPECT_FALSE (target.exists());
}

TEST_F (ProfileFileCommands, SavedFileHoldsTheProfileWithItsExtension)
{
    storeProfile (0.5f);
    const auto expectedText = harness.processor.createNoiseProfileJson();
    ASSERT_TRUE (expectedText.isNotEmpty());

    const struct
    {
        const char* chosen;
        const char* saved;
    } cases[] = { { "noise.txt", "noise.json" }, { "noise", "noise.json" }, { "noise.JSON", "noise.JSON" } };
    for (const auto& c : cases)
    {
        choose (2, scratch.getFile().getChildFile (c.chosen));
        EXPECT_TRUE (takeMessageBoxes().empty()) << c.chosen;
        const auto saved = scratch.getFile().getChildFile (c.saved);
        ASSERT_TRUE (saved.existsAsFile()) << c.chosen;
        // The file holds the processor's JSON with every line end written as \r\n. The first
        // replace turns existing pairs into \n so the second one does not double them.
        EXPECT_EQ (saved.loadFileAsString(), expectedText.replace ("\r\n", "\n").replace ("\n", "\r\n"));
        saved.deleteFile();
    }
    // The name typed as noise.txt was never written under that name.
    EXPECT_FALSE (scratch.getFile().getChildFile ("noise.txt").exists());

    // What was saved loads back as the same profile.
    choose (2, scratch.getFile().getChildFile ("again"));
    StillmereAudioProcessor other;
    juce::String error;
    ASSERT_TRUE (other.loadNoiseProfileFromJson (scratch.getFile().getChildFile ("again.json").loadFileAsString(), error)) << error;
    EXPECT_EQ (other.createNoiseProfileJson(), expectedText);
}

TEST_F (ProfileFileCommands, ReplacingAFileTheDialogNeverShowedAsksFirst)
{
    harness.processor.spectralState.noiseProfileReady = true;
    const auto existing = writeFile ("noise.json", "keep");

    // Typed as noise.txt, confirmed by the dialog as such, but saved as noise.json.
    choose (2, scratch.getFile().getChildFile ("noise.txt"));
    // The extension rule turned noise.txt into noise.json, which already exists, so a warning
    // naming that path appears instead of a write.
    const auto boxes = takeMessageBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Stillmere");
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (boxes[0].message.contains (existing.getFullPathName())) << boxes[0].message;
    EXPECT_EQ (existing.loadFileAsString(), "keep") << "dismissed: nothing written";

    choose (2, scratch.getFile().getChildFile ("noise.txt"));
    // Cancel is also an answer: it writes nothing and opens no further box.
    ASSERT_TRUE (editor_testing::answerMessageBox ("Cancel"));
    EXPECT_TRUE (takeMessageBoxes().empty());
    EXPECT_EQ (existing.loadFileAsString(), "keep");

    // The editor closes while the question is open: a later answer writes nothing.
    choose (2, scratch.getFile().getChildFile ("noise.txt"));
    harness.close();
    ASSERT_TRUE (editor_testing::answerMessageBox ("Overwrite"));
    EXPECT_TRUE (takeMessageBoxes().empty());
    EXPECT_EQ (existing.loadFileAsString(), "keep");
}

TEST_F (ProfileFileCommands, ConsentReplacesTheFileThatWasNeverShown)
{
    storeProfile (0.5f);
    const auto existing = writeFile ("noise.json", "keep");
    choose (2, scratch.getFile().getChildFile ("noise"));
    // Consent writes the profile over the file, so its text now starts like JSON.
    ASSERT_TRUE (editor_testing::answerMessageBox ("Overwrite"));
    EXPECT_TRUE (takeMessageBoxes().empty());
    EXPECT_TRUE (existing.loadFileAsString().startsWith ("{")) << existing.loadFileAsString();

    // The file the dialog returned was confirmed there already.
    writeFile ("noise.json", "keep");
    choose (2, existing);
    EXPECT_TRUE (takeMessageBoxes().empty());
    EXPECT_TRUE (existing.loadFileAsString().startsWith ("{"));
}

TEST_F (ProfileFileCommands, ClearTakesEffectAtOnce)
{
    storeProfile (1.0f);
    // Clear needs no dialog or confirmation and empties the processor's profile in the same call.
    Access::command (*harness.editor, 3);
    EXPECT_FALSE (harness.processor.hasNoiseProfile());
    EXPECT_TRUE (dialogs.empty());
    EXPECT_TRUE (takeMessageBoxes().empty());
}

TEST_F (ProfileFileCommands, AnswersAfterTheEditorClosedAreIgnored)
{
    harness.processor.spectralState.noiseProfileReady = true;
    // A load dialog and a save dialog are both left open while the editor closes.
    Access::command (*harness.editor, 1);
    Access::command (*harness.editor, 2);
    ASSERT_EQ (dialogs.size(), 2u);
    harness.close();

    // Before the close, a rejected load would show a box and a save would write a file; after it,
    // neither happens.
    dialogs[0].onChosen (writeFile ("bad.json", "[]"));
    const auto target = scratch.getFile().getChildFile ("late.json");
    dialogs[1].onChosen (target);
    EXPECT_TRUE (takeMessageBoxes().empty());
    EXPECT_FALSE (target.exists());
}
