// Magnitude responses of standard filter shapes, evaluated on a caller's grid of frequencies (Hz, any length
// and order, 0 Hz allowed). Closed formulas on the magnitude alone: each returns a one-channel Signal<float>
// with one linear magnitude per grid point, in grid order.
//
// Parameters: G gain in dB, f0/fc centre or corner frequency in Hz, B bandwidth in octaves (> 0), n/m order
// (real; callers pass a slope in dB per octave divided by 6), r corner resonance in dB. Nothing is validated.
#pragma once

#include "dsp/signal/signal.h"

#include <vector>

namespace kelm::audio
{

// Peaking band: 10^(|G|/20) at f0 (its reciprocal for G <= 0), tending to 1 away from it.
Signal<float> bellMagnitude(const std::vector<float>& frequencies, float gainDb, float f0, float bandwidth,
                            float order);
// 1 at f0, tending to 0 away from it (0 at 0 Hz).
Signal<float> bandPassMagnitude(const std::vector<float>& frequencies, float f0, float bandwidth,
                                float order);
// 0 at f0, tending to 1 away from it.
Signal<float> bandStopMagnitude(const std::vector<float>& frequencies, float f0, float bandwidth,
                                float order);
// |H|^2 = 1 / (1 + k u^n + u^(2n)), u = fc / f, k = 2 * 10^(-r/10) - 2: Butterworth of order n for r = 0,
// r dB above -3 dB at the corner. 0 at and below 0 Hz.
Signal<float> highPassMagnitude(const std::vector<float>& frequencies, float fc, float order,
                                float resonanceDb);
// As the high-pass with u = f / fc; exactly 1 at 0 Hz.
Signal<float> lowPassMagnitude(const std::vector<float>& frequencies, float fc, float order,
                               float resonanceDb);
// 1 well below fc, 10^(G/20) well above; exactly 1 everywhere for G = 0. Keep r above -|G| when G is not 0.
Signal<float> highShelfMagnitude(const std::vector<float>& frequencies, float gainDb, float fc, float order,
                                 float resonanceDb);
// 10^(G/20) well below fc, 1 well above; exactly 1 everywhere for G = 0.
Signal<float> lowShelfMagnitude(const std::vector<float>& frequencies, float gainDb, float fc, float order,
                                float resonanceDb);

// The shelves in steps, for a caller that keeps the pass shape while only the gain moves. A shelf whose
// shelfAmount is 0 is exactly 1 everywhere. Otherwise its pass shape is highPassMagnitude (high shelf) or
// lowPassMagnitude (low shelf) at fc and the order with the corner resonance shelfCornerResonance, and
// shelfFromPass turns that shape into the shelf; the results are those of highShelfMagnitude and
// lowShelfMagnitude.
float shelfAmount(float gainDb);
float shelfCornerResonance(float gainDb, float resonanceDb);
Signal<float> shelfFromPass(const Signal<float>& pass, float gainDb);

} // namespace kelm::audio
