// The editor base: theme choice kept in the settings, the preset menu built from the processor's preset
// tree, the menu's results, and export and import through a fake file chooser.
#include "quellarin_editor_fixture.h"

#include "editor/themes/dark_theme.h"
#include "editor/themes/steel_theme.h"

#include <vector>

using namespace editor_test;

namespace
{
// One call to either chooser method, with `save` telling which of the two it was. Nothing is
// answered until the test runs `callback`; an empty File stands for a cancelled dialog.
struct ChooserRequest
{
    bool save = false;
    juce::String title;
    juce::File folder;
    juce::String pattern;
    PresetFileChooser::Callback callback;
};

// Records every request; the test answers it later through the stored callback.
class FakeChooser : public PresetFileChooser
{
  public:
    explicit FakeChooser(std::vector<ChooserRequest>& log) : requests(log) {}
    void chooseFileToSave(const juce::String& title, const juce::File& folder, const juce::String& pattern,
                          Callback callback) override
    {
        requests.push_back({true, title, folder, pattern, std::move(callback)});
    }
    void chooseFileToOpen(const juce::String& title, const juce::File& folder, const juce::String& pattern,
                          Callback callback) override
    {
        requests.push_back({false, title, folder, pattern, std::move(callback)});
    }

  private:
    // Refers to the fixture's list because the editor takes ownership of the chooser, which leaves
    // the test no other way to reach what was recorded.
    std::vector<ChooserRequest>& requests;
};

// The parts of a menu item that the tests compare. Section headers and sub-menus carry the id 0,
// so the id alone does not tell them apart.
struct MenuLine
{
    juce::String text;
    int id;
    bool header, enabled, subMenu;
    bool operator==(const MenuLine& o) const
    {
        return text == o.text && id == o.id && header == o.header && enabled == o.enabled &&
               subMenu == o.subMenu;
    }
};

// GoogleTest prints the elements of a mismatching vector with this operator; without it a failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const MenuLine& l)
{
    return out << "{" << l.text << ", " << l.id << (l.header ? ", header" : "")
               << (l.enabled ? "" : ", disabled") << (l.subMenu ? ", sub-menu" : "") << "}";
}

// Lists one level: the iterator does not descend into sub-menus unless its second argument is
// true.
std::vector<MenuLine> topLevel(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back(
            {item.text, item.itemID, item.isSectionHeader, item.isEnabled, item.subMenu != nullptr});
    }
    return lines;
}

// The first item with this text decides; the result is null if none matches or the match has no
// sub-menu. The menu keeps ownership, so the pointer must not be used after the menu is rebuilt.
const juce::PopupMenu* findSubMenu(const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}
} // namespace

class BaseEditor : public EditorFixture
{
  protected:
    void useFakeChooser() { editor->setPresetFileChooser(std::make_unique<FakeChooser>(requests)); }
    std::vector<ChooserRequest> requests;
};

// Factory presets with an empty and a filled sub-folder, no user presets.
TEST_F(BaseEditor, PresetMenuFollowsThePresetTree)
{
    const auto factory = folder.getChildFile("common/Kelm/Quellarin/Presets");
    for (const char* path : {"Big hall.xml", "Room.xml", "Plates/Bright plate.xml"})
        factory.getChildFile(path).create();
    // The preset files are empty too: the menu needs their names and places, not their contents.
    factory.getChildFile("Empty").createDirectory();
    processor = std::make_unique<RecordingProcessor>(); // the factory folder is found at construction
    openEditor();

    const auto& menu = editor->getPresetMenu();
    // Preset ids are 8448 plus the preset's index. Sub-folders are listed first, yet the presets
    // lying directly in the folder are numbered before those inside sub-folders: Big hall 8448,
    // Room 8449, then Bright plate 8450.
    const std::vector<MenuLine> expected = {
        {"Factory presets", 0, true, true, false},
        {"Empty", 0, false, false, true}, // no presets: shown disabled
        {"Plates", 0, false, true, true},
        {"Big hall", 8448, false, true, false},
        {"Room", 8449, false, true, false},
        {"User presets", 0, true, true, false},
        {"Saving & loading", 0, true, true, false},
        {"Save user preset file...", 8208, false, true, false},
        {"Load user preset file...", 8209, false, true, false},
    };
    EXPECT_EQ(topLevel(menu), expected);
    const auto* plates = findSubMenu(menu, "Plates");
    ASSERT_NE(plates, nullptr);
    EXPECT_EQ(topLevel(*plates), (std::vector<MenuLine>{{"Bright plate", 8450, false, true, false}}));
    // The second argument makes the iterator visit the sub-menus as well, so a tick on Bright
    // plate would also be found.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        EXPECT_FALSE(it.getItem().isTicked) << it.getItem().text;
}

