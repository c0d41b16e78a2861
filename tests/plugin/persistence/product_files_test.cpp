/*
 * Checks how a product name, its version and a set of system paths turn into application names,
 * settings files, translations, help arguments and preset folders. Tests that touch the disk each
 * build a System, whose temporary root takes the place of the real machine, and hand its paths to
 * the functions under test. Most results depend on which files exist at the moment of the call, so
 * the order in which a test creates files and asks again matters. Translations are the exception
 * to this isolation: installing one changes a process-wide mapping, which the translation test
 * resets at its end.
 */
#include "plugin/product_files.h"

#include <gtest/gtest.h>

using namespace kelm::plugin;

namespace
{

// Only the leading 1 of the version reaches the application name, so the settings file in the
// tests below is Quellarin1.prop.
const ProductNames kNames{"Quellarin", "Quellarin", "1.6.2"};

// A module in <root>/lib/Quellarin.so, shared data in <root>/opt, user data and settings in <root>/config.
struct System
{
    System()
    {
        paths.moduleFile = root.getChildFile("lib/Quellarin.so");
        paths.commonApplicationData = root.getChildFile("opt");
        paths.userApplicationData = root.getChildFile("config");
        paths.settingsParent = root.getChildFile("config");
        // Creates the root along with lib, but leaves opt and config absent, so tests can ask for
        // paths there before anything exists.
        paths.moduleFile.getParentDirectory().createDirectory();
    }
    // A settings object declared after the System in a test is destroyed before it, so its last
    // save happens while the root still exists.
    ~System() { root.deleteRecursively(); }

    // createTempFile only picks an unused name; the folder appears when the constructor creates
    // lib.
    juce::File root = juce::File::createTempFile("system");
    kelm::platform::FixedSystemPaths paths;
};

} // namespace

TEST(ProductFiles, Names)
{
    // The name is the first field plus the version text before its first dot, with spaces removed.
    // "Kelm Quellarin" with "1 0.2" gives "KelmQuellarin" and "10"; a version without a dot, such
    // as "7", is used whole.
    const std::vector<std::pair<ProductNames, const char*>> applicationNames = {
        {kNames, "Quellarin1"},
        {{"Quellarin", "Quellarin", "2.0.1"}, "Quellarin2"},
        {{"Quellarin", "Quellarin", "7"}, "Quellarin7"},
        {{"Kelm Quellarin", "Quellarin", "1 0.2"}, "KelmQuellarin10"},
    };
    for (const auto& [names, expected] : applicationNames)
        EXPECT_EQ(makeApplicationName(names), expected);
    // The region after the hyphen is dropped; a bare language passes unchanged.
    EXPECT_EQ(languageOfDisplay("de-DE"), "de");
    EXPECT_EQ(languageOfDisplay("fr"), "fr");
}

TEST(ProductFiles, SettingsOptions)
{
    const auto options = makeSettingsOptions(kNames);
    EXPECT_EQ(options.applicationName, "Quellarin1");
    EXPECT_EQ(options.filenameSuffix, "prop");
    EXPECT_EQ(options.folderName, "Kelm");
    EXPECT_TRUE(options.commonToAllUsers);
    EXPECT_FALSE(options.ignoreCaseOfKeyNames);
    EXPECT_FALSE(options.doNotSave);
    // A positive delay makes PropertiesFile start a timer on a change instead of writing
    // immediately, which the next test relies on.
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ(options.processLock, nullptr);
}

TEST(ProductFiles, SettingsGoToTheUserFolderUntilAFileLiesBesideTheModule)
{
    System system;
    const auto defaultFile = system.root.getChildFile("config/Kelm/Quellarin1.prop");
    {
        auto settings = openSettingsFile(system.paths, kNames);
        EXPECT_EQ(settings->getFile(), defaultFile);
        settings->setValue("ThemeId", 1);
        // Written 3000 ms after the last change, not at once.
        EXPECT_FALSE(defaultFile.exists());
    }
    // ... and when the file object goes.
    ASSERT_TRUE(defaultFile.existsAsFile());
    // A second object on the same path has to read the value from disk, which shows that the save
    // was complete.
    EXPECT_EQ(openSettingsFile(system.paths, kNames)->getIntValue("ThemeId"), 1);

    const auto beside = system.root.getChildFile("lib/Quellarin1.prop");
    {
        // The inner scope makes the seed write its file before openSettingsFile looks beside the
        // module.
        juce::PropertiesFile seed(beside, makeSettingsOptions(kNames));
        seed.setValue("UserPresetDirectory", "/somewhere");
    }
    auto settings = openSettingsFile(system.paths, kNames);
    EXPECT_EQ(settings->getFile(), beside);
    EXPECT_EQ(settings->getValue("UserPresetDirectory"), "/somewhere");
    // The file beside the module replaces the one in the user folder; the two are not merged,
    // although ThemeId is still stored in the other.
    EXPECT_FALSE(settings->containsKey("ThemeId"));
}

