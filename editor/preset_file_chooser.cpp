/*
 * Puts the platform's file dialog behind the chooser interface. Saving and opening differ in the
 * flags they pass and share one launch step, which returns at once; the answer arrives later
 * through the callback. The dialog object is kept as a member because it has to outlive the call
 * that opened it.
 */
#include "editor/preset_file_chooser.h"

namespace
{
class NativePresetFileChooser : public PresetFileChooser
{
  public:
    void chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                          const juce::String& pattern, Callback callback) override
    {
        launch(title, startFolder, pattern,
               juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                   juce::FileBrowserComponent::warnAboutOverwriting,
               std::move(callback));
    }

    void chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                          const juce::String& pattern, Callback callback) override
    {
        launch(title, startFolder, pattern,
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
               std::move(callback));
    }

  private:
    void launch(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                int flags, Callback callback)
    {
        // One dialog at a time: a new request replaces (and so closes) one still open.
        chooser = std::make_unique<juce::FileChooser>(title, startFolder, pattern);
        // The callback moves into the lambda, so it lives as long as the dialog and the caller
        // need not keep it.
        chooser->launchAsync(flags,
                             [callback = std::move(callback)](const juce::FileChooser& fc)
                             {
                                 // Calling an empty std::function would throw, so a caller may
                                 // pass none.
                                 if (callback)
                                     callback(fc.getResult());
                             });
    }

    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<PresetFileChooser> createNativePresetFileChooser()
{
    return std::make_unique<NativePresetFileChooser>();
}
