// The editor window: construction, children, layout at the sizes that matter, stored size and lock states.
#include "quellarin_editor_fixture.h"

using namespace editor_test;

namespace
{
// One row of the layout table: a component's name, by which the fixture finds it, and its expected
// bounds within the editor.
struct Bounds
{
    const char* name;
    int x, y, w, h;
};

// Bounds at 800 x 560 (U = 256, L = 304).
const Bounds layout800x560[] = {
    {"lowerPanel", 300, 304, 492, 256},
    {"upperPanel", 300, 48, 492, 256},
    {"timeAxis", 300, 55, 44, 224},
    {"earlyReflectionsLevelSlider", 200, 88, 80, 160},
    {"reverbLevelSlider", 112, 88, 80, 160},
    {"reverbLevelLabel", 112, 56, 80, 32},
    {"roomSizeSlider", 112, 344, 88, 88},
    {"roomSizeLabel", 112, 312, 88, 32},
    {"modulationRateSlider", 16, 472, 88, 72},
    {"modulationRateLabel", 16, 440, 88, 32},
    {"modulationDepthSlider", 112, 472, 88, 72},
    {"modulationDepthLabel", 112, 440, 88, 32},
    {"preDelaySlider", 208, 360, 88, 72},
    {"preDelayLabel", 208, 328, 88, 32},
    {"earlyReflectionsModeList", 24, 280, 256, 24},
    {"earlyReflectionsModeLabel", 16, 256, 264, 24},
    {"stereoSpreadSlider", 208, 472, 88, 72},
    {"stereoSpreadLabel", 208, 440, 88, 32},
    {"dryLevelSlider", 24, 88, 80, 160},
    {"dryLevelLabel", 24, 56, 80, 32},
    {"rtFrequencyAxis", 328, 264, 464, 40},
    {"reverbTimeEditor", 344, 72, 432, 192},
    {"gainAxis", 300, 308, 44, 220},
    {"eqFrequencyAxis", 328, 512, 464, 40},
    {"equalizerEditor", 344, 325, 432, 188},
    {"reverbTimeEditorLabel", 340, 51, 436, 24},
    {"equalizerLabel", 340, 304, 436, 24},
    {"reverbTimeSlider", 15, 344, 88, 88},
    {"reverbTimeLabel", 15, 312, 88, 32},
    {"erLevelLabel", 200, 56, 80, 32},
    {"dryToggle", 15, 226, 24, 24},
    {"reverbToggle", 103, 226, 24, 24},
    {"earlyReflectionsToggle", 191, 226, 24, 24},
    {"lockLevelsButton", 99, 148, 18, 18},
    {"resizer", 784, 544, 16, 16},
};

// Children from back to front. Index 2 is the header, which the test identifies by its address.
// The ignoreLevelsButton appears here but not in the layout table, because its place depends on
// the header's buttons.
const char* const childOrder[] = {"lowerPanel",
                                  "upperPanel",
                                  "",
                                  "timeAxis",
                                  "earlyReflectionsLevelSlider",
                                  "reverbLevelSlider",
                                  "reverbLevelLabel",
                                  "roomSizeSlider",
                                  "roomSizeLabel",
                                  "modulationRateSlider",
                                  "modulationRateLabel",
                                  "modulationDepthSlider",
                                  "modulationDepthLabel",
                                  "preDelaySlider",
                                  "preDelayLabel",
                                  "earlyReflectionsModeList",
                                  "earlyReflectionsModeLabel",
                                  "stereoSpreadSlider",
                                  "stereoSpreadLabel",
                                  "dryLevelSlider",
                                  "dryLevelLabel",
                                  "rtFrequencyAxis",
                                  "reverbTimeEditor",
                                  "gainAxis",
                                  "eqFrequencyAxis",
                                  "equalizerEditor",
                                  "reverbTimeEditorLabel",
                                  "equalizerLabel",
                                  "reverbTimeSlider",
                                  "reverbTimeLabel",
                                  "erLevelLabel",
                                  "dryToggle",
                                  "reverbToggle",
                                  "earlyReflectionsToggle",
                                  "ignoreLevelsButton",
                                  "lockLevelsButton",
                                  "resizer"};
} // namespace