TEST_F(BaseEditor, MenuResults)
{
    openEditor();
    useFakeChooser();
    // The id is turned back into a program index by subtracting 8448, here giving program 5.
    BasePluginEditor::presetMenuItemChosen(8448 + 5, editor.get());
    EXPECT_EQ(processor->programChanges, juce::Array<int>({5}));
    BasePluginEditor::presetMenuItemChosen(0, editor.get()); // dismissed
    BasePluginEditor::presetMenuItemChosen(8448, nullptr);   // window closed meanwhile
    // Still the one change from above: neither the dismissed menu nor the null editor added
    // another.
    EXPECT_EQ(processor->programChanges.size(), 1);
    EXPECT_TRUE(requests.empty());
    BasePluginEditor::presetMenuItemChosen(8208, editor.get());
    BasePluginEditor::presetMenuItemChosen(8209, editor.get());
    // Both requests stay open, as their callbacks are not run; the test looks at what was asked
    // for.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].title, "Please choose a file name for the preset file you want to export...");
    EXPECT_FALSE(requests[1].save);
    EXPECT_EQ(requests[1].title, "Please select the preset file you want to import...");
    for (const auto& r : requests)
    {
        EXPECT_EQ(r.folder, processor->getUserPresetDirectory());
        EXPECT_EQ(r.pattern, "*.xml");
    }
}

TEST_F(BaseEditor, ExportThenImport)
{
    auto& e = openEditor();
    // With the timer stopped, no tick can carry out the pending refresh before the last line looks
    // for it.
    e.stopTimer();
    useFakeChooser();
    auto& reverb = processor->reverb();
    // The value the export has to store. It is overwritten with 5 before the import, so finding
    // 120 again shows that it came from the file.
    reverb.setParameter(Rv::PreDelay, 120.0f, false);
    const auto file = processor->getUserPresetDirectory().getChildFile("My hall.xml");

    e.exportPresetFile();
    ASSERT_EQ(requests.size(), 1u);
    // An empty File means cancelled: no file is written and the current preset keeps its name.
    requests[0].callback({}); // cancelled
    EXPECT_FALSE(file.exists());
    EXPECT_NE(processor->getCurrentPresetName(), "My hall");

    e.exportPresetFile();
    // Created here so that the write does not depend on the folder already being there.
    processor->getUserPresetDirectory().createDirectory();
    // Requests pile up in order, cancelled ones included: 0 and 1 are the exports, 2 and 3 the
    // imports.
    requests[1].callback(file);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(processor->getCurrentPresetName(), "My hall");
    EXPECT_EQ(e.getHeader().getCurrentPresetButton().getButtonText(), "My hall");
    // Fetched after the export, because items read earlier would not show a rebuilt menu.
    const auto* user = &e.getPresetMenu();
    bool listed = false;
    for (juce::PopupMenu::MenuItemIterator it(*user, true); it.next();)
        listed = listed || it.getItem().text == "My hall";
    EXPECT_TRUE(listed); // the menu was rebuilt

    reverb.setParameter(Rv::PreDelay, 5.0f, false);
    e.importPresetFile();
    requests[2].callback({});
    EXPECT_EQ(reverb.getParameter(Rv::PreDelay), 5.0f);
    e.importPresetFile();
    requests[3].callback(file);
    EXPECT_FLOAT_EQ(reverb.getParameter(Rv::PreDelay), 120.0f);
    EXPECT_TRUE(e.isRefreshPending()); // the window catches up on its next tick
}

// A chooser answering after its window closed does nothing.
TEST_F(BaseEditor, ChooserAnswerAfterTheWindowClosed)
{
    openEditor();
    useFakeChooser();
    editor->exportPresetFile();
    ASSERT_EQ(requests.size(), 1u);
    auto callback = requests[0].callback;
    // Closing the editor destroys its chooser too, while the copied callback lives on. It has to
    // notice by itself that its editor is gone, since the call below reaches it either way.
    editor.reset();
    const auto file = folder.getChildFile("late.xml");
    callback(file);
    EXPECT_FALSE(file.exists());
}

TEST_F(BaseEditor, ThemeIdInTheSettings)
{
    auto& settings = *processor->getSettingsFile();
    struct Case
    {
        int stored, themeId;
        bool steel;
    };
    // Ids other than 0 and 1 fall back to the dark theme: 7 and -1 both end up as 0.
    for (const auto& c : {Case{1, 1, true}, Case{0, 0, false}, Case{7, 0, false}, Case{-1, 0, false}})
    {
        SCOPED_TRACE(c.stored);
        editor.reset();
        // Stored while no editor exists, so that the one opened next starts from this value.
        settings.setValue("ThemeId", c.stored);
        auto& e = openEditor();
        EXPECT_EQ(e.getThemeId(), c.themeId);
        EXPECT_EQ(dynamic_cast<SteelTheme*>(e.getTheme()) != nullptr, c.steel);
        EXPECT_EQ(dynamic_cast<DarkTheme*>(e.getTheme()) != nullptr, !c.steel);
        EXPECT_EQ(&e.getLookAndFeel(), e.getTheme());
        // The corrected id is written back: after a stored 7 the settings hold 0.
        EXPECT_EQ(settings.getIntValue("ThemeId"), c.themeId);
    }
    // Children follow a theme change at once.
    editor->setTheme(1);
    // The loop's last case left the dark theme open, so choosing theme 1 is a real change. The
    // header and the slider then find the new theme through their parents.
    EXPECT_EQ(&editor->getHeader().getLookAndFeel(), editor->getTheme());
    EXPECT_NE(dynamic_cast<SteelTheme*>(&child("dryLevelSlider").getLookAndFeel()), nullptr);
}
