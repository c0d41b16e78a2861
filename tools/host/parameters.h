// Parameter assignments from the command line: "INDEX=VALUE" or "NAME=VALUE", VALUE normalised to [0, 1].
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm::host
{

// Applies one assignment. False (with `error` set) for an unknown parameter or a value outside [0, 1].
bool applyParameter(juce::AudioPluginInstance& plugin, const juce::String& assignment, juce::String& error);

} // namespace kelm::host