using EditorWindow = EditorFixture;

// JUCE paints child 0 first, so the index is the drawing order. The two panels have to come before
// the axes and graphs that lie on them, or they would be painted over them.
TEST_F(EditorWindow, ChildrenInDrawingOrderWithTheirNames)
{
    auto& e = openEditor();
    // The base's tooltip window, a child of the editor, stays on top of them all.
    ASSERT_EQ(e.getNumChildComponents(), 1 + (int)std::size(childOrder));
    // The count was asserted first, so this index and those in the loop refer to existing
    // children.
    EXPECT_EQ(e.getChildComponent((int)std::size(childOrder)), e.getTooltipWindow());
    for (int i = 0; i < (int)std::size(childOrder); ++i)
    {
        SCOPED_TRACE(i);
        auto* c = e.getChildComponent(i);
        EXPECT_EQ(c->getName(), childOrder[i]);
        EXPECT_TRUE(c->isVisible());
    }
    EXPECT_EQ(e.getChildComponent(2), &e.getHeader());
}

// The table holds for 800 x 560 only, hence the ASSERTs on the size: at another size the rows
// would fail for a reason that has nothing to do with the layout.
TEST_F(EditorWindow, LayoutAtTheDefaultSize)
{
    auto& e = openEditor();
    ASSERT_EQ(e.getWidth(), 800);
    ASSERT_EQ(e.getHeight(), 560);
    for (const auto& b : layout800x560)
    {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(child(b.name).getBounds(), juce::Rectangle<int>(b.x, b.y, b.w, b.h));
    }
    EXPECT_EQ(e.getHeader().getBounds(), juce::Rectangle<int>(0, 0, 800, 56));
    // Just left of the header's previous-preset button.
    auto& ignore = child("ignoreLevelsButton");
    // 32 is the button's width of 24 plus a gap of 8.
    EXPECT_EQ(ignore.getBounds(),
              juce::Rectangle<int>(e.getHeader().getPreviousPresetButtonX() - 32, 8, 24, 24));
}

// The panel height follows 256 / 560 of the window height, rounded: 1000 gives 457.14, so 457. The
// lower panel starts at the height minus that, 543, while the upper one stays at 48. Rounding is
// why 560 and 561 share a panel height of 256.
TEST_F(EditorWindow, PanelsSplitTheHeightWithTheFrameworkRounding)
{
    auto& e = openEditor();
    struct Case
    {
        int height, u, l;
    };
    for (const auto& c : {Case{560, 256, 304}, Case{561, 256, 305}, Case{1000, 457, 543}})
    {
        SCOPED_TRACE(c.height);
        e.setSize(800, c.height);
        EXPECT_EQ(child("upperPanel").getBounds(), juce::Rectangle<int>(300, 48, 492, c.u));
        EXPECT_EQ(child("lowerPanel").getBounds(), juce::Rectangle<int>(300, c.l, 492, c.u));
        // The graph starts 21 below the panel's top and is 68 shorter than the panel: at 560 that
        // is 304 + 21 = 325 and 256 - 68 = 188, as in the table.
        EXPECT_EQ(child("equalizerEditor").getBounds(), juce::Rectangle<int>(344, c.l + 21, 432, c.u - 68));
        // u + l is the window height, so the axis keeps 48 above the bottom edge, at 512 for 560.
        EXPECT_EQ(child("eqFrequencyAxis").getY(), c.u + c.l - 48);
        EXPECT_EQ(child("resizer").getBounds(), juce::Rectangle<int>(784, c.height - 16, 16, 16));
    }
    // 561: one empty row between the panels, the lower one still reaching the bottom edge.
    e.setSize(800, 561);
    EXPECT_EQ(child("upperPanel").getBottom(), 304);
    EXPECT_EQ(child("lowerPanel").getBottom(), 561);
    // Only the graph area grows with the window.
    e.setSize(1200, 700);
    // The 400 extra pixels of width all go to the graph: 432 + 400 = 832.
    EXPECT_EQ(child("reverbTimeEditor").getWidth(), 832);
    EXPECT_EQ(child("dryLevelSlider").getBounds(), juce::Rectangle<int>(24, 88, 80, 160));
}

