#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Asks the user for a preset file without blocking the message thread. The editor base goes through this
// interface so that tests can answer with a file of their choosing (or a cancel) instead of a native dialog.
class PresetFileChooser
{
  public:
    // Receives the chosen file, or a default-constructed File when the user cancelled.
    using Callback = std::function<void(const juce::File&)>;

    virtual ~PresetFileChooser() = default;

    // A file to write; the user is warned before an existing file is chosen.
    virtual void chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                  const juce::String& pattern, Callback callback) = 0;
    // An existing file to read.
    virtual void chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                  const juce::String& pattern, Callback callback) = 0;
};

// The framework's file dialog, launched asynchronously. Deleting the chooser while a dialog is open closes it
// and its callback is never called.
std::unique_ptr<PresetFileChooser> createNativePresetFileChooser();
