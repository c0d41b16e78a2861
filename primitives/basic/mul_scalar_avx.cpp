// Multiply by a value, class 5: 8-lane blocks of 16 on a 32-byte aligned destination, no streaming.
#include "basic/mul_scalar_kernels.h"
#include "basic/mem_pieces.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Every product takes the source element first (of two NaNs the element's payload is kept), as in the
// loop of classes 0 to 4.
void mulScalarBodyAvx(const float* src, float value, float* dst, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    const V4f g4 = V4f::broadcast(value);
    const auto one = [&g4](const float* s, float* d) { mulLane0(V4f::loadLane0(s), g4).storeLane0(d); };
    const auto a = reinterpret_cast<uintptr_t>(dst);
    const uint32_t h = (a & 31) == 0 ? 0 : static_cast<uint32_t>((32 - (a & 31)) / 4);
    if ((a & 3) == 0 && n >= h + 16)
    {
        for (uint32_t i = 0; i < h; ++i)
            one(src + i, dst + i);
        src += h, dst += h, n -= h;
        const V8f g = V8f::broadcast(value);
        for (; n >= 16; n -= 16, src += 16, dst += 16)
        {
            const V8f x = V8f::loadu(src), y = V8f::loadu(src + 8);
            mulInOrder(x, g).store(dst), mulInOrder(y, g).store(dst + 8);
        }
        clearUpper();
    }
    for (uint32_t i = 0; i < n; ++i)
        one(src + i, dst + i);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C" VpStatus vpk_vec_mul_scalar_f32_avx(const float* src, float value, float* dst, int32_t count)
{
    return vpk::VP_CLASS_NS::mulScalar<vp_copy_f32_avx, vp_zero_f32_avx, vpk::VP_CLASS_NS::mulScalarBodyAvx>(
        src, value, dst, count);
}

// The float64 loop of class 5 (the IIR family's multiply by a value): one element at a time when the
// destination is not 8-byte aligned; else singly up to a 32-byte boundary, then, when 16 remain, passes of 16
// (four four-lane products), the rest singly. Every product takes the source element first (of two NaNs the
// element's payload is kept), as in the loop of classes 0 to 4.
extern "C" void vpk_vec_mul_scalar_body_f64_avx(const double* src, double value, double* dst, int32_t count)
{
    using namespace vpk::VP_CLASS_NS;
    uint32_t n = static_cast<uint32_t>(count);
    const V2d g2 = V2d::broadcast(value);
    const auto one = [&g2](const double* s, double* d) { mulLane0(V2d::loadLane0(s), g2).storeLane0(d); };
    const uint32_t lead = static_cast<uint32_t>((32 - addressOf(dst) % 32) % 32 / 8);
    if (isAligned(dst, 8) && n >= lead + 16)
    {
        for (uint32_t i = 0; i < lead; ++i)
            one(src + i, dst + i);
        src += lead, dst += lead, n -= lead;
        const V4d g = V4d::broadcast(value);
        for (; n >= 16; n -= 16, src += 16, dst += 16)
            for (int j = 0; j < 16; j += 4)
                mulInOrder(V4d::loadu(src + j), g).storeu(dst + j);
        clearUpper();
    }
    for (uint32_t i = 0; i < n; ++i)
        one(src + i, dst + i);
}
