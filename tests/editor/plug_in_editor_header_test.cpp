// The header bar: its buttons, layout, A/B switch, program navigation, undo and redo, and the main menu.
#include "quellarin_editor_fixture.h"

using namespace editor_test;

namespace
{
// Writes its id and the item number into a log that several listeners share, so a single array
// shows both who was called and in what order. The log is held by reference and has to outlive the
// listener.
struct RecordingHeaderListener : PlugInEditorHeader::Listener
{
    explicit RecordingHeaderListener(juce::Array<juce::String>& log, juce::String name) : calls(log), id(name)
    {
    }
    void menuItemSelected(int item) override { calls.add(id + " " + juce::String(item)); }
    juce::Array<juce::String>& calls;
    juce::String id;
};

// triggerClick only posts the click as a message. The button's handler runs inside pumpMessages,
// so results can be checked as soon as this returns.
void click(juce::Button& button)
{
    button.triggerClick();
    pumpMessages();
}
} // namespace

using HeaderBar = EditorFixture;

// Builds the header on its own, without processor or editor, to pin its defaults and its behaviour
// while nothing is attached.
TEST_F(HeaderBar, ButtonsAsConstructed)
{
    PlugInEditorHeader header;
    EXPECT_EQ(header.getWidth(), 800);
    EXPECT_EQ(header.getHeight(), 200);
    using B = juce::Button;
    struct Case
    {
        juce::Button* button;
        const char* name;
        const char* tooltip;
        const char* text;
        int edges;
    };
    // The order of the rows matters: row i is compared with child component i, so the table also
    // fixes the order in which the header adds its buttons.
    const Case cases[] = {
        {&header.getLogoButton(), "logoButton", "Kelm", "", 0},
        {&header.getUndoButton(), "undoButton", "Undo last changes", "<-", B::ConnectedOnRight},
        {&header.getRedoButton(), "redoButton", "Redo changes", "->", B::ConnectedOnLeft},
        {&header.getASettingsButton(), "aSettingsButton", "Load A settings", "A", B::ConnectedOnRight},
        {&header.getBSettingsButton(), "bSettingsButton", "Load B settings", "B", B::ConnectedOnLeft},
        {&header.getCopyButton(), "copyButton", "Copy settings", "->",
         B::ConnectedOnLeft | B::ConnectedOnRight},
        {&header.getMenuButton(), "menuButton", "Display menu", ":=", 0},
        {&header.getNextPresetButton(), "nextPresetButton", "Load next preset", "->", B::ConnectedOnLeft},
        {&header.getPreviousPresetButton(), "previousPresetButton", "Load previous preset", "<-",
         B::ConnectedOnRight},
        {&header.getCurrentPresetButton(), "currentPresetButton", "Show available presets", "Default",
         B::ConnectedOnLeft | B::ConnectedOnRight},
    };
    // A fatal assertion, because the loop below uses the row number as a child index and would run
    // past the children if the counts differed.
    ASSERT_EQ(header.getNumChildComponents(), (int)std::size(cases));
    for (int i = 0; i < (int)std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header.getChildComponent(i), c.button);
        EXPECT_EQ(c.button->getName(), c.name);
        EXPECT_EQ(c.button->getTooltip(), c.tooltip);
        EXPECT_EQ(c.button->getButtonText(), c.text);
        EXPECT_EQ(c.button->getConnectedEdgeFlags(), c.edges);
    }
    for (auto* icon :
         {&header.getUndoButton(), &header.getRedoButton(), &header.getCopyButton(), &header.getMenuButton(),
          &header.getNextPresetButton(), &header.getPreviousPresetButton()})
        EXPECT_NE(icon->getDrawable(), nullptr) << icon->getName();
    EXPECT_TRUE(header.getASettingsButton().getToggleState());
    EXPECT_FALSE(header.getBSettingsButton().getToggleState());
    EXPECT_FALSE(header.isCopyIconLeft());
    EXPECT_EQ(header.getTitleGap(), 0);
    // Both flags start as the opposite of the expected answer, so a call that left them untouched
    // would fail the test.
    bool self = true, children = false;
    header.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);

    // Nothing attached: no label change, a white bar, the fallback title width.
    header.updatePresetLabel();
    EXPECT_EQ(header.getCurrentPresetButton().getButtonText(), "Default");
    // With no theme to measure the title, 120 stands in for its width and the gap is 0. The
    // previous button starts at 120 + 152 = 272, and the name button 24 further on at 296. It is
    // 800 - 120 - 392 = 288 wide and ends at 584, the same right edge as in the editor.
    header.setSize(800, 56);
    EXPECT_EQ(header.getPreviousPresetButtonX(), 120 + 152);
    EXPECT_EQ(header.getCurrentPresetButton().getBounds(), juce::Rectangle<int>(296, 8, 800 - 120 - 392, 24));
    // The image starts fully transparent, so any alpha found at row 41 was put there by paint.
    juce::Image image(juce::Image::ARGB, 800, 56, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        header.paint(g);
    }
    EXPECT_EQ(image.getPixelAt(400, 20).getARGB(), 0xffffffffu);
    EXPECT_GT(image.getPixelAt(400, 41).getAlpha(), 0); // the shadow under the bar
}

