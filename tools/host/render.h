// Offline rendering through a prepared plug-in instance, block by block as a host's audio thread would.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kelm::host
{

// A unit impulse at sample 0 on every channel, then silence.
juce::AudioBuffer<float> makeImpulse(int channels, int samples);

// The lengths of the blocks a render hands the plug-in, as hosts vary them: one length throughout, a sequence
// repeated (a host that cuts its blocks at automation events, loop points, range ends), or random lengths
// from 1 to a maximum, drawn from a fixed seed so that a render can be repeated.
class BlockLengths
{
  public:
    static BlockLengths constant(int length) { return cycle({length}); }
    static BlockLengths cycle(std::vector<int> lengths);
    static BlockLengths random(int maximum, uint32_t seed = 1);

    int next();
    // The longest block it hands out: what the plug-in is prepared for.
    int maximum() const { return longest; }

  private:
    std::vector<int> sequence; // empty: random
    std::size_t position = 0;
    int longest = 1;
    std::mt19937 generator;
};

// Runs `input` through the plug-in in blocks of the lengths `lengths` gives (the last block may be shorter)
// and returns `samples` samples of every output channel. Input channels the plug-in has beyond those of
// `input` get silence; past the end of `input` the plug-in gets silence (its tail). The instance must have
// been prepared with a maximum block size of at least lengths.maximum().
juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin,
                                       const juce::AudioBuffer<float>& input, int samples,
                                       BlockLengths lengths);

// Runs `input` through the plug-in in blocks of `blockSize` samples (the last block may be shorter) and
// returns `samples` samples of every output channel. Input channels the plug-in has beyond those of `input`
// get silence; past the end of `input` the plug-in gets silence (its tail). The instance must have been
// prepared with a maximum block size of at least `blockSize`.
juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin,
                                       const juce::AudioBuffer<float>& input, int samples, int blockSize);

} // namespace kelm::host
