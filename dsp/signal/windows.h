// Window makers: one-channel signals of the requested length, symmetric about their middle, with the cosines
// taken over length - 1 (both end samples of the Hann window are exactly 0). Lengths 1 and 2 give all ones.
#pragma once

#include "dsp/signal/signal.h"

namespace kelm::audio
{

// (alpha + 1)/2 - 0.5 cos(2 pi n / (L - 1)) - (alpha / 2) cos(4 pi n / (L - 1)); alpha -0.16 is the classic
// one.
Signal<float> makeBlackmanWindow(int length, float alpha);
Signal<float> makeSqrtHannWindow(int length);
Signal<float> makeHannWindow(int length);
Signal<float> makeHammingWindow(int length);

} // namespace kelm::audio
