/*
 * Runs the bar across the top of the plug-in editor: it lays out and paints the bar and turns
 * button clicks and menu choices into calls on the processor, the editor or the registered
 * listeners. It can be built and drawn with neither processor nor editor; attachToEditor supplies
 * both and then refreshes the label, menu and layout that depend on them. Clicks arrive in
 * buttonClicked, while menu results come back later through mainMenuItemChosen. The toggle states
 * of the A and B buttons record which settings are active, and the copy arrow is kept in step with
 * them.
 */
#include "editor/plug_in_editor_header.h"

#include "editor/about_dialog.h"
#include "editor/base_plugin_editor.h"
#include "editor/embedded_art.h"
#include "editor/themes/base_theme.h"

#include "plugin/base_plug_in_processor.h"

namespace
{
constexpr int buttonY = 8;
constexpr int buttonSize = 24;
// Used as the title width while there is no BaseTheme to measure it or no processor to name the
// plug-in.
constexpr int fallbackTitleWidth = 120;
constexpr int shownTitleGap = 16;

// The edges flags mark the sides on which a button touches its neighbour, so the theme can draw
// undo/redo, A/copy/B and previous/name/next as joined groups. They have to agree with the
// positions set in resized.
template <typename ButtonType>
std::unique_ptr<ButtonType> makeButton(const char* name, const char* tooltip, const char* text, int edges)
{
    auto button = std::make_unique<ButtonType>(name);
    button->setTooltip(juce::translate(tooltip));
    button->setButtonText(juce::translate(text));
    button->setConnectedEdges(edges);
    return button;
}
} // namespace

PlugInEditorHeader::PlugInEditorHeader()
{
    using B = juce::Button;
    logoButton = std::make_unique<juce::ImageButton>("logoButton");
    logoButton->setTooltip(TRANS("Kelm"));
    logoButton->setButtonText({}); // the framework starts a button's text as its name
    undoButton = makeButton<IconButton>("undoButton", "Undo last changes", "<-", B::ConnectedOnRight);
    redoButton = makeButton<IconButton>("redoButton", "Redo changes", "->", B::ConnectedOnLeft);
    aSettingsButton =
        makeButton<juce::TextButton>("aSettingsButton", "Load A settings", "A", B::ConnectedOnRight);
    bSettingsButton =
        makeButton<juce::TextButton>("bSettingsButton", "Load B settings", "B", B::ConnectedOnLeft);
    copyButton =
        makeButton<IconButton>("copyButton", "Copy settings", "->", B::ConnectedOnLeft | B::ConnectedOnRight);
    menuButton = makeButton<IconButton>("menuButton", "Display menu", ":=", 0);
    nextPresetButton =
        makeButton<IconButton>("nextPresetButton", "Load next preset", "->", B::ConnectedOnLeft);
    previousPresetButton =
        makeButton<IconButton>("previousPresetButton", "Load previous preset", "<-", B::ConnectedOnRight);
    currentPresetButton = makeButton<juce::TextButton>("currentPresetButton", "Show available presets",
                                                       "Default", B::ConnectedOnLeft | B::ConnectedOnRight);

    // The casts give the list one element type, since the members are of three different button
    // classes.
    for (auto* button : {(juce::Button*)logoButton.get(), (juce::Button*)undoButton.get(),
                         (juce::Button*)redoButton.get(), (juce::Button*)aSettingsButton.get(),
                         (juce::Button*)bSettingsButton.get(), (juce::Button*)copyButton.get(),
                         (juce::Button*)menuButton.get(), (juce::Button*)nextPresetButton.get(),
                         (juce::Button*)previousPresetButton.get(), (juce::Button*)currentPresetButton.get()})
    {
        addAndMakeVisible(button);
        button->addListener(this);
    }

    const auto logo = bitmaps->get(EmbeddedBitmap::headerLogo);
    // Hover and pressed states have no image of their own and reuse the logo at opacity 0.8 and
    // 0.6. The final 0 is the alpha threshold for hits, so transparent parts of the logo are
    // clickable too.
    logoButton->setImages(false, true, true, logo, 1.0f, juce::Colours::transparentBlack, {}, 0.8f,
                          juce::Colours::transparentBlack, {}, 0.6f, juce::Colours::transparentBlack, 0.0f);

    titleGap = 0;
    // Calls resized at once, which dereferences the buttons and reads titleGap, so all of them
    // must be set before this line.
    setSize(800, 200);
    aSettingsButton->setToggleState(true, juce::dontSendNotification);
    previousPresetButton->setDrawable(createEmbeddedDrawable(EmbeddedSvg::triangleLeft));
    nextPresetButton->setDrawable(createEmbeddedDrawable(EmbeddedSvg::triangleRight));
    undoButton->setDrawable(createEmbeddedDrawable(EmbeddedSvg::undoArrow));
    redoButton->setDrawable(createEmbeddedDrawable(EmbeddedSvg::redoArrow));
    setCopyIcon(false);
    menuButton->setDrawable(createEmbeddedDrawable(EmbeddedSvg::menu));
    // The header itself lets clicks through to whatever lies behind it; only its child buttons
    // take them.
    setInterceptsMouseClicks(false, true);
}

