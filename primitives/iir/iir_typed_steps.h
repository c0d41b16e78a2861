// One-sample steps of float64 filters for samples of other types: real order-N and cascade states
// (float64 taps) and complex order-N and cascade states (complex float64 taps as (re, im, im, re) records).
// A sample enters as its exact float64 value; the delay lines and the history values keep the unscaled
// float64 outputs; only the destination receives the converted output.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "iir/iir_blocks.h"
#include "iir/iir_complex_blocks.h"
#include "iir/iir_convert.h"
#include "iir/iir_state.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
// Order N: y = b0 x + d0, then the transposed-direct-form-II update of the float64 step; order 0 is the
// gain alone and leaves the delay line as it is.
inline double stepRealF64(double x, VpIirState* state)
{
    if (state->order == 0)
        return static_cast<const double*>(state->taps)[0] * x;
    return stepOne<double>(x, state);
}

// Cascade: section records (b0, b0, b1, b2, -a1, -a2) and two delay values per section, the sections
// walked until `order` delay values are used (at least one section).
inline double biquadStepRealF64(double x, VpIirState* state)
{
    const double* r = static_cast<const double*>(state->section_coeffs);
    double* d = static_cast<double*>(state->delay_line);
    const double* end = d + state->order;
    double u = x;
    do
    {
        const double v = r[0] * u + d[0];
        const double d0 = r[2] * u + (r[4] * v + d[1]);
        const double d1 = r[3] * u + r[5] * v;
        d[0] = d0;
        d[1] = d1;
        u = v;
        r += 6;
        d += 2;
    } while (d < end);
    return u;
}

// Complex order N from the step table: b0, then b_k and -a_k for k = 1..N, each a (re, im, im, re) record.
// y = b0 x (+ d0); d_k = d_(k+1) + (b_(k+1) x + (-a_(k+1)) y), one complex value per pass.
inline V2d stepComplexF64(V2d x, VpIirState* state)
{
    const int32_t n = state->order;
    const double* t = static_cast<const double*>(state->section_coeffs);
    double* d = static_cast<double*>(state->delay_line);
    V2d y = cmul(x, t);
    if (n == 0)
        return y;
    y = y + V2d::load(d);
    for (int32_t k = 0; k < n; ++k)
    {
        const double* row = t + 4 + 8 * k;
        (V2d::load(d + 2 * k + 2) + (cmul(x, row) + cmul(y, row + 4))).store(d + 2 * k);
    }
    return y;
}

// Complex cascade: records b0, b1, b2, -a1, -a2 per section (20 float64), two complex delay values per
// section, section_count sections (at least one).
inline V2d biquadStepComplexF64(V2d x, VpIirState* state)
{
    const int32_t sections = state->section_count;
    const double* r = static_cast<const double*>(state->section_coeffs);
    double* d = static_cast<double*>(state->delay_line);
    V2d u = x;
    int32_t s = 0;
    do
    {
        const V2d v = cmul(u, r) + V2d::load(d);
        const V2d d0 = (V2d::load(d + 2) + cmul(u, r + 4)) + cmul(v, r + 12);
        const V2d d1 = cmul(v, r + 16) + cmul(u, r + 8);
        d0.store(d);
        d1.store(d + 2);
        u = v;
        r += 20;
        d += 4;
    } while (++s < sections);
    return u;
}

// Writes one converted complex output (both parts) and, when asked, the unscaled history value.
template <typename S> inline void putComplex(S* dst, V2d y, int32_t scale)
{
    if constexpr (std::is_same_v<S, double>)
        y.storeu(dst);
    else
        OutputF64<S>(scale).two(dst, y);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
