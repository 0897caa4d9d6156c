/*
 * Resolves an XDG base folder from an environment variable, with a fallback below the user's home
 * folder.
 */
#include "XdgFolders.h"

juce::File xdgBaseFolder (const char* environmentVariable, const char* homeRelativeFallback)
{
    const auto named = juce::SystemStats::getEnvironmentVariable (environmentVariable, {});
    // An unset variable reads as the empty default and fails this test, so the home fallback
    // applies.
    if (juce::File::isAbsolutePath (named))
        return juce::File (named);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File())
        return {};
    return home.getChildFile (homeRelativeFallback);
}
