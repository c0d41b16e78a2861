// The entry rule of every processor for input samples. A sample that is not finite, or so large that no real
// signal has it, would stay in recursive state (feedback lines, filter states, estimates, smoothed spectra)
// for ever, or overflow it once sums and squares are taken; such a sample counts as silence.
#pragma once

#include "dsp/signal/signal.h"

#include <cmath>

namespace kelm::audio
{

// Far above any real signal (180 dB above full scale), and low enough that squares and transform sums of
// such samples stay within float range.
inline constexpr float maxUsableMagnitude = 1.0e9f;

inline bool isUsableSample(float sample)
{
    return std::fabs(sample) <= maxUsableMagnitude; // false for NaN
}

// The largest magnitude over every sample of the block (0 for an empty block); +infinity when any sample is
// a NaN or an infinity. One pass over the samples' bit patterns: the magnitudes of finite floats order as
// their patterns without the sign do, and every NaN and infinity lies above the largest finite one. The
// reverberation takes its silence test's peak and its usability check from this one pass.
float peakMagnitude(const Signal<float>& block);

// Whether every sample of the block is usable.
inline bool allUsable(const Signal<float>& block)
{
    return peakMagnitude(block) <= maxUsableMagnitude;
}

// output = block with every sample that is not usable replaced by 0; output is resized to the block's shape,
// its storage reused when large enough.
void silenceUnusableSamples(const Signal<float>& block, Signal<float>& output);

} // namespace kelm::audio
