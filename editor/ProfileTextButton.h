#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A text button whose right-button press runs its own action instead of clicking the button.
class ProfileTextButton : public juce::TextButton
{
public:
    explicit ProfileTextButton (const juce::String& buttonText);

    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

protected:
    void buttonStateChanged() override;

private:
    void showUnpressed();

    bool rightClickHandled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfileTextButton)
};
