// The fade from a part's outgoing state to its incoming one, sample by sample across blocks, by one of two laws:
//
// - equalGain: the incoming share rises linearly from 0 to 1 while the outgoing one falls (correlated
//   signals, such as two sets of responses convolving the same input);
// - equalPower: in = sin(a), out = cos(a) with the angle a = pi/4 (1 - cos(pi x)) over the fade (x from 0 to
//   1): uncorrelated signals (two networks with other line lengths) keep their level, and neither end has a
//   corner. Gains that start or stop with a slope put a corner into every tone the fade carries, which is
//   heard as a click above 3 kHz at every take.
//
// Threads: process's thread, apart from riseGain (any thread, after setLength).
#pragma once

#include "dsp/signal/signal.h"

#include <vector>

namespace kelm::audio
{

class Crossfade
{
  public:
    enum class Law
    {
        equalGain,
        equalPower
    };

    explicit Crossfade(Law law_) : law(law_) {}

    // The fade's length in samples (at least 1); equalPower makes its gains here. No fade runs.
    void setLength(int length);
    int getLength() const { return length; }

    // A new fade starts at its first sample.
    void start() { position = 0; }
    // Crosses `outgoing` into `incoming` over their next n samples (beyond the fade's end incoming stays).
    void apply(Signal<float>& incoming, const Signal<float>& outgoing, int n);
    // The fade ends at once (the two parts' blocks cannot be blended).
    void cutShort() { position = length; }
    bool isOver() const { return position >= length; }

    // The incoming gain at sample k of the fade (0 <= k < getLength(), equalPower).
    float riseGain(int k) const { return riseGains[static_cast<std::size_t>(k)]; }

  private:
    const Law law;
    int length = 1;
    int position = 0;
    std::vector<float> riseGains;
    std::vector<float> fallGains;
};

} // namespace kelm::audio
