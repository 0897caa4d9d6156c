#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Where the load and save dialogs open: "Common Files/VST3/SM" below the Program Files folder. When
// the system cannot name that folder the path continues from the empty path, as the installer does.
juce::File defaultProfileFolder();

// A saved profile always ends in ".json"; any other extension is replaced.
juce::File withJsonExtension (const juce::File& chosenFile);

// Writes the profile's JSON text as UTF-8 without a byte-order mark and with CR LF line ends,
// replacing the file in one move. Empty text (no profile left to save) counts as a failure.
bool writeProfileFile (const juce::File& file, const juce::String& jsonText);

// Warning box titled with the product name; returns at once.
void showProfileError (juce::Component* associatedComponent, const juce::String& message);

struct ProfileChooserSettings
{
    juce::String title;
    juce::File initialFileOrDirectory;
    juce::String filePatterns;
    int flags;
};

ProfileChooserSettings loadProfileChooserSettings (const juce::File& profileFolder);
ProfileChooserSettings saveProfileChooserSettings (const juce::File& profileFolder);

// Opens a chooser's dialog and reports the chosen file, the empty file when cancelled. The system
// dialog by default; tests put their own in place to drive the commands without a desktop dialog.
using ProfileDialogLauncher = std::function<void (juce::FileChooser& chooser, int flags,
                                                  std::function<void (const juce::File& chosenFile)> onChosen)>;
ProfileDialogLauncher& profileDialogLauncher();
