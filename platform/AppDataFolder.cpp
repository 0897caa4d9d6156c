#include "AppDataFolder.h"

#if defined(_WIN32)
 #include <windows.h>
 #include <shlobj.h>
#endif

juce::File roamingAppDataFolder()
{
#if defined(_WIN32)
    wchar_t path[520] = {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return {};
    return juce::File (juce::String (path));
#else
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
#endif
}
