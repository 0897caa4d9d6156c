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
        return;
    }

    juce::TextButton::mouseUp (event);
}
