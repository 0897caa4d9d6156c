/*
 * Drives the X server's real pointer through XTEST. The constructor opens the default display and
 * keeps it only if XTEST answers. Each move, press, release and focus change sends one request and
 * then waits on XSync. The destructor releases any buttons still held before it closes the
 * display.
 */
#include "RealPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* asDisplay (void* display) { return static_cast<Display*> (display); }
} // namespace

RealPointer::RealPointer()
{
    auto* opened = XOpenDisplay (nullptr);
    // With no reachable X server, display stays null and isAvailable reports false.
    if (opened == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (opened, &eventBase, &errorBase, &major, &minor))
    {
        // The display is closed before returning, so display stays null rather than pointing at a
        // connection without XTEST.
        XCloseDisplay (opened);
        return;
    }
    display = opened;
}

RealPointer::~RealPointer()
{
    if (display != nullptr)
    {
        // A button left held would capture the pointer for whatever runs next on this server.
        for (int button = 1; button <= 3; ++button)
            if ((heldButtons & (1u << button)) != 0)
                XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, False, CurrentTime);
        XSync (asDisplay (display), False);
        XCloseDisplay (asDisplay (display));
    }
}

void RealPointer::moveTo (juce::Point<int> logicalScreenPosition)
{
    // XTEST takes physical pixels, so the framework's logical position is converted first.
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logicalScreenPosition);
    XTestFakeMotionEvent (asDisplay (display), -1, physical.x, physical.y, CurrentTime);
    XSync (asDisplay (display), False);
}

void RealPointer::press (int button)
{
    XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, True, CurrentTime);
    // One bit per X button number: button 3 sets bit 3 (value 8). The destructor reads these bits
    // back.
    heldButtons |= 1u << button;
    XSync (asDisplay (display), False);
}

void RealPointer::release (int button)
{
    XTestFakeButtonEvent (asDisplay (display), (unsigned int) button, False, CurrentTime);
    heldButtons &= ~(1u << button);
    XSync (asDisplay (display), False);
}

void RealPointer::moveKeyboardFocusAway()
{
    XSetInputFocus (asDisplay (display), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync (asDisplay (display), False);
}
