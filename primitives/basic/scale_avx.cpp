// Multiplication and division by a value, class 5: 8-lane blocks of 16 on a 32-byte aligned array.
#include "basic/scale_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
void mulScalarInplaceAvx(float value, float* data, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    const auto a = reinterpret_cast<uintptr_t>(data);
    const uint32_t h = (a & 31) == 0 ? 0 : static_cast<uint32_t>((32 - (a & 31)) / 4);
    if ((a & 3) == 0 && n >= h + 16)
    {
        for (uint32_t i = 0; i < h; ++i)
            storeAny(data + i, loadAny(data + i) * value);
        data += h, n -= h;
        const V8f g = V8f::broadcast(value);
        for (; n >= 16; n -= 16, data += 16)
            (V8f::load(data) * g).store(data), (V8f::load(data + 8) * g).store(data + 8);
        clearUpper();
    }
    for (uint32_t i = 0; i < n; ++i)
        storeAny(data + i, loadAny(data + i) * value);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C" VpStatus vp_mul_scalar_inplace_f32_avx(float value, float* data, int32_t len)
{
    return vpk::VP_CLASS_NS::mulScalarInplace<vp_zero_f32_avx, vpk::VP_CLASS_NS::mulScalarInplaceAvx>(
        value, data, len);
}

#include "basic/div_scalar_class.inc"
