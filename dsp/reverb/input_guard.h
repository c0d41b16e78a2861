// What the reverberation processor checks of each host block before anything reaches its state: the peak
// for the silence test and, in the same pass, whether any sample is not finite or beyond all reason. One NaN
// or infinity in the feedback network would circulate for ever, and so would a sample near the float limit
// once the sums of the network overflow it; such samples are replaced by silence at the entry
// (usable_samples.h).
#pragma once

#include "dsp/signal/signal.h"

namespace kelm::audio
{

// The largest magnitude over every sample of the block (0 for an empty block); +infinity when any sample is
// a NaN or an infinity. One pass over the samples' bit patterns: the magnitudes of finite floats order as
// their patterns without the sign do, and every NaN and infinity lies above the largest finite one.
float peakMagnitude(const Signal<float>& block);

} // namespace kelm::audio
