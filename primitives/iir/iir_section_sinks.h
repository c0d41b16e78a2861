// Converting outputs of the block kernels that run other sample types through the float32 and float64
// filters: the recursive block hands every output to one of these sinks, which writes it converted to a
// destination indexed like the history. The history keeps the unscaled values.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "iir/iir_convert.h"
#include "iir/iir_quad.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
// Float64 filter, destination int16, int32 (scaled by 2^-s, clamped, rounded) or float32 (narrowed). Only
// what later outputs read goes back to the history: the last pair of the groups and every single output.
template <typename S> struct SinkF64
{
    static constexpr bool kEveryGroupToHistory = false;
    OutputF64<S> out;
    S* dst;
    SinkF64(S* d, int32_t s) : out(s), dst(d) {}
    void group(int64_t t, const Quad<double>& q) const
    {
        out.two(dst + t, q.lo);
        out.two(dst + t + 2, q.hi);
    }
    void one(int64_t t, double v) const { out.one(dst + t, v); }
};

// Float32 filter, destination int16: scaled by 2^-s, rounded by the MXCSR mode, saturated. kAllGroups
// keeps every group in the history (order-N kernels); otherwise only the last group of the call and the
// single outputs are stored (section kernels), at lastGroup.
template <bool kAllGroups> struct SinkS16
{
    static constexpr bool kEveryGroupToHistory = kAllGroups;
    V4f m;
    int16_t* dst;
    float* history;
    int64_t lastGroup;
    SinkS16(int16_t* d, int32_t s, float* h, int64_t last)
        : m(V4f::broadcast(scaleMultiplierF32(s))), dst(d), history(h), lastGroup(last)
    {
    }
    void group(int64_t t, const Quad<float>& q) const
    {
        roundSaturateS16x4(q.v, m).storeLow64(dst + t);
        if constexpr (!kAllGroups)
            if (t == lastGroup)
                q.storeu(history + t);
    }
    void one(int64_t t, float v) const { storeAny(dst + t, roundSaturateS16(v, lane0(m))); }
};
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
