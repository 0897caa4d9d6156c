#pragma once

#include <juce_graphics/juce_graphics.h>

// What the editor's timer shows on its buttons and meters, as pure rules of the processor's state.

struct ButtonLook
{
    juce::String text;
    juce::Colour fill;
    juce::Colour textColour;
};

// The noise-profile button: learning blinks with a 1000 ms period (bright while
// millisecondCounter / 500 is even) and wins over a stored profile.
ButtonLook profileButtonLook (bool learning, bool hasProfile, juce::uint32 millisecondCounter);

struct SwitchLook
{
    juce::Colour fill;
    juce::Colour textColour;
};

SwitchLook tailSwitchLook (bool on);
SwitchLook bypassSwitchLook (bool on);

// A meter shows a new peak at once and otherwise falls by a fixed factor per timer tick.
float decayedMeterLevel (float displayedLevel, float latestLevel) noexcept;
