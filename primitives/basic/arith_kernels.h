// Element-wise add, subtract and multiply of float32 arrays in place (dst[i] = dst[i] op src[i]): one
// IEEE operation per element, so every class gives the same bits; the loops differ only in width.
#pragma once

#include "core/class_name.h"
#include "core/dispatch_tables.h"
#include "basic/mem_pieces.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace arith
{
namespace
{
struct Add
{
    template <typename T> static T apply(T d, T s) { return d + s; }
};
struct Sub
{
    template <typename T> static T apply(T d, T s) { return d - s; }
};
struct Mul
{
    template <typename T> static T apply(T d, T s) { return d * s; }
};

// Classes 0 to 4: blocks of 8 (two 4-lane operations) after aligning the destination to 16 bytes, each
// block prefetching the source a cache line ahead; short arrays element by element.
template <typename Op> void loop4(const float* src, float* dst, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    if (n < 11)
    {
        for (uint32_t i = 0; i < n; ++i)
            storeAny(dst + i, Op::apply(loadAny(dst + i), loadAny(src + i)));
        return;
    }
    const auto a = reinterpret_cast<uintptr_t>(dst);
    if ((a & 3) != 0)
    {
        for (; n >= 8; n -= 8, src += 8, dst += 8)
        {
            _mm_prefetch(reinterpret_cast<const char*>(src + 16), _MM_HINT_T0);
            const V4f s0 = V4f::loadu(src), s1 = V4f::loadu(src + 4);
            Op::apply(V4f::loadu(dst), s0).storeu(dst), Op::apply(V4f::loadu(dst + 4), s1).storeu(dst + 4);
        }
    }
    else
    {
        for (uint32_t k = (a & 15) == 0 ? 0 : (16 - (a & 15)) / 4; k != 0; --k, --n, ++src, ++dst)
            storeAny(dst, Op::apply(loadAny(dst), loadAny(src)));
        const bool srcAligned = (reinterpret_cast<uintptr_t>(src) & 15) == 0;
        for (; n >= 8; n -= 8, src += 8, dst += 8)
        {
            _mm_prefetch(reinterpret_cast<const char*>(src + 16), _MM_HINT_T0);
            const V4f s0 = srcAligned ? V4f::load(src) : V4f::loadu(src);
            const V4f s1 = srcAligned ? V4f::load(src + 4) : V4f::loadu(src + 4);
            Op::apply(V4f::load(dst), s0).store(dst), Op::apply(V4f::load(dst + 4), s1).store(dst + 4);
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        storeAny(dst + i, Op::apply(loadAny(dst + i), loadAny(src + i)));
}

#if defined(__AVX__)
// Class 5: blocks of 16 (two 8-lane operations) on a 32-byte aligned destination.
template <typename Op> void loop8(const float* src, float* dst, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    const auto a = reinterpret_cast<uintptr_t>(dst);
    const uint32_t h = (a & 31) == 0 ? 0 : static_cast<uint32_t>((32 - (a & 31)) / 4);
    if ((a & 3) == 0 && n >= h + 16)
    {
        for (uint32_t i = 0; i < h; ++i)
            storeAny(dst + i, Op::apply(loadAny(dst + i), loadAny(src + i)));
        src += h, dst += h, n -= h;
        for (; n >= 16; n -= 16, src += 16, dst += 16)
        {
            const V8f s0 = V8f::loadu(src), s1 = V8f::loadu(src + 8);
            Op::apply(V8f::load(dst), s0).store(dst), Op::apply(V8f::load(dst + 8), s1).store(dst + 8);
        }
        clearUpper();
    }
    for (uint32_t i = 0; i < n; ++i)
        storeAny(dst + i, Op::apply(loadAny(dst + i), loadAny(src + i)));
}
#endif

// The loop of a width: 4 lanes, or 8 where the class has them.
template <int Lanes> struct Loop
{
    template <typename Op> static void run(const float* src, float* dst, int32_t count)
    {
        loop4<Op>(src, dst, count);
    }
};
#if defined(__AVX__)
template <> struct Loop<8>
{
    template <typename Op> static void run(const float* src, float* dst, int32_t count)
    {
        loop8<Op>(src, dst, count);
    }
};
#endif

template <void (*Loop)(const float*, float*, int32_t)>
VpStatus checked(const float* src, float* srcDst, int32_t len)
{
    if (src == nullptr || srcDst == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    Loop(src, srcDst, len);
    return VP_OK;
}
} // namespace
} // namespace arith
} // namespace vpk::VP_CLASS_NS
