#pragma once

#include <juce_core/juce_core.h>

// The system folder for installed programs' shared files: Program Files on Windows. Elsewhere the
// user's own data folder stands in ($XDG_DATA_HOME, else ~/.local/share), which the user can write
// to. The empty file when the system cannot tell.
juce::File programFilesFolder();
