/*
 * Asks JUCE afresh on each call and caches nothing.
 */
#include "platform/system_paths.h"

namespace kelm::platform
{

juce::File LinuxSystemPaths::getModuleFile() const
{
    // Inside a plug-in this gives the shared library, not the host's executable.
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

juce::File LinuxSystemPaths::getCommonApplicationDataDirectory() const
{
    return juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory);
}

juce::File LinuxSystemPaths::getUserApplicationDataDirectory() const
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

juce::File LinuxSystemPaths::getSettingsParentDirectory() const
{
    // A virtual call, so a subclass that overrides the user folder moves the settings too.
    return getUserApplicationDataDirectory();
}

juce::String LinuxSystemPaths::getDisplayLanguage() const
{
    return juce::SystemStats::getDisplayLanguage();
}

} // namespace kelm::platform
