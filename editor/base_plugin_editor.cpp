/*
 * Runs the parts of an editor window that do not depend on the product: theme, settings access and
 * the preset menu. The constructor applies the stored theme and builds the menu from the
 * processor's preset tree. A menu choice comes back later through a static callback, which either
 * selects a program or opens a file dialog, whose answer is again delivered to a callback. Both
 * callbacks can find the editor gone, so they check for that before touching it.
 */
#include "editor/base_plugin_editor.h"

#include "editor/parameter_slider.h"

#include "plugin/base_plug_in_processor.h"

namespace
{
constexpr const char* themeKey = "ThemeId";
constexpr const char* presetPattern = "*.xml";
} // namespace

BasePluginEditor::BasePluginEditor(BasePlugInProcessor& processor)
    : juce::AudioProcessorEditor(processor), pluginProcessor(&processor)
{
    tooltipWindow = std::make_unique<juce::TooltipWindow>(this);
    // The base's own version: the derived editor does not exist yet.
    BasePluginEditor::applyTheme(getSettings().getIntValue(themeKey, 0));
    createPresetMenu();
}

// The order matters: the editor and the menu let go of the theme before it is deleted, and the
// tooltip window, a child of the editor, goes before it as well. A look-and-feel other than the
// own theme is left in place.
BasePluginEditor::~BasePluginEditor()
{
    if (&getLookAndFeel() == theme.get())
        setLookAndFeel(nullptr);
    presetMenu.setLookAndFeel(nullptr);
    presetMenu.clear();
    tooltipWindow.reset();
    theme.reset();
}

void BasePluginEditor::setTheme(int newThemeId)
{
    applyTheme(newThemeId);
}

void BasePluginEditor::applyTheme(int newThemeId)
{
    // Only 1 names a theme of its own; any other stored value means the dark theme and is kept as 0, so a
    // damaged settings file cannot leave an id that no menu item ticks.
    themeId = newThemeId == 1 ? 1 : 0;
    // The menu is not a component and inherits nothing from the editor, so the callback has to
    // hand the look-and-feel to both.
    replaceTheme(theme, createTheme(themeId),
                 [this](juce::LookAndFeel* lookAndFeel)
                 {
                     setLookAndFeel(lookAndFeel);
                     presetMenu.setLookAndFeel(lookAndFeel);
                 });
    // The constructor comes through here too, so an id corrected above replaces the stored one as
    // soon as an editor opens.
    getSettings().setValue(themeKey, themeId);
}

// Asks the processor on each call and creates the fallback only when first needed. The constructor
// already calls this, so pluginProcessor must be set by then.
juce::PropertiesFile& BasePluginEditor::getSettings()
{
    if (auto* file = pluginProcessor->getSettingsFile())
        return *file;
    // A processor without a settings file still gets a working editor; its choices are not kept.
    if (fallbackSettings == nullptr)
    {
        juce::PropertiesFile::Options options;
        options.doNotSave = true;
        fallbackSettings = std::make_unique<juce::PropertiesFile>(juce::File(), options);
    }
    return *fallbackSettings;
}

// Looks at the given component only, not at its parents; -1 means that it controls no parameter.
int BasePluginEditor::getControlParameterIndex(juce::Component& component)
{
    if (auto* slider = dynamic_cast<ParameterSlider*>(&component))
        return slider->getParameterIndex();
    return -1;
}

// The tree is rescanned before it is read, and the menu cleared so that entries do not pile up
// over repeated calls. Top-level folders become section headers with their presets directly below;
// folders inside them become sub-menus.
void BasePluginEditor::createPresetMenu()
{
    pluginProcessor->rebuildPresetTree();
    presetMenu.clear();
    const auto tree = pluginProcessor->getPresetTree();
    for (const auto& folder : tree)
    {
        presetMenu.addSectionHeader(juce::translate(folder.getProperty("Name").toString()));
        addPresetFolderToMenu(presetMenu, folder);
    }
    presetMenu.addSectionHeader(TRANS("Saving & loading"));
    presetMenu.addItem(savePresetFileId, TRANS("Save user preset file..."));
    presetMenu.addItem(loadPresetFileId, TRANS("Load user preset file..."));
}

void BasePluginEditor::addPresetFolderToMenu(juce::PopupMenu& menu, const juce::ValueTree& folder)
{
    for (const auto& child : folder)
    {
        if (child.hasType("PresetFolder"))
        {
            juce::PopupMenu subMenu;
            addPresetFolderToMenu(subMenu, child);
            // The framework shows a sub-menu without items disabled.
            menu.addSubMenu(child.getProperty("Name").toString(), subMenu);
        }
        else if (child.hasType("Preset"))
        {
            // The item id carries the program index: index 5 becomes 8453, and
            // presetMenuItemChosen subtracts 8448 to get 5 back.
            menu.addItem(firstPresetId + (int)child.getProperty("Index"),
                         child.getProperty("Name").toString());
        }
    }
}

void BasePluginEditor::showPresetMenu(juce::Component* target)
{
    presetMenu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(target),
                             juce::ModalCallbackFunction::forComponent(presetMenuItemChosen, this));
}

void BasePluginEditor::presetMenuItemChosen(int result, BasePluginEditor* editor)
{
    if (editor == nullptr)
        return;
    // A dismissed menu gives 0 and matches no branch. The command ids must stay below
    // firstPresetId, since everything from there up is taken as a program.
    if (result == savePresetFileId)
        editor->exportPresetFile();
    else if (result == loadPresetFileId)
        editor->importPresetFile();
    else if (result >= firstPresetId)
        editor->pluginProcessor->setCurrentProgram(result - firstPresetId);
}

// Passing null is allowed: the next export or import then creates the native chooser.
void BasePluginEditor::setPresetFileChooser(std::unique_ptr<PresetFileChooser> chooser)
{
    fileChooser = std::move(chooser);
}

void BasePluginEditor::exportPresetFile()
{
    if (fileChooser == nullptr)
        fileChooser = createNativePresetFileChooser();
    // The dialog may answer after the window has closed, so the callback holds a SafePointer,
    // which turns null, instead of this.
    juce::Component::SafePointer<BasePluginEditor> safeThis(this);
    fileChooser->chooseFileToSave(
        TRANS("Please choose a file name for the preset file you want to export..."),
        pluginProcessor->getUserPresetDirectory(), presetPattern,
        [safeThis](const juce::File& file)
        {
            if (safeThis == nullptr || file == juce::File())
                return;
            auto* processor = safeThis->pluginProcessor;
            // When saving fails, the preset name, controls and menu stay as they were. After a
            // success the menu is rebuilt last, from a fresh scan of the preset folders.
            if (!processor->savePresetFile(file))
                return;
            processor->setCurrentPresetName(file.getFileNameWithoutExtension());
            safeThis->updateControlsFromProcessor();
            safeThis->createPresetMenu();
        });
}

void BasePluginEditor::importPresetFile()
{
    if (fileChooser == nullptr)
        fileChooser = createNativePresetFileChooser();
    juce::Component::SafePointer<BasePluginEditor> safeThis(this);
    fileChooser->chooseFileToOpen(TRANS("Please select the preset file you want to import..."),
                                  pluginProcessor->getUserPresetDirectory(), presetPattern,
                                  [safeThis](const juce::File& file)
                                  {
                                      if (safeThis == nullptr || file == juce::File())
                                          return;
                                      // The processor tells its listeners; the window refreshes on its timer.
                                      safeThis->pluginProcessor->loadPresetFile(file);
                                  });
}
