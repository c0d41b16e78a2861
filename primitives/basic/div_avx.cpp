// Element-wise division, class 5: every element is refined on its own, whatever its neighbours; a zero
// divisor is replaced by 1.0 for the estimate and its lane then receives the zero-divisor result (the
// numerator tested by its bits, so a denormal numerator gives an infinity).
#include "basic/div_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
using namespace div;

// Quotients of 8 lanes; returns whether a divisor compared equal to zero.
bool block8(const float* d, const float* n, float* q)
{
    const V8f dv = V8f::loadu(d), nv = V8f::loadu(n), one = V8f::broadcast(1.0f);
    const V8f isZero = cmpEq(dv, V8f::zero());
    const V8f r = refined(nv, select(isZero, one, dv), one);
    if (moveMask(isZero) == 0)
    {
        r.storeu(q);
        return false;
    }
    const V8f sign = bitAnd(nv, V8f::splatBits(0x80000000u));
    const V8f inf = bitOr(sign, V8f::splatBits(0x7F800000u));
    const V8f magnitude = bitAndNot(sign, nv);
    // The bit test on a zero numerator: only +0 and -0 count, whatever denormals-are-zero says.
    const V8f bitsZero = asFloats(cmpEq(asInts(magnitude), V8i::zero()));
    const V8f nanLanes = bitOr(bitsZero, cmpUnordered(nv, nv));
    const V8f zeroRule = select(nanLanes, V8f::splatBits(kPatternNan), inf);
    select(isZero, zeroRule, r).storeu(q);
    return true;
}

// k (under 8) elements through one block whose other lanes hold 1.0.
bool partial(const float* d, const float* n, float* q, uint32_t k)
{
    alignas(64) float buf[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(buf, d, 4 * k);
    std::memcpy(buf + 8, n, 4 * k);
    const bool z = block8(buf, buf + 8, buf);
    std::memcpy(q, buf, 4 * k);
    return z;
}

int bodyAvx(const float* d, const float* n, float* q, int32_t count)
{
    uint32_t left = static_cast<uint32_t>(count);
    bool flag = false;
    const auto a = reinterpret_cast<uintptr_t>(q);
    if ((a & 3) == 0 && (a & 31) != 0)
    {
        const uint32_t h = 8 - static_cast<uint32_t>((a & 31) / 4);
        const uint32_t k = h < left ? h : left;
        flag |= partial(d, n, q, k);
        d += k, n += k, q += k, left -= k;
    }
    for (; left >= 8; left -= 8, d += 8, n += 8, q += 8)
        flag |= block8(d, n, q);
    if (left != 0)
        flag |= partial(d, n, q, left);
    clearUpper();
    return flag ? 1 : 0;
}
} // namespace
} // namespace vpk::VP_CLASS_NS

namespace vpk::VP_CLASS_NS::div
{
constexpr auto kBody = bodyAvx;
} // namespace vpk::VP_CLASS_NS::div
#include "basic/div_class.inc"
