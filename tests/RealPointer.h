#pragma once

#include <juce_graphics/juce_graphics.h>

// The X server's own pointer (and its keyboard focus), moved and pressed through its XTEST extension: the events reach
// the framework's windows exactly as a user's would, with the framework's view of which
// component is under the pointer and which buttons are held.
class RealPointer
{
public:
    RealPointer();
    ~RealPointer();

    RealPointer (const RealPointer&) = delete;
    RealPointer& operator= (const RealPointer&) = delete;

    // False without an X server or without its XTEST extension.
    bool isAvailable() const noexcept { return display != nullptr; }

    // Screen position in the framework's logical pixels.
    void moveTo (juce::Point<int> logicalScreenPosition);
    // X button numbers: 1 left, 2 middle, 3 right.
    void press (int button);
    void release (int button);
    // Takes the keyboard focus from every window, as a click into another application would.
    void moveKeyboardFocusAway();

private:
    void* display = nullptr;
    unsigned int heldButtons = 0;
};
