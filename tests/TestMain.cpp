#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>

// A bare X server answers one of the framework's start-up calls with an error that
// Xlib's default handler turns into an exit; the tests only need it ignored.
static int ignoreXError (Display*, XErrorEvent*) { return 0; }
#endif

int main (int argc, char** argv)
{
   #if JUCE_LINUX
    XSetErrorHandler (ignoreXError);
   #endif
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
