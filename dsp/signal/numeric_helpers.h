// Small numeric helpers of the signal library: power-of-two sizes, decay times, phase wrapping, decibels.
// Float arithmetic unless a comment says otherwise; no state.
#pragma once

namespace kelm::audio
{

// floor(log2 x) for x >= 1, counted as right shifts that leave x nonzero; 0 for x = 0 and x = 1.
int floorLog2(int x);

// The smallest power of two p >= x, found by doubling from 1; 1 for x <= 1. Saturates at 2^30 (the largest
// power of two an int holds) for larger x.
int nextPowerOfTwo(int x);

// The power of two nearest x; a tie goes to the lower one (3 -> 2, 6 -> 4, 1536 -> 1024); 0 for x = 0.
int nearestPowerOfTwo(int x);

// The time in which a signal multiplied by gain once per delay falls by 60 dB: -3 delay / log10(gain).
// Needs 0 < gain < 1 for a positive finite time.
float decayTime(float gain, float delay);

// The gain per delay that makes a signal fall by 60 dB in the given time: 1000^(-delay / time). Needs time >
// 0.
float gainForDelay(float time, float delay);

// x minus the multiple of 2 pi nearest to it (ties to even), the multiple computed in double; in [-pi, pi].
float wrapPhase(float x);

float dbToLinear(float x); // 10^(x / 20)
float linearToDb(float x); // 20 log10(x); needs x > 0

} // namespace kelm::audio
