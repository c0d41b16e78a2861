// Speaker names: the text a host's bus layout becomes, and the speaker positions the engine routes by.
#pragma once

#include "dsp/signal/channel_configuration.h"

#include <juce_audio_basics/juce_audio_basics.h>

// One speaker name (compared without regard to ASCII case) as a position; a name the table does not hold,
// the empty name included, is an unrecognised speaker at the centre.
kelm::audio::SpeakerPosition parseSpeakerName(const juce::String& name);

namespace kelm::plugin
{

// The speaker names of a bus layout, blank-separated in channel order, in the vocabulary parseSpeakerName
// reads: a one-channel bus is "M", the side and rear surrounds are "Sl"/"Sr" and "Lsr"/"Rsr". A layout of
// discrete channels tells nothing about speakers and gives the empty text; a named channel the table does
// not know keeps its framework abbreviation (so it stays unrecognised).
juce::String speakerArrangementText(const juce::AudioChannelSet& layout);

// One side's configuration: the positions of the names in `text` when there are exactly `numChannels` of
// them (blank is the only separator; doubled or trailing blanks make empty names), else the default layout
// of that many channels.
kelm::audio::ChannelConfiguration buildChannelConfiguration(const juce::String& text, int numChannels,
                                                            double sampleRate);

} // namespace kelm::plugin
