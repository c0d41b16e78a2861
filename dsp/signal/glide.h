// Changes that take a fixed time whatever the blocks are.
//
// FadeCurve is the half-cosine rise from 0 to 1 over a number of samples, tabulated once at set-up: a fade
// reads its gains from the table instead of computing a cosine per sample, and sample k of a fade has the
// same gain whichever block it falls in.
//
// Glide is a value (a gain, a mix) that follows its target along such a curve: a new target starts a glide
// from the value reached at that moment, so the value never jumps, however often the target moves. Its
// samples depend only on the targets and on where in the stream they were set, never on the block lengths.
//
// Neither locks: the owner serialises set-up and use. Only setLength allocates.
#pragma once

#include "dsp/signal/signal.h"

#include <vector>

namespace kelm::audio
{

class FadeCurve
{
  public:
    // Allocates (set-up only). 0 samples (the default): every change is a step.
    void setLength(int samples);
    int length() const { return static_cast<int>(rise.size()); }
    // The rise at sample k of a fade: 0 at k = 0, (1 - cos(pi k / length)) / 2 below length, 1 from there on.
    float at(int k) const { return k < length() ? rise[static_cast<std::size_t>(k)] : 1.0f; }
    // at(first) .. at(first + n - 1) into out.
    void read(int first, float* out, int n) const;
    // The curve's storage for another one's, without a heap call (a curve made at set-up taken over by the
    // audio thread).
    void swap(FadeCurve& other) noexcept { rise.swap(other.rise); }

  private:
    std::vector<float> rise;
};

class Glide
{
  public:
    // The value is `value` from the next sample on, with no glide (nothing to fade from).
    void jumpTo(float value);
    // From the value reached now to `target` over the curve's length; the same target changes nothing.
    void glideTo(float target, const FadeCurve& curve);
    bool isGliding() const { return gliding; }
    float target() const { return to; }
    // The value the next sample gets.
    float current(const FadeCurve& curve) const;
    // The next n values into out, and the glide moves on by n samples (curve: the one it was started with).
    void next(const FadeCurve& curve, float* out, int n);
    // Every channel of x times the next x.numSamples values; work holds them (one channel, resized).
    void apply(const FadeCurve& curve, Signal<float>& x, Signal<float>& work);

  private:
    float from = 0.0f;
    float to = 0.0f;
    int done = 0;
    bool gliding = false;
};

} // namespace kelm::audio