TEST(ProductFiles, UnreadableSettingsAreNeitherReadNorOverwritten)
{
    System system;
    const auto file = system.root.getChildFile("config/Kelm/Quellarin1.prop");
    file.getParentDirectory().createDirectory();
    const auto deep = juce::String::repeatedString("<a>", 50000);
    // A foreign binary form with a huge count, and nesting deep enough to exhaust a stack.
    const juce::uint8 binary[] = {'P', 'R', 'O', 'P', 0xff, 0xff, 0xff, 0x7f};
    const juce::MemoryBlock contents[] = {juce::MemoryBlock(binary, sizeof(binary)),
                                          juce::MemoryBlock(deep.toRawUTF8(), deep.getNumBytesAsUTF8())};
    for (const auto& content : contents)
    {
        file.replaceWithData(content.getData(), content.getSize());
        {
            auto settings = openSettingsFile(system.paths, kNames);
            EXPECT_EQ(settings->getAllProperties().size(), 0);
            // The change gives the object something to save when the scope closes, so the byte
            // comparison below would catch an overwrite.
            settings->setValue("ThemeId", 1);
        }
        juce::MemoryBlock after;
        file.loadFileAsData(after);
        EXPECT_EQ(after, content);
    }
}

TEST(ProductFiles, TranslationFileOfTheDisplayLanguage)
{
    System system;
    const auto german = system.root.getChildFile("lib/Quellarin_de.loc");
    german.replaceWithText(
        juce::String::fromUTF8("language: German\ncountries: de\n\n\"Undo\" = \"Rückgängig\"\n"));
    EXPECT_EQ(getTranslationFile(system.paths, kNames, "de", false), german);
    // Nothing was created in Resources, so with true the path is returned without the file being
    // there, and the German file in lib is passed over.
    EXPECT_EQ(getTranslationFile(system.paths, kNames, "de", true),
              system.root.getChildFile("Resources/Quellarin_de.loc"));

    EXPECT_FALSE(installTranslationFile(getTranslationFile(system.paths, kNames, "fr", false)));
    // A line long enough to stall the framework's reader is refused.
    const auto longLine = system.root.getChildFile("lib/Quellarin_xx.loc");
    longLine.replaceWithText("\"" + juce::String::repeatedString("a", 200000));
    EXPECT_FALSE(installTranslationFile(longLine));
    // Lines whose quotes would make the framework's reader run past them are left out; the rest still apply.
    const auto mappings = readTranslationText("\"Undo\"\n\"Redo\" = \"Wiederholen\"\n\"A\" \"B\"\n\"x");
    ASSERT_NE(mappings, nullptr);
    EXPECT_EQ(mappings->translate("Redo"), "Wiederholen");
    // translate returns its argument when no mapping exists, so the original word here means the
    // line was left out.
    EXPECT_EQ(mappings->translate("Undo"), "Undo");
    ASSERT_TRUE(installTranslationFile(german));
    EXPECT_EQ(juce::translate("Undo"), juce::String::fromUTF8("Rückgängig"));
    // The mapping is shared by the whole process and would otherwise translate text in later
    // tests.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}

TEST(ProductFiles, HelpArgument)
{
    System system;
    const auto module = system.root.getChildFile("lib");
    const auto resources = system.root.getChildFile("Resources");
    resources.createDirectory();
    module.getChildFile("Quellarin_en.chm").create();
    module.getChildFile("Quellarin_de.chm").create();
    struct Case
    {
        const char* language;
        bool aax;
        juce::File file;
    };
    // With no French file the English one is chosen, while an existing German one is used
    // directly. Resources stays empty, yet the last case still expects the English path there.
    const Case cases[] = {
        {"fr", false, module.getChildFile("Quellarin_en.chm")},
        {"de", false, module.getChildFile("Quellarin_de.chm")},
        {"fr", true, resources.getChildFile("Quellarin_en.chm")}, // not examined
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeHelpArgument(system.paths, kNames, c.language, c.aax),
                  c.file.getFullPathName() + "::/Quellarin.html");
}

TEST(ProductFiles, PresetFolders)
{
    System system;
    const auto shared = system.root.getChildFile("opt/Kelm/Quellarin/Presets");
    // Asked before the shared folder exists, the answer is the folder beside the module, even
    // though that does not exist either.
    EXPECT_EQ(getFactoryPresetFolder(system.paths, kNames, false), system.root.getChildFile("lib/Presets"));
    shared.createDirectory();
    EXPECT_EQ(getFactoryPresetFolder(system.paths, kNames, false), shared);
    // With true the shared folder is ignored, although it exists by now.
    EXPECT_EQ(getFactoryPresetFolder(system.paths, kNames, true),
              system.root.getChildFile("Resources/Presets"));
    EXPECT_EQ(getDefaultUserPresetFolder(system.paths, kNames),
              system.root.getChildFile("config/Kelm/Quellarin/Presets"));
}
