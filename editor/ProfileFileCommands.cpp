/*
 * Runs the profile menu's load, save and clear commands for the editor. Each file command creates
 * the default folder, builds a FileChooser from the load or save settings and hands it to the
 * shared profileDialogLauncher. The chosen file comes back to loadProfileChosen or
 * saveProfileChosen, which call the processor and report failures in a message box.
 */
#include "ProfileFileCommands.h"

#include "ProfileMenuPanel.h"
#include "platform/ProgramFilesFolder.h"

namespace
{
const juce::String profilePatterns { "*.json" };

void launchSystemDialog (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> onChosen)
{
    // The callback is moved into the completion lambda, which passes on the chooser's result, the
    // empty File when nothing was chosen.
    chooser.launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
                         { onChosen (finished.getResult()); });
}
} // namespace

juce::File defaultProfileFolder()
{
    return programFilesFolder().getChildFile ("Common Files").getChildFile ("VST3").getChildFile ("SM");
}

juce::File withJsonExtension (const juce::File& chosenFile)
{
    if (chosenFile.hasFileExtension ("json"))
        return chosenFile;
    return chosenFile.withFileExtension ("json");
}

bool writeProfileFile (const juce::File& file, const juce::String& jsonText)
{
    if (jsonText.isEmpty())
        return false;
    return file.replaceWithText (jsonText, false, false, "\r\n");
}

void showProfileError (juce::Component* associatedComponent, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Stillmere", message,
                                                 associatedComponent, nullptr);
}

ProfileChooserSettings loadProfileChooserSettings (const juce::File& profileFolder)
{
    return { "Load Stillmere Noise Profile", profileFolder, profilePatterns,
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

ProfileChooserSettings saveProfileChooserSettings (const juce::File& profileFolder)
{
    return { "Save Stillmere Noise Profile", profileFolder.getChildFile ("Stillmere Noise Profile.json"), profilePatterns,
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

ProfileDialogLauncher& profileDialogLauncher()
{
    // Created on first use and returned by reference, so replacing it changes the dialog for every
    // later command.
    static ProfileDialogLauncher launcher { launchSystemDialog };
    return launcher;
}

void StillmereAudioProcessorEditor::handleProfileMenuCommand (int command)
{
    profileMenu->setVisible (false);

    // Command numbers are the menu panel's row index plus one: 1 load, 2 save, 3 clear.
    if (command == 1)
        launchLoadChooser();
    else if (command == 2)
    {
        // Save is checked against the processor's own state too, so with no profile it does
        // nothing.
        if (audioProcessor.hasNoiseProfile())
            launchSaveChooser();
    }
    else if (command == 3)
        audioProcessor.clearNoiseProfile();
}

void StillmereAudioProcessorEditor::launchLoadChooser()
{
    const auto folder = defaultProfileFolder();
    folder.createDirectory();

    const auto settings = loadProfileChooserSettings (folder);
    // Assigning a new chooser destroys any earlier one; the arguments after the patterns ask for
    // the native dialog, file packages not treated as folders and no parent component.
    fileChooser = std::make_unique<juce::FileChooser> (settings.title, settings.initialFileOrDirectory, settings.filePatterns,
                                                       true, false, nullptr);
    profileDialogLauncher() (*fileChooser, settings.flags,
                             [editor = SafePointer<StillmereAudioProcessorEditor> (this)] (const juce::File& chosenFile)
                             { loadProfileChosen (editor, chosenFile); });
}

void StillmereAudioProcessorEditor::launchSaveChooser()
{
    const auto folder = defaultProfileFolder();
    folder.createDirectory();

    const auto settings = saveProfileChooserSettings (folder);
    fileChooser = std::make_unique<juce::FileChooser> (settings.title, settings.initialFileOrDirectory, settings.filePatterns,
                                                       true, false, nullptr);
    profileDialogLauncher() (*fileChooser, settings.flags,
                             [editor = SafePointer<StillmereAudioProcessorEditor> (this)] (const juce::File& chosenFile)
                             { saveProfileChosen (editor, chosenFile); });
}

void StillmereAudioProcessorEditor::loadProfileChosen (SafePointer<StillmereAudioProcessorEditor> editor, const juce::File& chosenFile)
{
    // Returns quietly when the editor is gone or the dialog was cancelled.
    if (editor == nullptr || chosenFile == juce::File())
        return;

    juce::String message;
    const auto text = chosenFile.loadFileAsString();
    if (! editor->audioProcessor.loadNoiseProfileFromJson (text, message))
        showProfileError (editor.getComponent(), message);
}

void StillmereAudioProcessorEditor::saveProfileChosen (SafePointer<StillmereAudioProcessorEditor> editor, const juce::File& chosenFile)
{
    if (editor == nullptr || chosenFile == juce::File())
        return;

    const auto file = withJsonExtension (chosenFile);
    // Empty JSON from the processor makes writeProfileFile fail, so this also reports when there
    // is nothing to save.
    if (! writeProfileFile (file, editor->audioProcessor.createNoiseProfileJson()))
        showProfileError (editor.getComponent(), "Could not save the noise profile.");
}
