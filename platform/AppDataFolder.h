#pragma once

#include <juce_core/juce_core.h>

// The current user's roaming application-data folder; the empty File when the system
// does not name one. Elsewhere than Windows, $XDG_CONFIG_HOME or else ~/.config stands in.
juce::File roamingAppDataFolder();
