/*
 * Formats one timestamped line for each attach and each removal of the plug-in's view and appends
 * it to a log file named by process id; the two C-linkage hooks take the current time, format the
 * line and append it, keeping no state between calls.
 */
#include "ViewDiagnosticsLog.h"

#include "platform/AppDataFolder.h"
#include "platform/ProcessId.h"

juce::String viewDiagnosticsTimeStamp (juce::Time time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S");
}

juce::String viewAttachedLine (const juce::String& timeStamp, juce::pointer_sized_uint parentHandle)
{
    // The pointer-sized handle is widened to 64 bits before formatting, so 32-bit and 64-bit
    // builds print it alike.
    return timeStamp + " | IPLUGVIEW_DIAG attached parent=0x"
           + juce::String::toHexString (static_cast<juce::uint64> (parentHandle)) + "\r\n";
}

juce::String viewRemovedLine (const juce::String& timeStamp, bool hasContentComponent)
{
    return timeStamp + " | IPLUGVIEW_DIAG removed hasComponent=" + (hasContentComponent ? "1" : "0") + "\r\n";
}

juce::File viewDiagnosticsLogFile (const juce::File& applicationDataFolder, int processId)
{
    return applicationDataFolder.getChildFile ("Parcelway")
        .getChildFile ("logs")
        .getChildFile ("proxy_" + juce::String (processId) + ".log");
}

void appendViewDiagnosticsLine (const juce::File& applicationDataFolder, int processId, const juce::String& line)
{
    const auto logFile = viewDiagnosticsLogFile (applicationDataFolder, processId);
    logFile.getParentDirectory().createDirectory();
    // With no line-ending conversion the line's own CRLF is written as given, and no byte-order
    // mark is added.
    logFile.appendText (line, false, false, nullptr);
}

extern "C" void stillmereViewAttachedHook (void* parent)
{
    // Folder and process id are looked up again on every call, and the file is opened once per
    // appended line.
    appendViewDiagnosticsLine (roamingAppDataFolder(), currentProcessId(),
                               viewAttachedLine (viewDiagnosticsTimeStamp (juce::Time::getCurrentTime()),
                                                 reinterpret_cast<juce::pointer_sized_uint> (parent)));
}

extern "C" void stillmereViewRemovedHook (bool hasContentComponent)
{
    appendViewDiagnosticsLine (roamingAppDataFolder(), currentProcessId(),
                               viewRemovedLine (viewDiagnosticsTimeStamp (juce::Time::getCurrentTime()),
                                                hasContentComponent));
}
