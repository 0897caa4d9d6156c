/*
 * Tests the view diagnostics log: how attach and removal lines and their time stamps are
 * formatted, where each process's log file lives under an application-data folder, and how lines
 * are appended to it. A fixture gives each test a scratch folder and deletes it afterwards.
 * ScopedConfigHome sets XDG_CONFIG_HOME for one scope and then restores it. That lets the hook
 * functions, which take no folder argument, be checked end to end against the folder that
 * roamingAppDataFolder resolves.
 */
#include "editor/ViewDiagnosticsLog.h"
#include "platform/AppDataFolder.h"
#include "platform/ProcessId.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include <unistd.h>

namespace
{
// A fixed stamp keeps the line tests away from the clock, so each expected line can be compared as
// an exact string.
const juce::String stamp = "2024-01-02 03:04:05";

// A scratch application-data folder, removed afterwards; the real home folder is never touched.
struct ViewDiagnosticsLogFile : ::testing::Test
{
    // Deletes whatever a test left behind, including the plain file written by the failure test.
    void TearDown() override { folder.deleteRecursively(); }

    juce::String readLog (int processId) const
    {
        // Reads the raw bytes, so the \r\n line endings are compared exactly as written.
        juce::MemoryBlock bytes;
        viewDiagnosticsLogFile (folder, processId).loadFileAsData (bytes);
        return bytes.toString();
    }

    // Named after the process too: ctest runs test cases side by side in separate processes.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("stillmere-appdata-" + juce::String ((int) getpid()), {}, false);
};

// Points the application-data stand-in at a folder for the life of the object.
struct ScopedConfigHome
{
    explicit ScopedConfigHome (const juce::String& path)
    {
        // Keeps "unset" apart from "set", so the destructor can put back exactly the earlier
        // state.
        if (const char* previous = std::getenv ("XDG_CONFIG_HOME"))
        {
            saved = previous;
            hadValue = true;
        }
        setenv ("XDG_CONFIG_HOME", path.toRawUTF8(), 1);
    }

    ~ScopedConfigHome()
    {
        if (hadValue)
            setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
    }

    juce::String saved;
    bool hadValue = false;
};
} // namespace

TEST (ViewDiagnosticsLine, AttachWritesTheParentInBareLowerCaseHex)
{
    EXPECT_EQ (viewAttachedLine (stamp, 0), "2024-01-02 03:04:05 | IPLUGVIEW_DIAG attached parent=0x0\r\n");
    // Leading zeros are dropped: 0x000A01B2 is written as a01b2.
    EXPECT_EQ (viewAttachedLine (stamp, 0x000A01B2), "2024-01-02 03:04:05 | IPLUGVIEW_DIAG attached parent=0xa01b2\r\n");
    // An all-ones value shows that nothing is cut off: there are two hex digits per pointer byte,
    // so 16 f's on a 64-bit build.
    EXPECT_EQ (viewAttachedLine (stamp, ~juce::pointer_sized_uint {}),
               "2024-01-02 03:04:05 | IPLUGVIEW_DIAG attached parent=0x"
                   + juce::String::repeatedString ("f", (int) sizeof (void*) * 2) + "\r\n");
}

TEST (ViewDiagnosticsLine, RemovalReportsWhetherTheContentComponentIsHeld)
{
    EXPECT_EQ (viewRemovedLine (stamp, true), "2024-01-02 03:04:05 | IPLUGVIEW_DIAG removed hasComponent=1\r\n");
    EXPECT_EQ (viewRemovedLine (stamp, false), "2024-01-02 03:04:05 | IPLUGVIEW_DIAG removed hasComponent=0\r\n");
}

TEST (ViewDiagnosticsLine, TimeStampIsLocalTimeToTheSecond)
{
    // juce::Time months count from zero, so 0 is January and 11 is December; the 999 milliseconds
    // are dropped, not rounded up.
    EXPECT_EQ (viewDiagnosticsTimeStamp (juce::Time (2024, 0, 2, 3, 4, 5, 999, true)), "2024-01-02 03:04:05");
    EXPECT_EQ (viewDiagnosticsTimeStamp (juce::Time (1999, 11, 31, 23, 59, 59, 0, true)), "1999-12-31 23:59:59");
}