TEST_F(EditorWindow, ControlsCarryTheirSettings)
{
    // The returned reference is not needed at first: child looks names up in the fixture's current
    // editor.
    openEditor();
    struct SliderCase
    {
        const char* name;
        juce::Slider::SliderStyle style;
        int textBoxWidth;
        double skew;
    };
    using S = juce::Slider;
    // A skew below 1 gives the low values more of the slider's travel. With 0.5 the middle
    // position stands for 0.5^(1 / 0.5) = 0.25 of the range, with 0.4 for about 0.18; 1.0 is
    // linear.
    for (const auto& c : {SliderCase{"earlyReflectionsLevelSlider", S::LinearVertical, 50, 1.0},
                          SliderCase{"reverbLevelSlider", S::LinearVertical, 50, 1.0},
                          SliderCase{"roomSizeSlider", S::RotaryVerticalDrag, 60, 0.7},
                          SliderCase{"modulationRateSlider", S::RotaryVerticalDrag, 60, 0.7},
                          SliderCase{"modulationDepthSlider", S::RotaryVerticalDrag, 60, 0.7},
                          SliderCase{"preDelaySlider", S::RotaryVerticalDrag, 60, 0.4},
                          SliderCase{"stereoSpreadSlider", S::RotaryVerticalDrag, 60, 1.0},
                          SliderCase{"dryLevelSlider", S::LinearVertical, 50, 1.0},
                          SliderCase{"reverbTimeSlider", S::RotaryVerticalDrag, 60, 0.5}})
    {
        SCOPED_TRACE(c.name);
        // The lookup is typed, so this also requires the control to be a ParameterSlider.
        auto& s = child<ParameterSlider>(c.name);
        EXPECT_EQ(s.getSliderStyle(), c.style);
        EXPECT_EQ(s.getTextBoxPosition(), S::TextBoxBelow);
        EXPECT_EQ(s.getTextBoxWidth(), c.textBoxWidth);
        EXPECT_EQ(s.getTextBoxHeight(), 20);
        EXPECT_TRUE(s.isTextBoxEditable());
        EXPECT_NEAR(s.getSkewFactor(), c.skew, 1e-9);
    }
    EXPECT_EQ(child<ParameterSlider>("roomSizeSlider").getTooltip(), "The size of the room");

    auto& label = child<juce::Label>("reverbTimeEditorLabel");
    EXPECT_EQ(label.getText(), "Decay editor");
    EXPECT_TRUE(label.getFont().isBold());
    EXPECT_EQ(label.getFont().getHeight(), 13.0f);
    EXPECT_EQ(label.getJustificationType().getFlags(), juce::Justification::centredLeft);
    auto& plain = child<juce::Label>("dryLevelLabel");
    EXPECT_EQ(plain.getText(), "Dry level\n(dB)");
    EXPECT_FALSE(plain.getFont().isBold());
    EXPECT_EQ(plain.getJustificationType().getFlags(), juce::Justification::centred);
    // Labels are captions here, so neither a single nor a double click may open a text editor on
    // them.
    EXPECT_FALSE(plain.isEditableOnSingleClick() || plain.isEditableOnDoubleClick());
    EXPECT_EQ(plain.findColour(juce::TextEditor::textColourId).getARGB(), 0xff000000u);
    EXPECT_EQ(plain.findColour(juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u);

    auto& list = child<juce::ComboBox>("earlyReflectionsModeList");
    // Asserted before the items are read by index. JUCE keeps item ID 0 for "nothing selected", so
    // IDs start at 1 and the item at index 10 has ID 11.
    ASSERT_EQ(list.getNumItems(), 11);
    EXPECT_EQ(list.getItemText(0), "Room 1");
    EXPECT_EQ(list.getItemId(10), 11);
    EXPECT_EQ(list.getItemText(10), "Tiles");
    EXPECT_EQ(list.getTooltip(), "List of available early reflection models");
    EXPECT_FALSE(list.isTextEditable());

    auto& lock = child<IconButton>("lockLevelsButton");
    EXPECT_EQ(lock.getButtonText(), "L");
    EXPECT_NE(lock.getDrawable(), nullptr);
    // The toggle has no caption of its own; the label above the slider names the level.
    EXPECT_EQ(child<juce::ToggleButton>("dryToggle").getButtonText(), "");

    auto& e = *editor;
    // The resize limits equal the default size, so the user can enlarge the window but not shrink
    // it below the layout that the table describes.
    EXPECT_EQ(e.getResizeLimits().getMinimumWidth(), 800);
    EXPECT_EQ(e.getResizeLimits().getMinimumHeight(), 560);
    // The axis ends match the graph scales beside them: 0 to 200 % for the decay heights, -12 to
    // 12 for the gains that bandChanged clamps at 12.
    EXPECT_EQ(child<Axis>("timeAxis").getMaximum(), 200);
    EXPECT_EQ(child<Axis>("timeAxis").getTitle(), "Decay (% of reverb time)");
    EXPECT_EQ(child<Axis>("gainAxis").getMinimum(), -12);
    EXPECT_EQ(child<Axis>("gainAxis").getMaximum(), 12);
    EXPECT_TRUE(child<Axis>("eqFrequencyAxis").isHorizontal());
    EXPECT_EQ(child<Axis>("eqFrequencyAxis").getScale(), 1);
    EXPECT_EQ(child<Axis>("rtFrequencyAxis").getTitle(), "Frequency (Hz)");
}

// Texts go through the translation; component names do not.
TEST_F(EditorWindow, TextsAreTranslatedNamesAreNot)
{
    // The mapping is set before the editor opens, so that texts looked up during construction
    // already pass through it.
    juce::LocalisedStrings::setCurrentMappings(
        new juce::LocalisedStrings("language: Test\n"
                                   "\"Decay editor\" = \"Nachhall-Editor\"\n"
                                   "\"The size of the room\" = \"Raumgroesse\"\n"
                                   "\"Tiles\" = \"Fliesen\"\n"
                                   "\"Frequency (Hz)\" = \"Frequenz (Hz)\"\n",
                                   false));
    openEditor();
    EXPECT_EQ(child<juce::Label>("reverbTimeEditorLabel").getText(), "Nachhall-Editor");
    EXPECT_EQ(child<ParameterSlider>("roomSizeSlider").getTooltip(), "Raumgroesse");
    EXPECT_EQ(child<juce::ComboBox>("earlyReflectionsModeList").getItemText(10), "Fliesen");
    EXPECT_EQ(child<Axis>("rtFrequencyAxis").getTitle(), "Frequenz (Hz)");
    // Names must stay the same in any language, because the tests find the children by them.
    EXPECT_EQ(child<Axis>("rtFrequencyAxis").getName(), "rtFrequencyAxis");
    // The mapping is global; left in place it would change the texts that later tests expect.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}

// The stored size is applied within the limits of a sensible window; the corner's limits stay 800 x 560.
TEST_F(EditorWindow, StoredSizeIsClampedBeforeUse)
{
    struct Case
    {
        int storedWidth, storedHeight, width, height;
    };
    // Width and height are clamped separately, to 800 and 560 at the low end and 4096 at the high
    // end. 100000 x 5000 becomes 4096 x 4096, and zero or negative values end at the minimum.
    for (const auto& c : {Case{900, 700, 900, 700}, Case{300, 200, 800, 560}, Case{100000, 5000, 4096, 4096},
                          Case{-5, 0, 800, 560}})
    {
        SCOPED_TRACE(c.storedWidth);
        // This has to come before the two setValue calls: an editor closed after them would
        // overwrite the case's values with its own size.
        editor.reset(); // closing stores its own size
        (*processor->getSettingsFile()).setValue("LastWindowWidth", c.storedWidth);
        (*processor->getSettingsFile()).setValue("LastWindowHeight", c.storedHeight);
        auto& e = openEditor();
        EXPECT_EQ(e.getWidth(), c.width);
        EXPECT_EQ(e.getHeight(), c.height);
    }
}

// Closing stores size and lock states; the next editor starts from them and hands the processor the
// matching preset-protected list.
TEST_F(EditorWindow, ClosingRemembersSizeAndLocks)
{
    // Without the stored keys the first editor falls back to its defaults, which are both locks
    // on.
    auto& settings = (*processor->getSettingsFile());
    settings.removeValue("LastWindowWidth");
    settings.removeValue("LastWindowHeight");
    settings.removeValue("LockLevels");
    settings.removeValue("LockDryWetRelation");

    auto& first = openEditor();
    EXPECT_TRUE(child<IconButton>("ignoreLevelsButton").getToggleState());
    EXPECT_TRUE(child<IconButton>("lockLevelsButton").getToggleState());
    // The list is in place as soon as the editor is open, with no click needed.
    EXPECT_EQ(processor->getPresetProtectedParameters(), juce::Array<int>({0, 1, 23}));

    first.setSize(1000, 700);
    // triggerClick only posts a message, so the button changes state once pumpMessages has
    // delivered it. Checking the list before that would still find the old one.
    child<IconButton>("ignoreLevelsButton").triggerClick();
    pumpMessages();
    // Switching this one button off empties the list, although lockLevelsButton is still on.
    EXPECT_TRUE(processor->getPresetProtectedParameters().isEmpty());
    editor.reset();

    // Read after the editor is destroyed, since closing is what stores these values.
    EXPECT_EQ(settings.getIntValue("LastWindowWidth"), 1000);
    EXPECT_EQ(settings.getIntValue("LastWindowHeight"), 700);
    // The fallback arguments are the opposite of the expected values, so a key that was never
    // written fails the test. LockLevels holds the state of ignoreLevelsButton, and
    // LockDryWetRelation that of lockLevelsButton.
    EXPECT_FALSE(settings.getBoolValue("LockLevels", true));
    EXPECT_TRUE(settings.getBoolValue("LockDryWetRelation", false));

    // A marker value: the list was already empty, so without it the last check would pass even if
    // the second editor never handed its list over.
    processor->setPresetProtectedParameters({5});
    auto& second = openEditor();
    EXPECT_EQ(second.getWidth(), 1000);
    EXPECT_FALSE(child<IconButton>("ignoreLevelsButton").getToggleState());
    EXPECT_TRUE(child<IconButton>("lockLevelsButton").getToggleState());
    EXPECT_TRUE(processor->getPresetProtectedParameters().isEmpty());
}

// The processor opens this window, and the editor is off the processor's listeners once it is gone.
TEST_F(EditorWindow, TheProcessorOpensThisEditor)
{
    // createEditorIfNeeded returns a raw pointer that the caller owns, so the unique_ptr deletes
    // the editor on reset.
    std::unique_ptr<juce::AudioProcessorEditor> opened(processor->createEditorIfNeeded());
    ASSERT_NE(dynamic_cast<QuellarinAudioProcessorEditor*>(opened.get()), nullptr);
    opened.reset();
    processor->setParameter(0, 0.25f); // would reach a deleted editor if it were still registered
}

// The pixel at (5, 555) lies left of the controls and below them, clear of the panels and the
// resizer, so it shows the editor's own background.
TEST_F(EditorWindow, PaintsBothThemesWithoutADisplay)
{
    auto& e = openEditor();
    for (int theme : {0, 1})
    {
        e.setTheme(theme);
        const auto image = snapshot(e);
        // Saved before the checks, so that the picture is there to look at when one of them fails.
        save(image, "editor_window_theme" + juce::String(theme));
        EXPECT_EQ(image.getWidth(), 800);
        // The background comes from the theme: not left transparent.
        EXPECT_EQ(image.getPixelAt(5, 555).getAlpha(), 255);
    }
}
