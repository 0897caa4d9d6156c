/*
 * Finds the roaming application-data folder through the Windows shell, or elsewhere through the
 * XDG config folder.
 */
#include "AppDataFolder.h"

#if defined(_WIN32)
 #include <windows.h>
 #include <shlobj.h>
#else
 #include "XdgFolders.h"
#endif

juce::File roamingAppDataFolder()
{
#if defined(_WIN32)
    wchar_t path[520] = {};
    // A failed lookup yields the empty File.
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return {};
    return juce::File (juce::String (path));
#else
    return xdgBaseFolder ("XDG_CONFIG_HOME", ".config");
#endif
}
