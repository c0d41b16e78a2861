// Loading a VST 2.4 module into a JUCE plug-in instance.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kelm::host
{

// Loads the first plug-in of the module at `modulePath`. Returns null and sets `error` on failure.
std::unique_ptr<juce::AudioPluginInstance> loadVst2Plugin(const juce::String& modulePath, double sampleRate,
                                                          int blockSize, juce::String& error);

} // namespace kelm::host
