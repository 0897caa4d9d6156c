#include "ProfileTextButton.h"

ProfileTextButton::ProfileTextButton (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
}

void ProfileTextButton::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        // The press is ours alone: the button neither goes down nor clicks on the release.
        rightClickHandled = true;
        if (onRightClick)
            onRightClick();
        // The framework focused the button before this call and read the held button as a press.
        showUnpressed();
        return;
    }

    rightClickHandled = false;
    juce::TextButton::mouseDown (event);
}

void ProfileTextButton::mouseUp (const juce::MouseEvent& event)
{
    if (rightClickHandled)
    {
        rightClickHandled = false;
        showUnpressed();
        return;
    }

    juce::TextButton::mouseUp (event);
}

void ProfileTextButton::buttonStateChanged()
{
    // While our right press is held, the framework re-reads the state on focus changes and drags
    // and takes the held button for a press of its own, which no release of its would undo.
    if (rightClickHandled && getState() == buttonDown)
        showUnpressed();
}

void ProfileTextButton::showUnpressed()
{
    setState (isEnabled() && isMouseOver() ? buttonOver : buttonNormal);
}