PlugInEditorHeader::~PlugInEditorHeader()
{
    // Buttons in member order, logo first; then the menu and the listener list.
    logoButton.reset();
    undoButton.reset();
    redoButton.reset();
    aSettingsButton.reset();
    bSettingsButton.reset();
    copyButton.reset();
    menuButton.reset();
    nextPresetButton.reset();
    previousPresetButton.reset();
    currentPresetButton.reset();
    mainMenu.clear();
    listeners.clear();
}

// The arrow points from the active side to the one that copying overwrites: right while A is
// active, left while B is.
void PlugInEditorHeader::setCopyIcon(bool left)
{
    copyIconLeft = left;
    copyButton->setDrawable(createEmbeddedDrawable(left ? EmbeddedSvg::arrowLeft : EmbeddedSvg::arrowRight));
    copyButton->repaint();
}

// Neither pointer is owned, and either may be null. Both are stored first because the three
// refresh calls at the end read them. Each call with a processor copies the current settings
// again, so attaching a second time discards what the other side held.
void PlugInEditorHeader::attachToEditor(BasePluginEditor* newEditor, BasePlugInProcessor* newProcessor)
{
    editor = newEditor;
    processor = newProcessor;
    // The A/B store starts as a copy of the current settings, so the first switch to B is harmless.
    if (processor != nullptr)
        processor->copyABSettings();
    updatePresetLabel();
    buildMainMenu();
    layoutPresetControls();
}

// The wider gap does not move the buttons by itself; it takes effect at the next
// layoutPresetControls, that is, on attaching or resizing.
void PlugInEditorHeader::showPresetControls()
{
    presetControlsShown = true;
    titleGap = shownTitleGap;
    previousPresetButton->setVisible(true);
    nextPresetButton->setVisible(true);
    currentPresetButton->setVisible(true);
}

// Null and duplicates are ignored. The list holds plain pointers, so a listener must be removed
// before it is destroyed.
void PlugInEditorHeader::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void PlugInEditorHeader::removeListener(Listener* listener)
{
    listeners.removeFirstMatchingValue(listener);
}

int PlugInEditorHeader::getPreviousPresetButtonX() const
{
    return previousPresetButton->getX();
}

void PlugInEditorHeader::updatePresetLabel()
{
    if (processor != nullptr)
        currentPresetButton->setButtonText(processor->getCurrentPresetName());
}

