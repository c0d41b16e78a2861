// Reproducible multichannel Gaussian noise with an adjustable correlation between the channels.
//
// Every user sets the seed after construction and before drawing (and may read it back to continue one
// sequence through several generators), so no output depends on the seed that construction takes from rand().
#pragma once

#include "dsp/signal/signal.h"

#include <atomic>
#include <cstdint>

namespace kelm::audio
{

class NoiseGenerator
{
  public:
    // One channel, level 1, correlation 0.
    NoiseGenerator();
    NoiseGenerator(int numChannels, float level, float correlation);

    // Sets the channel count, the standard deviation and the correlation (0 independent .. 1 identical
    // channels), and takes a new seed from rand().
    void setParameters(int numChannels, float level, float correlation);

    int getSeed() const { return seed; }
    void setSeed(int newSeed) { seed = newSeed; }

    // n values of mean 0 and standard deviation `level`, advancing the seed.
    void fill(float* destination, int n);

    // numChannels x n. Draw order: the common component first, then one draw per channel in channel order
    // (with correlation 0 the common draw is thrown away; with correlation 1 the one draw fills every
    // channel). Zero channels give the empty signal and draw nothing.
    Signal<float> generate(int n);
    // As generate, into destination (numChannels channels, its length); allocates nothing once the work
    // buffer has grown.
    void generate(Signal<float>& destination);
    // As generate, reading `stop` before each draw (a long draw that another thread may call off): false,
    // with the destination partly drawn, once it read true.
    bool generate(Signal<float>& destination, const std::atomic<bool>& stop);
    int getNumChannels() const { return numChannels; }

  private:
    template <typename KeepGoing> bool draw(Signal<float>& result, KeepGoing&& keepGoing);

    int numChannels = 1;
    int32_t seed = 0;
    float level = 1.0f;
    float correlation = 0.0f;
    Signal<float> common;
};

} // namespace kelm::audio
