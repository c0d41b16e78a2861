// Names and places of the files beside the plug-in's own data: the settings file, the translation file, the
// help file and the two preset folders. Paths are built with juce::File calls from the platform layer's
// folders, so tests can move every one of them.
#pragma once

#include "platform/system_paths.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace kelm::plugin
{

struct ProductNames
{
    juce::String fileBaseName;  // base of the settings, translation and help file names
    juce::String plugInName;    // the plug-in's name without the maker
    juce::String versionString; // "1.6.2"
};

juce::String removeBlanks(const juce::String& text);

// The file base name and the version's major part, blanks removed: "Quellarin" and "1.6.2" give
// "Quellarin1"; a version without a dot is appended whole.
juce::String makeApplicationName(const ProductNames& names);

// "de" for "de-DE"; the whole text when it has no "-".
juce::String languageOfDisplay(const juce::String& displayLanguage);

// The folder of the plug-in's module file.
juce::File getModuleFolder(const kelm::platform::SystemPaths& paths);

// Where the translation file lies: the module folder, or its sibling "Resources" under the AAX wrapper.
juce::File getResourcesFolder(const kelm::platform::SystemPaths& paths, bool aaxWrapper);

// Settings: the framework's options of the product's settings file.
juce::PropertiesFile::Options makeSettingsOptions(const ProductNames& names);
// The default settings file: <settings parent>/Kelm/<application name>.prop.
juce::File getDefaultSettingsFile(const kelm::platform::SystemPaths& paths, const ProductNames& names);
// The file that takes the default file's place whenever it exists: the module folder's namesake.
juce::File getModuleSettingsFile(const kelm::platform::SystemPaths& paths, const ProductNames& names);
// Opens the settings file (the module folder's when it exists, else the default one), written 3000 ms after
// the last change and on deletion. A file that is not XML the plug-in can read safely (foreign format,
// oversized, nested too deep) is neither read nor overwritten: the settings then start empty and stay in
// memory.
std::unique_ptr<juce::PropertiesFile> openSettingsFile(const kelm::platform::SystemPaths& paths,
                                                       const ProductNames& names);

// Translation: <resources folder>/<file base name>_<language>.loc.
juce::File getTranslationFile(const kelm::platform::SystemPaths& paths, const ProductNames& names,
                              const juce::String& language, bool aaxWrapper);
// Makes the file's mappings the process-wide ones when readTranslationFile accepts it; returns whether it
// did.
bool installTranslationFile(const juce::File& file);
// The mappings of a translation text (decoded as safe_text.h does), or null when the file is missing, larger
// than 256 KiB or has a line longer than 1024 characters. Mapping lines the framework's reader would overrun
// (a quoted text with nothing after it) are left out.
std::unique_ptr<juce::LocalisedStrings> readTranslationFile(const juce::File& file);
std::unique_ptr<juce::LocalisedStrings> readTranslationText(const juce::String& text);

// Help: <help folder>/<file base name>_<language>.chm, else the "_en" file of the same folder (whether it
// exists or not), then "::/" and the topic page <plug-in name>.html.
juce::String makeHelpArgument(const kelm::platform::SystemPaths& paths, const ProductNames& names,
                              const juce::String& language, bool aaxWrapper);

// Preset folders. Factory: <common data>/Kelm/<plug-in name>/Presets, else the module folder's Presets when
// that does not exist; under the AAX wrapper the sibling Resources/Presets, unchecked. User:
// <user data>/Kelm/<plug-in name>/Presets unless `configuredUserFolder` is non-empty.
juce::File getFactoryPresetFolder(const kelm::platform::SystemPaths& paths, const ProductNames& names,
                                  bool aaxWrapper);
juce::File getDefaultUserPresetFolder(const kelm::platform::SystemPaths& paths, const ProductNames& names);

} // namespace kelm::plugin