void PlugInEditorHeader::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const float middle = (float)(w / 2);
    // The shadow below the bar fades out between y 40 and 46. These are fixed coordinates, so a
    // change to barHeight has to move them as well.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x32000000), middle, 40.0f, juce::Colour(0x00000000),
                                           middle, 46.0f, false));
    g.fillRect(0, barHeight, w, 6);

    if (auto* baseTheme = dynamic_cast<BaseTheme*>(&getLookAndFeel()))
    {
        baseTheme->drawHeaderBackground(g, w, barHeight,
                                        processor != nullptr ? processor->getPlugInName() : juce::String());
    }
    else
    {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, w, barHeight);
    }
}

void PlugInEditorHeader::resized()
{
    // The right-hand groups are anchored to the right edge: at width 800, undo starts at 624, A at
    // 680 and the menu at 760, ending 8 pixels short of the edge.
    const int w = getWidth();
    logoButton->setBounds(8, -1, 83, 42);
    previousPresetButton->setBounds(304, buttonY, buttonSize, buttonSize);
    currentPresetButton->setBounds(328, buttonY, w - 544, buttonSize);
    nextPresetButton->setBounds(w - 216, buttonY, buttonSize, buttonSize);
    undoButton->setBounds(w - 176, buttonY, buttonSize, buttonSize);
    redoButton->setBounds(w - 152, buttonY, buttonSize, buttonSize);
    aSettingsButton->setBounds(w - 120, buttonY, buttonSize, buttonSize);
    copyButton->setBounds(w - 96, buttonY, buttonSize, buttonSize);
    bSettingsButton->setBounds(w - 72, buttonY, buttonSize, buttonSize);
    menuButton->setBounds(w - 40, buttonY, 32, buttonSize);
    // Has to come last, because it replaces the bounds just given to the previous-preset and name
    // buttons.
    layoutPresetControls();
}

void PlugInEditorHeader::layoutPresetControls()
{
    // The preset name button runs from just after the plug-in name to the next-preset button.
    int titleWidth = fallbackTitleWidth;
    if (auto* baseTheme = dynamic_cast<BaseTheme*>(&getLookAndFeel());
        baseTheme != nullptr && processor != nullptr)
        titleWidth = (int)baseTheme->getHeaderTitleWidth(processor->getPlugInName());
    const int g = titleGap;
    previousPresetButton->setBounds(titleWidth + g + 152, buttonY, buttonSize, buttonSize);
    // The width cancels the title and gap out of the right edge, which stays at getWidth() - 216,
    // where the next-preset button starts. At width 800 with title 120 and gap 16, the button
    // starts at 312, is 272 wide and ends at 584.
    currentPresetButton->setBounds(titleWidth + g + 176, buttonY, getWidth() - g - titleWidth - 392,
                                   buttonSize);
}

void PlugInEditorHeader::buttonClicked(juce::Button* button)
{
    if (button == logoButton.get())
    {
        juce::URL(vendorAddress).launchInDefaultBrowser();
        return;
    }
    if (button == menuButton.get())
    {
        // The menu returns immediately and reports later. forComponent tracks this header and
        // passes null if it has been deleted by then.
        mainMenu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(menuButton.get()),
                               juce::ModalCallbackFunction::forComponent(mainMenuItemChosen, this));
        return;
    }
    if (button == currentPresetButton.get())
    {
        if (editor != nullptr)
            editor->showPresetMenu(currentPresetButton.get());
        return;
    }
    // The logo, menu and preset list work without a processor; everything below needs one.
    if (processor == nullptr)
        return;

    if (button == undoButton.get())
    {
        processor->undo();
    }
    else if (button == redoButton.get())
    {
        processor->redo();
    }
    else if (button == aSettingsButton.get())
    {
        // Swaps only when the other side is active, so clicking the side already in use changes
        // nothing.
        if (bSettingsButton->getToggleState())
        {
            processor->swapABSettings();
            // A notification here would re-enter buttonClicked while B is still on and swap the
            // settings back.
            aSettingsButton->setToggleState(true, juce::dontSendNotification);
            bSettingsButton->setToggleState(false, juce::dontSendNotification);
            setCopyIcon(false);
        }
    }
    else if (button == bSettingsButton.get())
    {
        if (aSettingsButton->getToggleState())
        {
            processor->swapABSettings();
            aSettingsButton->setToggleState(false, juce::dontSendNotification);
            bSettingsButton->setToggleState(true, juce::dontSendNotification);
            setCopyIcon(true);
        }
    }
    else if (button == copyButton.get())
    {
        processor->copyABSettings();
    }
    else if (button == nextPresetButton.get())
    {
        const int n = processor->getNumPrograms();
        // Wraps from the last preset to the first: with 8 presets, 7 becomes (7 + 1) % 8 = 0. The
        // check on n avoids a modulo by zero.
        if (n > 0)
            processor->setCurrentProgram((processor->getCurrentProgram() + 1) % n);
    }
    else if (button == previousPresetButton.get())
    {
        const int n = processor->getNumPrograms();
        // n is added first because % keeps a negative sign in C++: from preset 0 of 8, (8 + 0 - 1)
        // % 8 gives 7, whereas -1 % 8 would give -1.
        if (n > 0)
            processor->setCurrentProgram((n + processor->getCurrentProgram() - 1) % n);
    }
}

