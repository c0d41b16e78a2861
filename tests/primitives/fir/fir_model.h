// Scalar models of the direct-form FIR kernels (same products, same order of additions, same choice of
// which outputs are plain sequential sums), a double convolution reference, and small FIR test helpers. The
// models and the reference are defined in fir_model.cpp, which stays optimised under the sanitizers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fir/fir_kernels.h"
#include "primitives/support.h"

namespace firtest
{
inline constexpr int kAvx = 5;

// Starts from +0, oldest sample first, one rounding per step.
float sequential(const std::vector<float>& taps, const float* src);

// Groups of four from the oldest tap: y = G0, y = y + G1, ...; G = (p0 + p1) + (p2 + p3), a last group of
// 3, 2 or 1 taps (p0 + p1) + p2, p0 + p1, p0.
float grouped(const std::vector<float>& taps, const float* src);

// Rows of four shifted copies: lanes collect every fourth product quad by quad, a chunk of up to 17
// quads gives (l0 + l2) + (l1 + l3), chunks add as chunk + earlier sum.
float shiftedVector(const std::vector<float>& taps, const float* src, int j);

// What the kernel the filter uses in class `cls` computes for `count` outputs whose window starts at
// window[0], when it writes to address dstAddr and reads from address srcAddr.
void kernelModel(int cls, const std::vector<float>& taps, const float* window, int count, uintptr_t dstAddr,
                 uintptr_t srcAddr, float* out);

// y[i] = sum h[k] x[i-k] in double over history (T-1 samples, oldest first) followed by the signal.
std::vector<double> convolve(const std::vector<float>& taps, const std::vector<float>& history,
                             const std::vector<float>& x);

// Bound on the float error of a T-term sum of products, relative to the sum of their magnitudes.
double absSum(const std::vector<float>& taps, double peak);

// Bits equal, a zero of either sign matching a zero of either sign.
inline bool sameValue(float a, float b)
{
    return (a == 0.0f && b == 0.0f) || vptest::bitsOf(a) == vptest::bitsOf(b);
}

struct StateOwner
{
    VpFirState* s = nullptr;
    StateOwner() = default;
    StateOwner(const StateOwner&) = delete;
    StateOwner& operator=(const StateOwner&) = delete;
    ~StateOwner()
    {
        if (s != nullptr)
            vp_fir_free_f32(s);
    }
};

// The history as the filter sees it: delay_line[1..T-1], oldest first.
inline std::vector<float> historyOf(const VpFirState* s)
{
    return std::vector<float>(s->delay_line + 1, s->delay_line + s->taps_len);
}
} // namespace firtest
