// Channel layout negotiation: what a host does before it prepares a plug-in for a bus layout.
#pragma once

#include "vst2_access.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm::host
{

struct LayoutOutcome
{
    bool offered = false;   // effSetSpeakerArrangement was answered with 1
    bool answered = false;  // effGetSpeakerArrangement was answered; `reported` holds the answer
    bool confirmed = false; // ... and it reports the offered channel counts
    ArrangementPair reported;
    bool applied = false; // the instance now runs with these channel counts
};

// Offers {inputs, outputs} through the speaker-arrangement calls and, when the plug-in takes it (or the pair
// is the plug-in's own fixed pin count, which plug-ins without arrangement support may decline to confirm),
// sets the instance's buses to the canonical channel sets of those counts. Call before prepareToPlay.
LayoutOutcome negotiateLayout(juce::AudioPluginInstance& plugin, int inputs, int outputs);

} // namespace kelm::host
