// A plug-in's state as a host stores it: the plug-in's own chunk (effGetChunk, bank form) when the plug-in
// keeps its programs as chunks, otherwise the host's bank of parameter values.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm::host
{

// True when the plug-in declares that it stores its state as a chunk.
bool usesStateChunks(juce::AudioPluginInstance& plugin);

bool saveState(juce::AudioPluginInstance& plugin, juce::MemoryBlock& state);
bool loadState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

} // namespace kelm::host
