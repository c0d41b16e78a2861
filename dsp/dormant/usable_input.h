// How the dormant processors take their input: a sample that is not usable (usable_samples.h) counts as
// silence from the entry on, before it reaches their filter states, estimates, smoothed spectra and
// histograms.
#pragma once

#include "dsp/signal/signal.h"

namespace kelm::audio
{

// The block itself when every sample is usable, otherwise a copy with the others set to 0 (no copy on the
// usual path).
Signal<float> usableInput(const Signal<float>& block);

// A copy of the block that owns its samples (for a queue), with every sample that is not usable set to 0.
Signal<float> usableCopy(const Signal<float>& block);

} // namespace kelm::audio
