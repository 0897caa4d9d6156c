#include "ProgramFilesFolder.h"

#if defined (_WIN32)
 #include <windows.h>
 #include <shlobj.h>
#else
 #include <cstdlib>
#endif

juce::File programFilesFolder()
{
   #if defined (_WIN32)
    WCHAR path[520] = {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_PROGRAM_FILES, FALSE))
        return {};
    return juce::File (juce::String (path));
   #else
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules ask.
    if (const char* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr && juce::File::isAbsolutePath (dataHome))
        return juce::File (juce::String::fromUTF8 (dataHome));

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File())
        return {};
    return home.getChildFile (".local").getChildFile ("share");
   #endif
}