TEST_F(HeaderBar, LayoutInTheEditor)
{
    auto& e = openEditor();
    auto& header = e.getHeader();
    EXPECT_EQ(header.getTitleGap(), 16);
    // The title width depends on the fonts of the machine, so it is measured here and cut to whole
    // pixels instead of being written as a number.
    const int t = (int)e.getTheme()->getHeaderTitleWidth("Quellarin");
    struct Case
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };
    // Only the previous button and the name button depend on the title width. With t = 110 the
    // name button starts at 110 + 16 + 176 = 302 and is 800 - 16 - 110 - 392 = 282 wide, which
    // again ends at 584; the buttons to its right stay fixed.
    for (const auto& c :
         {Case{&header.getLogoButton(), {8, -1, 83, 42}},
          Case{&header.getPreviousPresetButton(), {t + 16 + 152, 8, 24, 24}},
          Case{&header.getCurrentPresetButton(), {t + 16 + 176, 8, 800 - 16 - t - 392, 24}},
          Case{&header.getNextPresetButton(), {584, 8, 24, 24}},
          Case{&header.getUndoButton(), {624, 8, 24, 24}}, Case{&header.getRedoButton(), {648, 8, 24, 24}},
          Case{&header.getASettingsButton(), {680, 8, 24, 24}},
          Case{&header.getCopyButton(), {704, 8, 24, 24}},
          Case{&header.getBSettingsButton(), {728, 8, 24, 24}},
          Case{&header.getMenuButton(), {760, 8, 32, 24}}})
    {
        SCOPED_TRACE(c.c->getName());
        EXPECT_EQ(c.c->getBounds(), c.bounds);
    }
    // The preset name button ends where the next-preset button begins.
    EXPECT_EQ(header.getCurrentPresetButton().getRight(), 584);
}

TEST_F(HeaderBar, ABSwitchSwapsOnlyOnAChange)
{
    auto& e = openEditor();
    // Each click pumps the message loop, which would deliver the editor's timer callbacks too.
    // With the timer stopped, the notifications counted below come from the clicks.
    e.stopTimer();
    auto& header = e.getHeader();
    auto& reverb = processor->reverb();
    CountingListener listener;
    processor->addListener(&listener);

    // Gives the two slots different values: 100 is copied to the inactive slot, then the active
    // one moves on to 5. Neither step may notify, as the listener is still empty after the next
    // click.
    reverb.setParameter(Rv::PreDelay, 100.0f, false);
    click(header.getCopyButton()); // the inactive slot now holds 100
    reverb.setParameter(Rv::PreDelay, 5.0f, false);

    click(header.getASettingsButton()); // A already on: nothing
    EXPECT_TRUE(listener.indices.isEmpty());
    click(header.getBSettingsButton());
    EXPECT_EQ(listener.indices, juce::Array<int>({-1}));
    EXPECT_FLOAT_EQ(reverb.getParameter(Rv::PreDelay), 100.0f);
    EXPECT_FALSE(header.getASettingsButton().getToggleState());
    EXPECT_TRUE(header.getBSettingsButton().getToggleState());
    // The copy button sits between A and B and its arrow points at the slot that would be
    // overwritten, so it turns left once B is active.
    EXPECT_TRUE(header.isCopyIconLeft());
    click(header.getBSettingsButton()); // B already on: nothing
    click(header.getASettingsButton());
    click(header.getASettingsButton());
    // Five clicks on A and B, in the order A, B, B, A, A, give just two swaps and so two
    // whole-state notifications of -1.
    EXPECT_EQ(listener.indices, juce::Array<int>({-1, -1}));
    EXPECT_FLOAT_EQ(reverb.getParameter(Rv::PreDelay), 5.0f);
    EXPECT_TRUE(header.getASettingsButton().getToggleState());
    EXPECT_FALSE(header.isCopyIconLeft());
    // The listener is a local and dies before the processor, which lives until TearDown.
    processor->removeListener(&listener);
}

