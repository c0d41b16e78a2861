// Reversal into a separate array: the source is read downwards from its end, the destination written
// upwards. The same code in every class (class 5 clears the upper register halves afterwards).
#pragma once

#include "core/class_name.h"
#include "core/dispatch_tables.h"
#include "basic/mem_pieces.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Swapping the halves of an 8-byte word reverses two floats in one integer move, so their bits
// stay untouched.
inline uint64_t swapPair(uint64_t v)
{
    return (v >> 32) | (v << 32);
}

// `end` walks down while `dst` walks up, and `n` counts the floats left for the next, narrower
// loop. With count 21 and a 16-byte aligned dst, the vectors take 16, the pair loop 4 and the tail
// 1.
inline void reverseF32(const float* src, float* dst, uint32_t count)
{
    const float* end = src + count;
    uint64_t n = count;
    if (n >= 16 && (addressOf(dst) & 15) == 0)
    {
        const bool endAligned = (addressOf(end) & 15) == 0;
        for (; n >= 16; n -= 16, dst += 16)
        {
            end -= 16;
            for (int k = 0; k < 4; ++k)
            {
                // k = 0 takes the top four floats, end[12..15], and k = 3 takes end[0..3].
                const float* p = end + 12 - 4 * k;
                const V4f v = endAligned ? V4f::load(p) : V4f::loadu(p);
                reverse(v).store(dst + 4 * k);
            }
        }
    }
    else if ((addressOf(dst) & 7) == 4)
    {
        // Moving one float brings a destination at 4 mod 8 to an 8-byte boundary for the word
        // stores.
        storeAny(dst++, loadAny(--end));
        --n;
    }
    auto* d = reinterpret_cast<Byte*>(dst);
    const auto* e = reinterpret_cast<const Byte*>(end);
    for (; n >= 8; n -= 8, d += 32, e -= 32)
    {
        const uint64_t a = load8(e - 8), b = load8(e - 16), c = load8(e - 24), f = load8(e - 32);
        store8(d, swapPair(a)), store8(d + 8, swapPair(b)), store8(d + 16, swapPair(c)),
            store8(d + 24, swapPair(f));
    }
    for (; n >= 2; n -= 2, d += 8, e -= 8)
        store8(d, swapPair(load8(e - 8)));
    // One float remains, src[0], just below `e`.
    if (n != 0)
        std::memcpy(d, e - 4, 4);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    void VP_CLASS_NAME(vpk_vec_reverse_f32)(const float* src, float* dst, uint32_t count)
    {
        vpk::VP_CLASS_NS::reverseF32(src, dst, count);
        vpk::VP_CLASS_NS::clearUpper();
    }

    VpStatus VP_CLASS_NAME(vp_reverse_f32)(const float* src, float* dst, int32_t len)
    {
        if (src == nullptr || dst == nullptr)
            return VP_ERR_NULL_PTR;
        // Keeps a negative length from becoming a huge unsigned count in the cast below.
        if (len <= 0)
            return VP_ERR_SIZE;
        VP_CLASS_NAME(vpk_vec_reverse_f32)(src, dst, static_cast<uint32_t>(len));
        return VP_OK;
    }
}
