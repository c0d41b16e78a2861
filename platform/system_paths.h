// Where the plug-in's files live on this system and which language the user reads. The persistence code asks
// this layer instead of the operating system, so tests can point it at temporary folders.
#pragma once

#include <juce_core/juce_core.h>

namespace kelm::platform
{

class SystemPaths
{
  public:
    virtual ~SystemPaths() = default;

    // The plug-in's own module file (for a plug-in its shared library).
    virtual juce::File getModuleFile() const = 0;
    // The application-data folder shared by all users; factory presets live below it.
    virtual juce::File getCommonApplicationDataDirectory() const = 0;
    // The current user's application-data folder; user presets live below it.
    virtual juce::File getUserApplicationDataDirectory() const = 0;
    // The folder that holds the settings folder "Kelm". It must be writable by the user, so on Linux it is
    // the per-user folder: the all-users folder JUCE picks there (/var) is not.
    virtual juce::File getSettingsParentDirectory() const = 0;
    // The display language as the system names it ("de-DE").
    virtual juce::String getDisplayLanguage() const = 0;
};

// The running system: JUCE's special locations (/opt and ~/.config on Linux) and display language.
class LinuxSystemPaths : public SystemPaths
{
  public:
    juce::File getModuleFile() const override;
    juce::File getCommonApplicationDataDirectory() const override;
    juce::File getUserApplicationDataDirectory() const override;
    juce::File getSettingsParentDirectory() const override;
    juce::String getDisplayLanguage() const override;
};

// Test double: whatever the test sets.
class FixedSystemPaths : public SystemPaths
{
  public:
    juce::File getModuleFile() const override { return moduleFile; }
    juce::File getCommonApplicationDataDirectory() const override { return commonApplicationData; }
    juce::File getUserApplicationDataDirectory() const override { return userApplicationData; }
    juce::File getSettingsParentDirectory() const override { return settingsParent; }
    juce::String getDisplayLanguage() const override { return displayLanguage; }

    juce::File moduleFile;
    juce::File commonApplicationData;
    juce::File userApplicationData;
    juce::File settingsParent;
    juce::String displayLanguage = "en-US";
};

} // namespace kelm::platform
