// Multiply by a value, classes 0 and 1, and the element loop that classes 0 to 4 share.
#include "basic/mul_scalar_kernels.h"
#include "basic/mem_pieces.h"
#include "basic/stream_policy.h"
#include "simd/vec.h"

// float32: at most 10 elements one at a time; else passes of 8 (two four-lane products) with unaligned
// stores when the destination is not 4-byte aligned, else aligned (streaming when both arrays are aligned
// and the passes are many) after up to 3 leading elements; the last count mod 8 one at a time. Every
// product takes the source element first, so of a NaN element and a NaN value every path keeps the
// element's payload.
extern "C" void vpk_vec_mul_scalar_body_f32_sse2(const float* src, float value, float* dst, int32_t count)
{
    using namespace vpk::VP_CLASS_NS;
    uint32_t n = static_cast<uint32_t>(count);
    const V4f g = V4f::broadcast(value);
    // Singles through the vector unit too: a scalar product's operand order is the compiler's choice.
    const auto one = [&g](const float* s, float* d) { mulLane0(V4f::loadLane0(s), g).storeLane0(d); };
    if (n > 10)
    {
        if (!isAligned(dst, 4))
            for (; n >= 8; n -= 8, src += 8, dst += 8)
            {
                const V4f x = V4f::loadu(src), y = V4f::loadu(src + 4);
                mulInOrder(x, g).storeu(dst), mulInOrder(y, g).storeu(dst + 4);
            }
        else
        {
            for (; !isAligned(dst, 16); --n)
                one(src++, dst++);
            const uint32_t passes = n / 8;
            if (!isAligned(src, 16))
                for (; n >= 8; n -= 8, src += 8, dst += 8)
                {
                    const V4f x = V4f::loadu(src), y = V4f::loadu(src + 4);
                    mulInOrder(x, g).store(dst), mulInOrder(y, g).store(dst + 4);
                }
            else if (vpk::stream::mulScalarStreams(true, passes))
            {
                // Far larger than any cache: keep the result from evicting the data the caller works on.
                for (; n >= 8; n -= 8, src += 8, dst += 8)
                {
                    const V4f x = V4f::load(src), y = V4f::load(src + 4);
                    mulInOrder(x, g).stream(dst), mulInOrder(y, g).stream(dst + 4);
                }
                _mm_sfence();
            }
            else
                for (; n >= 8; n -= 8, src += 8, dst += 8)
                {
                    const V4f x = V4f::load(src), y = V4f::load(src + 4);
                    mulInOrder(x, g).store(dst), mulInOrder(y, g).store(dst + 4);
                }
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        one(src + i, dst + i);
}

// float64: fewer than 5 elements one at a time; else passes of 4 (two two-lane products), stored lane by
// lane when the destination is not 8-byte aligned, else with aligned stores after at most one leading
// element; the last count mod 4 one at a time. One product per element with the source element first (a NaN
// source keeps its payload beside a NaN value) on every path, so every path gives the same bits.
extern "C" void vpk_vec_mul_scalar_body_f64_sse2(const double* src, double value, double* dst, int32_t count)
{
    using namespace vpk::VP_CLASS_NS;
    uint32_t n = static_cast<uint32_t>(count);
    const V2d g = V2d::broadcast(value);
    // Singles through the vector unit too: a scalar product's operand order is the compiler's choice.
    const auto one = [&g](const double* s, double* d) { mulLane0(V2d::loadLane0(s), g).storeLane0(d); };
    if (n >= 5)
    {
        if (!isAligned(dst, 8))
            for (; n >= 4; n -= 4, src += 4, dst += 4)
                for (int j = 0; j < 4; j += 2)
                {
                    const V2d y = V2d::loadu(src + j) * g;
                    y.storeLane0(dst + j);
                    swapLanes(y).storeLane0(dst + j + 1);
                }
        else
        {
            if (!isAligned(dst, 16))
            {
                one(src++, dst++);
                --n;
            }
            const bool alignedSrc = isAligned(src, 16);
            for (; n >= 4; n -= 4, src += 4, dst += 4)
                for (int j = 0; j < 4; j += 2)
                    ((alignedSrc ? V2d::load(src + j) : V2d::loadu(src + j)) * g).store(dst + j);
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        one(src + i, dst + i);
}

extern "C" VpStatus VP_CLASS_NAME(vpk_vec_mul_scalar_f32)(const float* src, float value, float* dst,
                                                          int32_t count)
{
    return vpk::VP_CLASS_NS::mulScalar<VP_CLASS_NAME(vp_copy_f32), VP_CLASS_NAME(vp_zero_f32),
                                       vpk_vec_mul_scalar_body_f32_sse2>(src, value, dst, count);
}
