#pragma once

#include "editor/ProfileMenuPanel.h"
#include "editor/StillmereAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Reaches the editor's private controls and callbacks, as the framework and the user would.
struct EditorTestAccess
{
    using Editor = StillmereAudioProcessorEditor;
    using Panel = StillmereAudioProcessorEditor::ProfileMenuPanel;

    static juce::Slider& noiseSuppressorKnob (Editor& e) { return e.noiseSuppressorKnob; }
    static juce::Slider& gateAKnob (Editor& e) { return e.gateAKnob; }
    static juce::Slider& gateBKnob (Editor& e) { return e.gateBKnob; }
    static juce::Slider& gateCKnob (Editor& e) { return e.gateCKnob; }
    static juce::Slider& tailLengthKnob (Editor& e) { return e.tailLengthKnob; }
    static ProfileTextButton& profileButton (Editor& e) { return e.profileButton; }
    static juce::TextButton& tailButton (Editor& e) { return e.tailButton; }
    static juce::TextButton& bypassButton (Editor& e) { return e.bypassButton; }
    static Panel* profileMenu (Editor& e) { return e.profileMenu.get(); }
    static juce::FileChooser* fileChooser (Editor& e) { return e.fileChooser.get(); }
    static float displayedInputLevel (const Editor& e) { return e.displayedInputLevel; }
    static float displayedOutputLevel (const Editor& e) { return e.displayedOutputLevel; }
    static bool timerRunning (const Editor& e) { return e.isTimerRunning(); }
    static int timerInterval (const Editor& e) { return e.getTimerInterval(); }

    static void tick (Editor& e) { e.timerCallback(); }
    static void command (Editor& e, int command) { e.handleProfileMenuCommand (command); }

    static int hoveredIndex (const Panel& panel) { return panel.hoveredIndex; }
    static int itemIndexAt (const Panel& panel, float y) { return panel.itemIndexAt (y); }
};

namespace juce::detail
{
// The framework's own step of its message loop; the tests' main thread runs no loop of its own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace editor_testing
{
// Delivers the messages that are waiting, such as the framework's request to show a message box.
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// An editor on its own processor, created and released the way a host does it.
struct EditorHarness
{
    EditorHarness() : editor (std::make_unique<StillmereAudioProcessorEditor> (processor)) {}

    ~EditorHarness() { close(); }

    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    StillmereAudioProcessor processor;
    std::unique_ptr<StillmereAudioProcessorEditor> editor;
};

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// A complete press and release, delivered the way the framework delivers them.
inline void click (juce::Component& component, juce::ModifierKeys modifiers)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseEvent (component, centre, modifiers));
    component.mouseUp (mouseEvent (component, centre, modifiers));
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys middleButton { juce::ModifierKeys::middleButtonModifier };

struct ShownMessageBox
{
    juce::String title;
    juce::String message;
    juce::MessageBoxIconType icon;
};

// Collects and closes every message box that is currently shown. Boxes are modal, and a
// lingering one would block the clicks of later tests.
inline std::vector<ShownMessageBox> takeMessageBoxes()
{
    dispatchPendingMessages();
    std::vector<ShownMessageBox> shown;
    auto& modalManager = *juce::ModalComponentManager::getInstance();
    for (int i = modalManager.getNumModalComponents(); --i >= 0;)
    {
        if (auto* box = dynamic_cast<juce::AlertWindow*> (modalManager.getModalComponent (i)))
        {
            // The box describes itself for accessibility as its title, ". " and its message.
            const auto title = box->getName();
            shown.insert (shown.begin(), { title, box->getDescription().fromFirstOccurrenceOf (title + ". ", false, false),
                                           box->getAlertType() });
            delete box;
        }
    }
    return shown;
}

inline juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace editor_testing
