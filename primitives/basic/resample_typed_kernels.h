// Up- and down-sampling of further element sizes (int16, 8-byte elements such as float64 or complex float32,
// 16-byte complex float64) beside the float32 kernels, the same code in every class. Elements move bit for
// bit (loads, shuffles and stores only), with the float32 kernels' rules for counts, zeros and phases.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <cstring>

#include "basic/resample_kernels.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace rs_typed
{
// An element of Size bytes, moved as raw bytes.
template <int Size> struct Elem
{
    unsigned char b[Size];
};

template <int Size> inline void zeroAt(void* p)
{
    std::memset(p, 0, Size);
}

template <int Size> inline void moveAt(void* dst, const void* src)
{
    std::memcpy(dst, src, Size);
}

template <int Size> inline unsigned char* at(void* p, int64_t i)
{
    return static_cast<unsigned char*>(p) + i * Size;
}

template <int Size> inline const unsigned char* at(const void* p, int64_t i)
{
    return static_cast<const unsigned char*>(p) + i * Size;
}

// Clears n elements: singly up to a 16-byte boundary when the address allows reaching one, then 64 bytes
// per step (aligned stores once aligned), then singly.
template <int Size> inline void clearElements(void* y, int64_t n)
{
    const bool canAlign = Size < 16 && (addressOf(y) % Size) == 0;
    for (; n > 0 && canAlign && (addressOf(y) & 15) != 0; --n)
    {
        zeroAt<Size>(y);
        y = at<Size>(y, 1);
    }
    constexpr int64_t perStep = 64 / Size;
    const V4i z = V4i::zero();
    const bool aligned = (addressOf(y) & 15) == 0;
    for (; n >= perStep; n -= perStep, y = at<Size>(y, perStep))
    {
        unsigned char* q = static_cast<unsigned char*>(y);
        for (int k = 0; k < 64; k += 16)
        {
            if (aligned)
                z.store(q + k);
            else
                z.storeu(q + k);
        }
    }
    for (; n > 0; --n, y = at<Size>(y, 1))
        zeroAt<Size>(y);
}

// General up-sampling as the float32 kernel: clear clearCount outputs, then place input i at
// phase + i * stride.
template <int Size>
inline void upsampleCleared(const void* x, int64_t n, void* y, int64_t clearCount, int64_t strideBytes,
                            int64_t phase)
{
    clearElements<Size>(y, clearCount);
    unsigned char* out = at<Size>(y, phase);
    for (int64_t i = 0; i < n; ++i, out += strideBytes)
        moveAt<Size>(out, at<Size>(x, i));
}

// General up-sampling that clears each group of factor outputs before placing its sample; factor 3 forms two
// groups (six outputs) at a time.
template <int Size>
inline void upsampleGroups(const void* x, int64_t n, void* y, int64_t strideBytes, int64_t phaseBytes)
{
    static_assert(Size % 8 == 0, "six outputs must fill whole vectors");
    unsigned char* out = static_cast<unsigned char*>(y);
    int64_t i = 0;
    if (strideBytes == 3 * Size)
    {
        for (; n - i >= 2; i += 2, out += 2 * strideBytes)
        {
            alignas(16) unsigned char six[6 * Size] = {};
            moveAt<Size>(six + phaseBytes, at<Size>(x, i));
            moveAt<Size>(six + strideBytes + phaseBytes, at<Size>(x, i + 1));
            for (int k = 0; k < 6 * Size; k += 16)
                V4i::load(six + k).storeu(out + k);
        }
    }
    for (; i < n; ++i, out += strideBytes)
    {
        clearElements<Size>(out, strideBytes / Size);
        moveAt<Size>(out + phaseBytes, at<Size>(x, i));
    }
}

// Factor 2: every input followed (phase 0) or preceded (phase 1) by a zero, by unpacking with a zero vector.
template <int Size> inline V4i unpackLo(V4i a, V4i b)
{
    if constexpr (Size == 2)
        return interleaveLo16(a, b);
    else if constexpr (Size == 8)
        return interleaveLo64(a, b);
    else
        return a;
}

template <int Size> inline V4i unpackHi(V4i a, V4i b)
{
    if constexpr (Size == 2)
        return interleaveHi16(a, b);
    else if constexpr (Size == 8)
        return interleaveHi64(a, b);
    else
        return b;
}

template <int Size> inline void upsample2(const void* x, int64_t n, void* y, int32_t phase)
{
    constexpr int64_t perVector = 16 / Size;
    const V4i z = V4i::zero();
    const unsigned char* in = static_cast<const unsigned char*>(x);
    unsigned char* out = static_cast<unsigned char*>(y);
    for (; n >= perVector; n -= perVector, in += 16, out += 32)
    {
        const V4i a = V4i::loadu(in);
        const V4i lo = phase == 0 ? unpackLo<Size>(a, z) : unpackLo<Size>(z, a);
        const V4i hi = phase == 0 ? unpackHi<Size>(a, z) : unpackHi<Size>(z, a);
        lo.storeu(out);
        hi.storeu(out + 16);
    }
    for (; n > 0; --n, in += Size, out += 2 * Size)
    {
        moveAt<Size>(out + phase * Size, in);
        zeroAt<Size>(out + (1 - phase) * Size);
    }
}

// General down-sampling: outputs singly up to a 16-byte boundary of the destination (when reachable), then 16
// outputs per step gathered at stride factor, then singly.
template <int Size> inline void downsampleGather(const void* x, void* y, int64_t count, int64_t f, int64_t p)
{
    const unsigned char* in = at<Size>(x, p);
    unsigned char* out = static_cast<unsigned char*>(y);
    const int64_t step = f * Size;
    const bool canAlign = Size < 16 && (addressOf(out) % Size) == 0;
    for (; count > 0 && canAlign && (addressOf(out) & 15) != 0; --count, out += Size, in += step)
        moveAt<Size>(out, in);
    for (; count >= 16; count -= 16)
        for (int k = 0; k < 16; ++k, out += Size, in += step)
            moveAt<Size>(out, in);
    for (; count > 0; --count, out += Size, in += step)
        moveAt<Size>(out, in);
}

// Factor 2: the even elements of pairs of vectors from the phase on, while whole vectors remain in the
// source.
template <int Size> inline V4i evens(V4i a, V4i b)
{
    if constexpr (Size == 2)
    {
        // Sign-extended 16-bit values fit the saturating pack exactly.
        a = shiftRightArithmetic<16>(shiftLeft<16>(a));
        b = shiftRightArithmetic<16>(shiftLeft<16>(b));
        return packSaturate16(a, b);
    }
    else
        return interleaveLo64(a, b);
}

template <int Size> inline void downsample2(const void* x, int64_t n, void* y, int64_t p, int64_t count)
{
    const unsigned char* in = at<Size>(x, p);
    unsigned char* out = static_cast<unsigned char*>(y);
    int64_t inputsLeft = n - p;
    if constexpr (Size < 16)
    {
        constexpr int64_t perVector = 16 / Size;
        for (; count >= perVector && inputsLeft >= 2 * perVector;
             count -= perVector, inputsLeft -= 2 * perVector, in += 32, out += 16)
        {
            evens<Size>(V4i::loadu(in), V4i::loadu(in + 16)).storeu(out);
        }
    }
    for (; count > 0; --count, out += Size, in += 2 * Size)
        moveAt<Size>(out, in);
}

// Writes the output length and the next phase of a block of n inputs; returns the count to gather.
inline int64_t downsampleCount(int32_t n, int32_t factor, int32_t* outLen, int32_t* phase)
{
    const DownsamplePlan plan = downsamplePlan(n, factor, *phase);
    *outLen = static_cast<int32_t>(plan.count);
    *phase = static_cast<int32_t>(plan.nextPhase);
    return plan.count;
}
} // namespace rs_typed
} // namespace vpk::VP_CLASS_NS
