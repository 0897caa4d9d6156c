/*
 * Finds the shared program-files folder through the Windows shell, or elsewhere through the XDG
 * data folder.
 */
#include "ProgramFilesFolder.h"

#if defined (_WIN32)
 #include <windows.h>
 #include <shlobj.h>
#else
 #include "XdgFolders.h"
#endif

juce::File programFilesFolder()
{
   #if defined (_WIN32)
    WCHAR path[520] = {};
    // A failed lookup yields the empty File.
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_PROGRAM_FILES, FALSE))
        return {};
    return juce::File (juce::String (path));
   #else
    return xdgBaseFolder ("XDG_DATA_HOME", ".local/share");
   #endif
}
