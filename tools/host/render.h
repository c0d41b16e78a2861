// Offline rendering through a prepared plug-in instance, block by block as a host's audio thread would.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm::host
{

// A unit impulse at sample 0 on every channel, then silence.
juce::AudioBuffer<float> makeImpulse(int channels, int samples);

// Runs `input` through the plug-in in blocks of `blockSize` samples (the last block may be shorter) and
// returns `samples` samples of every output channel. Input channels the plug-in has beyond those of `input`
// get silence; past the end of `input` the plug-in gets silence (its tail). The instance must have been
// prepared with a maximum block size of at least `blockSize`.
juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin,
                                       const juce::AudioBuffer<float>& input, int samples, int blockSize);

} // namespace kelm::host
