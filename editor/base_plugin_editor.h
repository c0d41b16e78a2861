#pragma once

#include "editor/preset_file_chooser.h"
#include "editor/themes/base_theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BasePlugInProcessor;

// The reusable base of the plug-in's editor window, free of anything product-specific: it owns the visual
// theme (remembered in the settings file), the tooltip window and the preset menu with preset export and
// import. Message thread only.
class BasePluginEditor : public juce::AudioProcessorEditor
{
  public:
    enum PresetMenuIds
    {
        savePresetFileId = 8208,
        loadPresetFileId = 8209,
        firstPresetId = 8448, // + the program index
    };

    explicit BasePluginEditor(BasePlugInProcessor& processor);
    ~BasePluginEditor() override;

    // Re-reads every control from the processor; nothing to read in the base.
    virtual void updateControlsFromProcessor() {}
    // 1 is the brushed-steel theme, every other id the dark theme (and is kept as 0).
    virtual void setTheme(int newThemeId);

    int getControlParameterIndex(juce::Component& component) override;

    // Rescans the processor's preset folders and rebuilds the preset menu from its preset tree.
    void createPresetMenu();
    void addPresetFolderToMenu(juce::PopupMenu& menu, const juce::ValueTree& folder);
    // Shows the preset menu at the target without blocking; the choice arrives in presetMenuItemChosen.
    void showPresetMenu(juce::Component* target);
    // editor is null when the window closed while the menu was open.
    static void presetMenuItemChosen(int result, BasePluginEditor* editor);
    void exportPresetFile();
    void importPresetFile();

    // The file dialogs the preset commands use; the framework's native dialog unless a test supplies another.
    void setPresetFileChooser(std::unique_ptr<PresetFileChooser> chooser);

    // The processor's settings file, where the editor keeps its theme, window size and lock states.
    juce::PropertiesFile& getSettings();

    BasePlugInProcessor* getPluginProcessor() const { return pluginProcessor; }
    BaseTheme* getTheme() const { return theme.get(); }
    int getThemeId() const { return themeId; }
    const juce::PopupMenu& getPresetMenu() const { return presetMenu; }
    juce::TooltipWindow* getTooltipWindow() const { return tooltipWindow.get(); }

  protected:
    BasePlugInProcessor* pluginProcessor;
    std::unique_ptr<BaseTheme> theme;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::PopupMenu presetMenu;
    int themeId = 0;

  private:
    void applyTheme(int newThemeId);

    std::unique_ptr<PresetFileChooser> fileChooser;
    std::unique_ptr<juce::PropertiesFile> fallbackSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BasePluginEditor)
};
