#include "dsp/signal/windows.h"

#include <algorithm>

namespace kelm::audio
{

namespace
{

// Ones, then the window multiplied in; the window primitives refuse lengths below 3 and leave the ones.
template <typename Apply> Signal<float> window(int length, Apply apply)
{
    Signal<float> result(1, std::max(length, 0), 1.0f);
    apply(result[0], result.numSamples);
    return result;
}

} // namespace

Signal<float> makeBlackmanWindow(int length, float alpha)
{
    return window(length, [alpha](float* p, int n) { vp_window_blackman_inplace_f32(p, n, alpha); });
}

Signal<float> makeSqrtHannWindow(int length)
{
    return window(length,
                  [](float* p, int n)
                  {
                      vp_window_hann_inplace_f32(p, n);
                      vp_sqrt_inplace_f32(p, n);
                  });
}

Signal<float> makeHannWindow(int length)
{
    return window(length, vp_window_hann_inplace_f32);
}

Signal<float> makeHammingWindow(int length)
{
    return window(length, vp_window_hamming_inplace_f32);
}

} // namespace kelm::audio
