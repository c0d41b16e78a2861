// A reusable plan for the power-of-two real FFT of one length. Every channel of a Signal<float> becomes the
// half spectrum (N/2 + 1 bins, imaginary parts of the first and last bin 0) of the same channel of a
// Signal<complex32>, and back. Neither direction scales: the inverse of the forward transform of x is N x.
// A signal of another length re-plans the transform first, so alternating two lengths re-plans every call.
#pragma once

#include "dsp/signal/signal.h"
#include "primitives/vp.h"

namespace kelm::audio
{

class RealFft
{
  public:
    RealFft() = default;
    ~RealFft() { release(); }
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // Plans the transform of size points (a power of two of at least 2), replacing the current plan.
    void create(int size);
    void release();

    // Transform into an output that already has enough channels and samples (N/2 + 1 bins, or N samples).
    void forward(const Signal<float>& input, Signal<complex32>& output);
    void inverse(const Signal<complex32>& input, Signal<float>& output);

    // Transform into fresh signals of the input's channel count.
    Signal<complex32> forward(const Signal<float>& input);
    Signal<float> inverse(const Signal<complex32>& input);

    int getSize() const { return fftSize; }
    // Plans created so far, for the tests of plan reuse.
    int getPlanCount() const { return planCount; }

  private:
    VpFftSpec* spec = nullptr;
    void* workBuffer = nullptr;
    int fftSize = 0;
    int planCount = 0;
};

} // namespace kelm::audio