TEST_F (ViewDiagnosticsLogFile, LogFileIsNamedAfterTheProcessUnderParcelwayLogs)
{
    EXPECT_EQ (viewDiagnosticsLogFile (folder, 4242), folder.getChildFile ("Parcelway/logs/proxy_4242.log"));
}

TEST_F (ViewDiagnosticsLogFile, AppendCreatesTheFoldersAndKeepsEarlierContent)
{
    appendViewDiagnosticsLine (folder, 17, viewAttachedLine (stamp, 0x1234));
    EXPECT_EQ (readLog (17), viewAttachedLine (stamp, 0x1234));

    const juce::String earlier = "earlier content\n";
    // Writes the earlier content without a byte-order mark, so the file holds exactly that text
    // before the appends.
    viewDiagnosticsLogFile (folder, 18).replaceWithText (earlier, false, false, nullptr);
    appendViewDiagnosticsLine (folder, 18, viewAttachedLine (stamp, 0x10));
    appendViewDiagnosticsLine (folder, 18, viewRemovedLine (stamp, true));
    EXPECT_EQ (readLog (18), earlier + viewAttachedLine (stamp, 0x10) + viewRemovedLine (stamp, true));
}

TEST_F (ViewDiagnosticsLogFile, AFolderThatCannotBeCreatedFailsSilently)
{
    // A plain file where the application-data folder should be: nothing can be created below it.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    // The folder path is a plain file here, so the append cannot create the log's folders and must
    // return without throwing.
    appendViewDiagnosticsLine (folder, 19, viewRemovedLine (stamp, false));
    EXPECT_FALSE (viewDiagnosticsLogFile (folder, 19).exists());
    // The blocking file is left unchanged.
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
}

TEST_F (ViewDiagnosticsLogFile, HooksAppendToTheProcessLogInTheApplicationDataFolder)
{
    // The hooks find their folder through the environment, so pointing XDG_CONFIG_HOME at the
    // scratch folder sends their output there.
    const ScopedConfigHome configHome (folder.getFullPathName());
    EXPECT_EQ (roamingAppDataFolder(), folder);

    // The hooks stamp the current time, so the regex below accepts any date and time but checks
    // each line's text and order.
    stillmereViewAttachedHook (reinterpret_cast<void*> (juce::pointer_sized_uint { 0xA01B2 }));
    stillmereViewRemovedHook (true);
    stillmereViewAttachedHook (nullptr);
    stillmereViewRemovedHook (false);

    // Hook output goes to the log named after the running process.
    const auto log = readLog (currentProcessId()).toStdString();
    const std::regex expected (
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| IPLUGVIEW_DIAG attached parent=0xa01b2\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| IPLUGVIEW_DIAG removed hasComponent=1\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| IPLUGVIEW_DIAG attached parent=0x0\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| IPLUGVIEW_DIAG removed hasComponent=0\r\n");
    EXPECT_TRUE (std::regex_match (log, expected)) << log;
}

TEST (ApplicationDataFolder, StandInIgnoresARelativeConfigHome)
{
    // A relative XDG_CONFIG_HOME is ignored and the folder falls back to .config in the home
    // folder.
    const ScopedConfigHome configHome ("relative/path");
    EXPECT_EQ (roamingAppDataFolder(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config"));
}

TEST (ProcessIdentifier, IsThisProcess)
{
    EXPECT_EQ (currentProcessId(), static_cast<int> (getpid()));
}

TEST (ApplicationDataFolder, NamesNoFolderWithoutAHome)
{
    // The log's path then continues from the empty path, as it does when Windows names no folder.
    const testing_support::ScopedEnvironment unset ("XDG_CONFIG_HOME", nullptr);
    // With XDG_CONFIG_HOME unset and HOME empty, there is no folder to name, so the result is an
    // empty juce::File.
    const testing_support::ScopedEnvironment noHome ("HOME", "");
    EXPECT_EQ (roamingAppDataFolder(), juce::File());
}
