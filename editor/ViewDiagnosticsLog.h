#pragma once

#include <juce_core/juce_core.h>

// One line per attach and per removal of the plug-in's view, appended to a per-process file,
// for diagnosing hosts from outside the program. Nothing in the plug-in reads it.

// "2024-05-01 13:45:09": local time, seconds without a fraction.
juce::String viewDiagnosticsTimeStamp (juce::Time time);

// The parent handle in lower-case hexadecimal without leading zeros ("0" for none).
juce::String viewAttachedLine (const juce::String& timeStamp, juce::pointer_sized_uint parentHandle);

// hasComponent=1 while the view still holds the component that hosts the editor.
juce::String viewRemovedLine (const juce::String& timeStamp, bool hasContentComponent);

// <application-data folder>/Parcelway/logs/proxy_<process id>.log
juce::File viewDiagnosticsLogFile (const juce::File& applicationDataFolder, int processId);

// Creates the log folder when missing and appends the line's bytes unchanged. Every failure is
// silent: the view's attach or removal must go on whatever happens to the log.
void appendViewDiagnosticsLine (const juce::File& applicationDataFolder, int processId, const juce::String& line);

// Called by the framework's VST3 view at the very start of its attached and removed operations
// (see patches/juce-view-diagnostics-hooks.patch); C linkage so the patched wrapper can declare them.
extern "C" void stillmereViewAttachedHook (void* parent);
extern "C" void stillmereViewRemovedHook (bool hasContentComponent);
