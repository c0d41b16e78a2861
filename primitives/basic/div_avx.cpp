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
    const __m256 isZero = _mm256_cmp_ps(dv.v, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const V8f r = refined(nv, V8f{_mm256_blendv_ps(dv.v, one.v, isZero)}, one);
    if (_mm256_movemask_ps(isZero) == 0)
    {
        r.storeu(q);
        return false;
    }
    const __m256 sign =
        _mm256_and_ps(nv.v, _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0x80000000u))));
    const __m256 inf = _mm256_or_ps(sign, _mm256_castsi256_ps(_mm256_set1_epi32(0x7F800000)));
    const __m256 magnitude = _mm256_andnot_ps(sign, nv.v);
    // The bit test on a zero numerator: only +0 and -0 count, whatever denormals-are-zero says.
    const __m256i magBits = _mm256_castps_si256(magnitude);
    const __m128i z0 = _mm_cmpeq_epi32(_mm256_castsi256_si128(magBits), _mm_setzero_si128());
    const __m128i z1 = _mm_cmpeq_epi32(_mm256_extractf128_si256(magBits, 1), _mm_setzero_si128());
    const __m256 bitsZero = _mm256_castsi256_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(z0), z1, 1));
    const __m256 nanLanes = _mm256_or_ps(bitsZero, _mm256_cmp_ps(nv.v, nv.v, _CMP_UNORD_Q));
    const __m256 zeroRule = _mm256_blendv_ps(
        inf, _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(kPatternNan))), nanLanes);
    _mm256_storeu_ps(q, _mm256_blendv_ps(r.v, zeroRule, isZero));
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
