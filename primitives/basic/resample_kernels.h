// Integer up- and down-sampling without filtering. Values move bit for bit (no arithmetic), so NaN payloads
// pass unchanged and every class gives the same result. Lengths, indices and phases are formed in 64 bits:
// srcLen * factor and phase + count * factor can pass INT32_MAX for valid arguments.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include "basic/stats_internal.h"
#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
inline constexpr int64_t kUpsampleChunk = 4096;
// Below this many inputs (factor 3 and up) the down-sampling variant gathers by itself.
inline constexpr int32_t kDownsampleInline = 48;

inline void clearOutputs(float* y, int64_t n)
{
    const bool aligned = (addressOf(y) & 3) == 0;
    for (; n > 0 && aligned && (addressOf(y) & 15) != 0; --n, ++y)
        storeAny(y, 0.0f);
    const V4f z = V4f::zero();
    for (; n >= 16; n -= 16, y += 16)
    {
        if (aligned)
        {
            z.store(y);
            z.store(y + 4);
            z.store(y + 8);
            z.store(y + 12);
        }
        else
        {
            z.storeu(y);
            z.storeu(y + 4);
            z.storeu(y + 8);
            z.storeu(y + 12);
        }
    }
    for (; n > 0; --n, ++y)
        storeAny(y, 0.0f);
}

inline void upsampleGeneral(const float* x, int64_t n, float* y, int64_t clearCount, int64_t strideBytes,
                            int64_t phase)
{
    clearOutputs(y, clearCount);
    const int64_t f = strideBytes / static_cast<int64_t>(sizeof(float));
    float* out = y + phase;
    for (int64_t i = 0; i < n; ++i, out += f)
        storeAny(out, loadAny(x + i));
}

inline void upsample2(const float* x, int64_t n, float* y, int32_t phase)
{
    const V4f z = V4f::zero();
    for (; n >= 8; n -= 8, x += 8, y += 16)
    {
        const V4f a = V4f::loadu(x), b = V4f::loadu(x + 4);
        if (phase == 0)
        {
            interleaveLo(a, z).storeu(y);
            interleaveHi(a, z).storeu(y + 4);
            interleaveLo(b, z).storeu(y + 8);
            interleaveHi(b, z).storeu(y + 12);
        }
        else
        {
            interleaveLo(z, a).storeu(y);
            interleaveHi(z, a).storeu(y + 4);
            interleaveLo(z, b).storeu(y + 8);
            interleaveHi(z, b).storeu(y + 12);
        }
    }
    for (; n > 0; --n, ++x, y += 2)
    {
        storeAny(y + phase, loadAny(x));
        storeAny(y + 1 - phase, 0.0f);
    }
}

// Number of samples kept from a block of n with phase p, and the phase for the next block.
struct DownsamplePlan
{
    int64_t count, nextPhase;
};

inline DownsamplePlan downsamplePlan(int64_t n, int64_t f, int64_t p)
{
    const int64_t count = p < n ? (n - p + f - 1) / f : 0;
    return {count, p + count * f - n};
}

inline void downsampleGather(const float* x, float* y, int64_t count, int64_t f, int64_t p)
{
    const float* in = x + p;
    const bool aligned = (addressOf(y) & 3) == 0;
    for (; count > 0 && aligned && (addressOf(y) & 15) != 0; --count, ++y, in += f)
        storeAny(y, loadAny(in));
    for (; count >= 16; count -= 16, y += 16)
    {
        for (int g = 0; g < 4; ++g, in += 4 * f)
        {
            const V4f v = lanesOf(loadAny(in), loadAny(in + f), loadAny(in + 2 * f), loadAny(in + 3 * f));
            if (aligned)
                v.store(y + 4 * g);
            else
                v.storeu(y + 4 * g);
        }
    }
    for (; count > 0; --count, ++y, in += f)
        storeAny(y, loadAny(in));
}

inline void downsample2(const float* x, int64_t n, float* y, int64_t p, int64_t count)
{
    const float* in = x + p;
    int64_t inputsLeft = n - p;
    // Eight outputs take sixteen inputs; the last step must not read past the source.
    for (; count >= 8 && inputsLeft >= 16; count -= 8, inputsLeft -= 16, in += 16, y += 8)
    {
        const V4f a = V4f::loadu(in), b = V4f::loadu(in + 4);
        const V4f c = V4f::loadu(in + 8), d = V4f::loadu(in + 12);
        evenLanes(a, b).storeu(y);
        evenLanes(c, d).storeu(y + 4);
    }
    for (; count > 0; --count, ++y, in += 2)
        storeAny(y, loadAny(in));
}

inline VpStatus resampleChecks(const float* src, int32_t srcLen, const float* dst, const int32_t* dstLen,
                               int32_t factor, const int32_t* phase)
{
    if (src == nullptr || dst == nullptr || dstLen == nullptr || phase == nullptr)
        return VP_ERR_NULL_PTR;
    if (srcLen <= 0)
        return VP_ERR_SIZE;
    if (factor <= 0)
        return VP_ERR_SAMPLE_FACTOR;
    if (*phase < 0 || *phase >= factor)
        return VP_ERR_SAMPLE_PHASE;
    return VP_OK;
}
} // namespace vpk::VP_CLASS_NS
