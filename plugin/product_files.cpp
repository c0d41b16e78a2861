/*
 * Derives the places of a plug-in's settings, translation, help and preset files, and opens the
 * settings and translation files. Paths start at folders supplied by SystemPaths and end in names
 * built from ProductNames. openSettingsFile picks one candidate and checks it before the framework
 * parses it. Translations pass from installTranslationFile through readTranslationFile to
 * readTranslationText, which drops unusable lines before LocalisedStrings sees them.
 */
#include "plugin/product_files.h"

#include "plugin/safe_text.h"
#include "plugin/safe_xml.h"

#include <vector>

namespace kelm::plugin
{
namespace
{

constexpr const char* kMakerFolder = "Kelm";
// A translation file is a list of short lines. The framework's reader indexes each line character by
// character from its start (quadratic in the line's length), so long lines would stall the host: both the
// file and its lines are bounded far above what a real translation holds.
constexpr juce::int64 kMaxTranslationFileBytes = 256 * 1024;
// Counted in characters, not bytes, since it is compared with String::length. One longer line
// rejects the whole text.
constexpr int kMaxTranslationLineLength = 1024;

juce::String upToFirst(const juce::String& text, const char* separator)
{
    return text.contains(separator) ? text.upToFirstOccurrenceOf(separator, false, false) : text;
}

} // namespace

juce::String removeBlanks(const juce::String& text)
{
    return text.removeCharacters(" ");
}

juce::String makeApplicationName(const ProductNames& names)
{
    return removeBlanks(names.fileBaseName + upToFirst(names.versionString, "."));
}

juce::String languageOfDisplay(const juce::String& displayLanguage)
{
    return upToFirst(displayLanguage, "-");
}

juce::File getModuleFolder(const kelm::platform::SystemPaths& paths)
{
    return paths.getModuleFile().getParentDirectory();
}

// Under AAX a module in Contents/x64 gives Contents/Resources. The path is computed without
// checking that the folder exists.
juce::File getResourcesFolder(const kelm::platform::SystemPaths& paths, bool aaxWrapper)
{
    const auto moduleFolder = getModuleFolder(paths);
    return aaxWrapper ? moduleFolder.getSiblingFile("Resources") : moduleFolder;
}

juce::PropertiesFile::Options makeSettingsOptions(const ProductNames& names)
{
    juce::PropertiesFile::Options options;
    options.applicationName = makeApplicationName(names);
    // Must stay in step with the ".prop" that the two settings path functions append themselves;
    // the framework adds the dot to this suffix on its own.
    options.filenameSuffix = "prop";
    options.folderName = kMakerFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    // openSettingsFile accepts nothing but XML, so a file saved in a binary format would be
    // refused at the next start.
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File getDefaultSettingsFile(const kelm::platform::SystemPaths& paths, const ProductNames& names)
{
    return paths.getSettingsParentDirectory()
        .getChildFile(kMakerFolder)
        .getChildFile(makeApplicationName(names) + ".prop");
}

juce::File getModuleSettingsFile(const kelm::platform::SystemPaths& paths, const ProductNames& names)
{
    return getModuleFolder(paths).getChildFile(makeApplicationName(names) + ".prop");
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile(const kelm::platform::SystemPaths& paths,
                                                       const ProductNames& names)
{
    auto options = makeSettingsOptions(names);
    const auto beside = getModuleSettingsFile(paths, names);
    // The choice is made by existence alone. If the file beside the module exists but fails the
    // check below, the default file is not tried instead.
    const auto file = beside.existsAsFile() ? beside : getDefaultSettingsFile(paths, names);
    if (!isSafeXmlFileOrMissing(file))
    {
        // The empty File gives the object nothing to load, and doNotSave keeps later changes from
        // being written, so the rejected file stays as it was. Callers still get a usable object,
        // not null.
        options.doNotSave = true;
        return std::make_unique<juce::PropertiesFile>(juce::File(), options);
    }
    return std::make_unique<juce::PropertiesFile>(file, options);
}

juce::File getTranslationFile(const kelm::platform::SystemPaths& paths, const ProductNames& names,
                              const juce::String& language, bool aaxWrapper)
{
    return getResourcesFolder(paths, aaxWrapper)
        .getChildFile(removeBlanks(names.fileBaseName) + "_" + language + ".loc");
}

bool installTranslationFile(const juce::File& file)
{
    auto mappings = readTranslationFile(file);
    if (mappings == nullptr)
        return false;
    // setCurrentMappings takes ownership and deletes the mappings it replaces, hence the release.
    // On failure the function has returned before this, and the previous mappings stay in force.
    juce::LocalisedStrings::setCurrentMappings(mappings.release());
    return true;
}

namespace
{

// Where the framework's reader finds the closing quote from `start`: the next '"' not preceded by a
// backslash, or the end.
size_t findCloseQuote(const std::vector<juce::juce_wchar>& line, size_t start)
{
    // Starting at 0 means that a quote right at start counts as closing, whatever character stands
    // before it. This has to mirror the framework's own search, or the check below would judge
    // other positions than the reader visits.
    juce::juce_wchar last = 0;
    for (; start < line.size(); ++start)
    {
        if (line[start] == '"' && last != '\\')
            break;
        last = line[start];
    }
    return start;
}

// The framework's reader looks for the second quoted text from just past the first one's end even when the
// line ends there, and reads past the line's buffer. A mapping line whose quotes leave it no room is left
// out.
bool isSafeTranslationLine(const juce::String& line)
{
    const auto trimmed = line.trim();
    // Language and country headers, comments and blank lines do not start with a quote and are
    // kept.
    if (!trimmed.startsWithChar('"'))
        return true;
    std::vector<juce::juce_wchar> chars;
    for (auto p = trimmed.getCharPointer(); !p.isEmpty();)
        chars.push_back(p.getAndAdvance());
    // Index 0 is the opening quote. For "a" = "b" the first close is at 2, and the search from 3
    // stops at 6, the quote that opens the translation, so the line is kept. For "a" alone the
    // search starts at 3, the end, and the line is dropped.
    const auto firstClose = findCloseQuote(chars, 1);
    if (firstClose >= chars.size())
        return false;
    return findCloseQuote(chars, firstClose + 1) < chars.size();
}

} // namespace

std::unique_ptr<juce::LocalisedStrings> readTranslationText(const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines(text);
    juce::StringArray kept;
    for (const auto& line : lines)
    {
        // This bound must be tested before the text reaches LocalisedStrings, whose cost grows
        // with the square of the line length. The file size limit is applied by
        // readTranslationFile, not here.
        if (line.length() > kMaxTranslationLineLength)
            return nullptr;
        if (isSafeTranslationLine(line))
            kept.add(line);
    }
    // The false makes key lookup case-sensitive.
    return std::make_unique<juce::LocalisedStrings>(kept.joinIntoString("\n"), false);
}

std::unique_ptr<juce::LocalisedStrings> readTranslationFile(const juce::File& file)
{
    juce::String text;
    if (!loadTextFile(file, kMaxTranslationFileBytes, text))
        return nullptr;
    return readTranslationText(text);
}

juce::String makeHelpArgument(const kelm::platform::SystemPaths& paths, const ProductNames& names,
                              const juce::String& language, bool aaxWrapper)
{
    const auto helpFolder = getResourcesFolder(paths, aaxWrapper);
    const auto base = removeBlanks(names.fileBaseName);
    auto helpFile = helpFolder.getChildFile(base + "_" + language + ".chm");
    if (!helpFile.exists())
        helpFile = helpFolder.getChildFile(base + "_en.chm");
    // The result is a help file path joined to a page inside it, for example
    // Quellarin_de.chm::/Quellarin.html after the folder. It is an argument text, not a path to
    // test for existence.
    return helpFile.getFullPathName() + "::/" + removeBlanks(names.plugInName) + ".html";
}

juce::File getFactoryPresetFolder(const kelm::platform::SystemPaths& paths, const ProductNames& names,
                                  bool aaxWrapper)
{
    if (aaxWrapper)
        return getResourcesFolder(paths, true).getChildFile("Presets");
    const auto shared = paths.getCommonApplicationDataDirectory()
                            .getChildFile(kMakerFolder)
                            .getChildFile(names.plugInName)
                            .getChildFile("Presets");
    return shared.isDirectory() ? shared : getModuleFolder(paths).getChildFile("Presets");
}

juce::File getDefaultUserPresetFolder(const kelm::platform::SystemPaths& paths, const ProductNames& names)
{
    return paths.getUserApplicationDataDirectory()
        .getChildFile(kMakerFolder)
        .getChildFile(names.plugInName)
        .getChildFile("Presets");
}

} // namespace kelm::plugin
