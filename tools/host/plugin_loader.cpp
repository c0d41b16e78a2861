#include "plugin_loader.h"

#include "vst2_access.h"

namespace kelm::host
{

std::unique_ptr<juce::AudioPluginInstance> loadVst2Plugin(const juce::String& modulePath, double sampleRate,
                                                          int blockSize, juce::String& error)
{
    const juce::File module(juce::File::getCurrentWorkingDirectory().getChildFile(modulePath));
    if (!module.existsAsFile())
    {
        error = "no such module: " + module.getFullPathName();
        return nullptr;
    }

    // The plug-in is created straight from the file: asking the format for the module's types first would
    // load, open and unload it once more before every command.
    juce::VSTPluginFormat format;
    juce::PluginDescription description;
    description.fileOrIdentifier = module.getFullPathName();
    juce::String creationError;
    auto instance = format.createInstanceFromDescription(description, sampleRate, blockSize, creationError);
    if (instance == nullptr)
    {
        error = "not a VST 2.4 module: " + module.getFullPathName();
        return nullptr;
    }

    // A shell module answers with its container: its first plug-in is found by the format's scan.
    auto* effect = effectOf(*instance);
    if (effect == nullptr || dispatch(*effect, Vst2::effGetPlugCategory) != Vst2::kPlugCategShell)
        return instance;
    instance.reset();
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, module.getFullPathName());
    if (found.isEmpty())
    {
        error = "no plug-in in the shell module " + module.getFullPathName();
        return nullptr;
    }
    instance = format.createInstanceFromDescription(*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "the module did not create a plug-in";
    return instance;
}

} // namespace kelm::host