TEST_F(HeaderBar, ProgramsWrapAround)
{
    auto& header = openEditor().getHeader();
    // A count of zero or more switches the recording processor from its own program list to the
    // one simulated here.
    processor->numPrograms = 3;
    processor->program = 0;
    // From program 0 of 3, one step back wraps to 2, and one step on from 2 wraps to 0.
    click(header.getPreviousPresetButton());
    EXPECT_EQ(processor->programChanges, juce::Array<int>({2}));
    click(header.getNextPresetButton());
    EXPECT_EQ(processor->programChanges, juce::Array<int>({2, 0}));
    // An empty list has no index to wrap to, so neither button may request a change and the record
    // stays at two entries.
    processor->numPrograms = 0;
    click(header.getNextPresetButton());
    click(header.getPreviousPresetButton());
    EXPECT_EQ(processor->programChanges.size(), 2);
}

TEST_F(HeaderBar, UndoAndRedo)
{
    auto& e = openEditor();
    e.stopTimer();
    auto& reverb = processor->reverb();
    reverb.setParameter(Rv::PreDelay, 40.0f, false);
    // The snapshot holds 40, and 80 is set afterwards without a snapshot. Redo can bring 80 back
    // only if undo keeps the state it leaves.
    processor->pushUndoState();
    reverb.setParameter(Rv::PreDelay, 80.0f, false);
    click(e.getHeader().getUndoButton());
    EXPECT_FLOAT_EQ(reverb.getParameter(Rv::PreDelay), 40.0f);
    click(e.getHeader().getRedoButton());
    EXPECT_FLOAT_EQ(reverb.getParameter(Rv::PreDelay), 80.0f);
}

TEST_F(HeaderBar, MainMenu)
{
    auto& e = openEditor();
    auto& header = e.getHeader();
    // Flattens the menu into one line per item, asking the header for it afresh on each call so
    // that ticks follow the current theme. The true makes the iterator enter submenus, which is
    // why the theme names come right after their parent, "Themes 0".
    const auto lines = [&]
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it(header.getMainMenu(), true); it.next();)
        {
            const auto& item = it.getItem();
            out.add(item.isSeparator
                        ? juce::String("---")
                        : item.text + " " + juce::String(item.itemID) + (item.isTicked ? " ticked" : ""));
        }
        return out;
    };
    EXPECT_EQ(lines(), juce::StringArray({"Help... 8194", "---", "Themes 0", "Simplistic dark 8224 ticked",
                                          "Brushed steel 8225", "About Kelm Quellarin... 8193"}));

    // Feeds the result straight into the menu's callback, so no popup has to open. Item 8225
    // selects theme 1, and the tick moves with it.
    PlugInEditorHeader::mainMenuItemChosen(8225, &header);
    EXPECT_EQ(e.getThemeId(), 1);
    EXPECT_EQ(lines(), juce::StringArray({"Help... 8194", "---", "Themes 0", "Simplistic dark 8224",
                                          "Brushed steel 8225 ticked", "About Kelm Quellarin... 8193"}));
    EXPECT_EQ(e.getDecayEditor().getCurve(0).fillColour.getARGB(), 0xa0ec6400u); // the window's override ran

    PlugInEditorHeader::mainMenuItemChosen(8194, &header);
    EXPECT_EQ(helpLauncher->requests.size(), 1);

    // Other results, dismissal (0) included, go to the listeners, last registered first.
    juce::Array<juce::String> calls;
    RecordingHeaderListener first(calls, "first"), second(calls, "second");
    header.addListener(&first);
    header.addListener(&second);
    // The second listener is added twice and a null one once. The expected log has one call per
    // listener and result, so the repeat and the null must have no effect.
    header.addListener(&second);
    header.addListener(nullptr);
    PlugInEditorHeader::mainMenuItemChosen(0, &header);
    PlugInEditorHeader::mainMenuItemChosen(4711, &header);
    PlugInEditorHeader::mainMenuItemChosen(0, nullptr); // the header is gone: nothing
    EXPECT_EQ(calls, juce::Array<juce::String>({"second 0", "first 0", "second 4711", "first 4711"}));
    // The listeners are locals while the header lives on in the fixture's editor, so they are
    // taken off before they go out of scope.
    header.removeListener(&first);
    header.removeListener(&second);
}
