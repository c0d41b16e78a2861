// Multiply by a value, classes 0 and 1, and the element loop that classes 0 to 4 share.
#include "basic/mul_scalar_kernels.h"
#include "basic/mem_pieces.h"
#include "basic/stream_policy.h"
#include "simd/vec.h"

extern "C" void vpk_vec_mul_scalar_body_f32_sse2(const float* src, float value, float* dst, int32_t count)
{
    using namespace vpk::VP_CLASS_NS;
    uint32_t n = static_cast<uint32_t>(count);
    if (n <= 10)
    {
        for (uint32_t i = 0; i < n; ++i)
            storeAny(dst + i, loadAny(src + i) * value);
        return;
    }
    const V4f g = V4f::broadcast(value);
    const auto a = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    if ((a(dst) & 3) != 0)
    {
        for (; n >= 8; n -= 8, src += 8, dst += 8)
        {
            const V4f x = V4f::loadu(src), y = V4f::loadu(src + 4);
            (x * g).storeu(dst), (y * g).storeu(dst + 4);
        }
    }
    else
    {
        for (; (a(dst) & 15) != 0; --n)
            storeAny(dst++, loadAny(src++) * value);
        const uint32_t passes = n / 8;
        if ((a(src) & 15) != 0)
            for (; n >= 8; n -= 8, src += 8, dst += 8)
            {
                const V4f x = V4f::loadu(src), y = V4f::loadu(src + 4);
                (x * g).store(dst), (y * g).store(dst + 4);
            }
        else if (vpk::stream::mulScalarStreams(true, passes))
        {
            // Far larger than any cache: keep the result from evicting the data the caller works on.
            for (; n >= 8; n -= 8, src += 8, dst += 8)
            {
                const V4f x = V4f::load(src), y = V4f::load(src + 4);
                (x * g).stream(dst), (y * g).stream(dst + 4);
            }
            _mm_sfence();
        }
        else
            for (; n >= 8; n -= 8, src += 8, dst += 8)
            {
                const V4f x = V4f::load(src), y = V4f::load(src + 4);
                (x * g).store(dst), (y * g).store(dst + 4);
            }
    }
    for (uint32_t i = 0; i < n; ++i)
        storeAny(dst + i, loadAny(src + i) * value);
}

extern "C" VpStatus VP_CLASS_NAME(vpk_vec_mul_scalar_f32)(const float* src, float value, float* dst,
                                                          int32_t count)
{
    return vpk::VP_CLASS_NS::mulScalar<VP_CLASS_NAME(vp_copy_f32), VP_CLASS_NAME(vp_zero_f32),
                                       vpk_vec_mul_scalar_body_f32_sse2>(src, value, dst, count);
}
