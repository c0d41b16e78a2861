#pragma once

#include "editor/embedded_art.h"
#include "editor/icon_button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BasePluginEditor;
class BasePlugInProcessor;

// The bar across the top of the editor window: logo link, undo and redo, the A/B switch with its copy
// button, preset navigation and the main menu (help, themes, about). It forwards every action to the
// processor or the editor base and draws itself through the current theme. Message thread only.
class PlugInEditorHeader : public juce::Component, public juce::Button::Listener
{
  public:
    class Listener
    {
      public:
        virtual ~Listener() = default;
        virtual void menuItemSelected(int) {}
    };

    enum MainMenuIds
    {
        aboutId = 8193,
        helpId = 8194,
        darkThemeId = 8224,
        steelThemeId = 8225,
    };

    static constexpr int barHeight = 40;
    static constexpr const char* vendorAddress = "https://www.kelm-audio.example/";

    PlugInEditorHeader();
    ~PlugInEditorHeader() override;

    void attachToEditor(BasePluginEditor* editor, BasePlugInProcessor* processor);
    void showPresetControls();
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    int getPreviousPresetButtonX() const;
    void updatePresetLabel();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    void buildMainMenu();
    static void mainMenuItemChosen(int result, PlugInEditorHeader* header);
    void showAboutDialog();
    // Tells the listeners, last registered first.
    virtual void menuItemChosen(int itemId);

    const juce::PopupMenu& getMainMenu() const { return mainMenu; }
    bool arePresetControlsShown() const { return presetControlsShown; }
    int getTitleGap() const { return titleGap; }

    juce::ImageButton& getLogoButton() { return *logoButton; }
    IconButton& getUndoButton() { return *undoButton; }
    IconButton& getRedoButton() { return *redoButton; }
    juce::TextButton& getASettingsButton() { return *aSettingsButton; }
    juce::TextButton& getBSettingsButton() { return *bSettingsButton; }
    IconButton& getCopyButton() { return *copyButton; }
    IconButton& getMenuButton() { return *menuButton; }
    IconButton& getNextPresetButton() { return *nextPresetButton; }
    IconButton& getPreviousPresetButton() { return *previousPresetButton; }
    juce::TextButton& getCurrentPresetButton() { return *currentPresetButton; }
    // True while the copy button shows the left-pointing arrow (B is the active slot).
    bool isCopyIconLeft() const { return copyIconLeft; }

  private:
    void layoutPresetControls();
    void setCopyIcon(bool left);

    juce::Array<Listener*> listeners;
    BasePluginEditor* editor = nullptr;
    BasePlugInProcessor* processor = nullptr;
    bool presetControlsShown = false;
    int titleGap = 0;
    bool copyIconLeft = false;
    juce::PopupMenu mainMenu;
    juce::SharedResourcePointer<EmbeddedBitmaps> bitmaps; // one decoded logo for every open header
    std::unique_ptr<juce::ImageButton> logoButton;
    std::unique_ptr<IconButton> undoButton;
    std::unique_ptr<IconButton> redoButton;
    std::unique_ptr<juce::TextButton> aSettingsButton;
    std::unique_ptr<juce::TextButton> bSettingsButton;
    std::unique_ptr<IconButton> copyButton;
    std::unique_ptr<IconButton> menuButton;
    std::unique_ptr<IconButton> nextPresetButton;
    std::unique_ptr<IconButton> previousPresetButton;
    std::unique_ptr<juce::TextButton> currentPresetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlugInEditorHeader)
};
