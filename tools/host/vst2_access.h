// Direct calls to a loaded plug-in's VST 2.4 effect record, for what JUCE's host does not expose: the raw
// identity fields, the category number and the speaker-arrangement negotiation with its answers.
#pragma once

#include "vst2_interface.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm::host
{

// The effect record behind a JUCE VST instance (null for any other kind of instance).
Vst2::AEffect* effectOf(juce::AudioPluginInstance& plugin);

Vst2::VstIntPtr dispatch(Vst2::AEffect& effect, int opcode, int index = 0, Vst2::VstIntPtr value = 0,
                         void* ptr = nullptr, float opt = 0.0f);

// A four-character code as text when all four bytes are printable, else as decimal.
juce::String fourCharCode(int code);

// The speaker arrangement type the host offers for a channel count (the canonical layouts: mono, stereo,
// LCR, quadraphonic, 5.0, 5.1, 7.0, 7.1; user-defined beyond eight).
int arrangementTypeForChannels(int channels);

struct ArrangementPair
{
    int inputType = 0;
    int inputChannels = 0;
    int outputType = 0;
    int outputChannels = 0;
};

// effSetSpeakerArrangement with the canonical arrangements of the given counts; true when the plug-in
// accepts.
bool offerSpeakerArrangement(Vst2::AEffect& effect, int inputs, int outputs);

// effGetSpeakerArrangement; false when the plug-in does not answer.
bool querySpeakerArrangement(Vst2::AEffect& effect, ArrangementPair& result);

} // namespace kelm::host