// Ticks, look-and-feel and product name are fixed when the menu is built, so it is rebuilt after
// attaching and after a theme choice.
void PlugInEditorHeader::buildMainMenu()
{
    mainMenu.clear();
    mainMenu.setLookAndFeel(&getLookAndFeel());
    mainMenu.addItem(helpId, TRANS("Help..."));
    mainMenu.addSeparator();
    const int themeId = editor != nullptr ? editor->getThemeId() : 0;
    juce::PopupMenu themes;
    themes.addItem(darkThemeId, TRANS("Simplistic dark"), true, themeId == 0);
    themes.addItem(steelThemeId, TRANS("Brushed steel"), true, themeId == 1);
    mainMenu.addSubMenu(TRANS("Themes"), themes);
    const juce::String name = processor != nullptr ? processor->getName() : juce::String();
    mainMenu.addItem(aboutId, TRANS("About") + " " + name + "...");
}

void PlugInEditorHeader::mainMenuItemChosen(int result, PlugInEditorHeader* header)
{
    if (header == nullptr)
        return;
    switch (result)
    {
    case aboutId:
        header->showAboutDialog();
        break;
    case helpId:
        if (header->processor != nullptr)
            header->processor->showHelp();
        break;
    case darkThemeId:
    case steelThemeId:
        if (header->editor != nullptr)
            header->editor->setTheme(result == steelThemeId ? 1 : 0);
        header->buildMainMenu();
        break;
    default:
        // Dismissing the menu without a choice gives result 0, which also lands here, so listeners
        // must expect an id of 0.
        header->menuItemChosen(result);
        break;
    }
}

void PlugInEditorHeader::showAboutDialog()
{
    const juce::String name = processor != nullptr ? processor->getName() : juce::String();
    auto dialog = std::make_unique<AboutDialog>();
    if (processor != nullptr)
        dialog->setProductName(processor->getPlugInName());

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS("About") + " " + name;
    options.dialogBackgroundColour = juce::Colour(0xffffffff);
    // The launch options take ownership of the dialog here, and the launched window deletes it on
    // closing.
    options.content.setOwned(dialog.release());
    // Centres on the parent, since the header covers only the top of it.
    options.componentToCentreAround = getParentComponent();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.launchAsync();
}

void PlugInEditorHeader::menuItemChosen(int itemId)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        // A listener may remove itself or others during its call, so the index is clamped to the
        // current size. If the call at index 2 of three removes two listeners, i steps to 1 and is
        // clamped to 0; if the list is now empty, it becomes -1 and the loop ends.
        i = juce::jmin(i, listeners.size() - 1);
        if (i < 0)
            break;
        listeners.getUnchecked(i)->menuItemSelected(itemId);
    }
}
