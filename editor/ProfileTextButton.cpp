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

void ProfileTextButton::mouseDrag (const juce::MouseEvent& event)
{
    if (rightClickHandled)
    {
        showUnpressed();
        return;
    }

    juce::TextButton::mouseDrag (event);
}

void ProfileTextButton::showUnpressed()
{
    // The framework re-reads the button's state on focus changes (the press focuses the button,
    // the opening panel takes the focus) and on drags; with the right button held over the
    // button it reads a press, which nothing would release.
    setState (isMouseOver() ? buttonOver : buttonNormal);
}
