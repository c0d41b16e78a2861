// The entry rule of the dormant processors for input samples. A sample that is not finite, or so large that
// no real signal has it, would stay in their recursive state (filter states, estimates, smoothed spectra and
// histograms) for ever, or overflow it; such a sample counts as silence from the entry on.
#pragma once

#include "dsp/signal/signal.h"

namespace kelm::audio
{

// Far above any real signal (180 dB above full scale), and low enough that squares and transform sums of
// such samples stay within float range.
inline constexpr float maxUsableMagnitude = 1.0e9f;

// The block itself when every sample is usable, otherwise a copy with the others set to 0 (no copy on the
// usual path).
Signal<float> usableInput(const Signal<float>& block);

// A copy of the block that owns its samples (for a queue), with every sample that is not usable set to 0.
Signal<float> usableCopy(const Signal<float>& block);

} // namespace kelm::audio
