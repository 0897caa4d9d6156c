#pragma once

#include <juce_core/juce_core.h>

// An XDG base folder, which stands in for a shell folder elsewhere than Windows: the path the
// environment variable names if it is absolute (a relative one is invalid and ignored, as the
// XDG rules ask), else the fallback below the user's home folder. The empty File when there
// is no home folder either.
juce::File xdgBaseFolder (const char* environmentVariable, const char* homeRelativeFallback);
