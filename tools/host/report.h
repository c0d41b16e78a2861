// What a host sees of a loaded plug-in, as "key: value" lines (one parameter or program per line).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm::host
{

juce::String describePlugin(juce::AudioPluginInstance& plugin);

// Text for a plug-in category number, e.g. "room fx"; "unknown" outside the range.
juce::String categoryName(int category);

} // namespace kelm::host
