#include "plugin_loader.h"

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

    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, module.getFullPathName());
    if (found.isEmpty())
    {
        error = "not a VST 2.4 module: " + module.getFullPathName();
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription(*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "the module did not create a plug-in";
    return instance;
}

} // namespace kelm::host
