// Complex products, multiply-accumulate and subtract, class 5: four complex elements per 256-bit
// operation. The products fall back to single elements in ascending order whenever the destination
// overlaps a source; the multiply-accumulate takes the product first everywhere.
#include "basic/complex_kernels.h"
#include "basic/stream_policy.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
using namespace cplx;

inline V8f load4(const VpComplexF32* p)
{
    return V8f::loadu(reinterpret_cast<const float*>(p));
}
inline void store4(VpComplexF32* p, V8f v)
{
    v.storeu(reinterpret_cast<float*>(p));
}

inline V8f mul4(V8f a, V8f b)
{
    const V8f p1 = mulInOrder(a, duplicateEven(b));
    const V8f p2 = mulInOrder(permute<1, 0, 3, 2>(a), duplicateOdd(b));
    return subtractEvenAddOdd(p1, p2);
}

// The first k complex elements (1 to 3) of a 256-bit register.
inline V8i firstElements(uint32_t k)
{
    const int32_t m = -1;
    return V8i::fromLanes(m, m, k > 1 ? m : 0, k > 1 ? m : 0, k > 2 ? m : 0, k > 2 ? m : 0, 0, 0);
}

bool overlaps(const void* dst, const void* src, uint32_t len)
{
    const auto d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
    const uint64_t dist = d > s ? d - s : s - d;
    return dist < 8ull * len;
}

void productLoop(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst, uint32_t n, bool anyOverlap)
{
    const auto da = reinterpret_cast<uintptr_t>(dst);
    const uint32_t h = (da & 31) == 0 ? 0 : static_cast<uint32_t>((32 - (da & 31)) / 8);
    if (!anyOverlap && (da & 7) == 0 && n >= h + 8)
    {
        for (uint32_t i = 0; i < h; ++i)
            store(dst + i, mul(load(a + i), load(b + i)));
        a += h, b += h, dst += h, n -= h;
        for (; n >= 8; n -= 8, a += 8, b += 8, dst += 8)
        {
            const V8f r0 = mul4(load4(a), load4(b)), r1 = mul4(load4(a + 4), load4(b + 4));
            r0.store(reinterpret_cast<float*>(dst)), r1.store(reinterpret_cast<float*>(dst + 4));
        }
        clearUpper();
    }
    for (uint32_t i = 0; i < n; ++i)
        store(dst + i, mul(load(a + i), load(b + i)));
}

void macOps(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* d, uint32_t blocksOf4)
{
    for (uint32_t k = 0; k < blocksOf4; ++k, a += 4, b += 4, d += 4)
        store4(d, addInOrder(mul4(load4(a), load4(b)), load4(d)));
}

void macMasked(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* d, uint32_t k)
{
    const V8i m = firstElements(k);
    const auto* fa = reinterpret_cast<const float*>(a);
    const auto* fb = reinterpret_cast<const float*>(b);
    auto* fd = reinterpret_cast<float*>(d);
    const V8f x = V8f::maskLoad(fa, m), y = V8f::maskLoad(fb, m), z = V8f::maskLoad(fd, m);
    addInOrder(mul4(x, y), z).maskStore(fd, m);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    void vpk_vec_mul_acc_c32_loop_avx(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst,
                                      int32_t count, int32_t prefetchA, int32_t prefetchB,
                                      int32_t prefetchDst)
    {
        using namespace vpk::VP_CLASS_NS;
        uint32_t n = static_cast<uint32_t>(count);
        const auto slot = (reinterpret_cast<uintptr_t>(dst) / 8) % 8;
        if (slot != 0)
        {
            // Bring the destination to a cache-line boundary.
            const uint32_t h = static_cast<uint32_t>(8 - slot) < n ? static_cast<uint32_t>(8 - slot) : n;
            if (h >= 4)
                macOps(a, b, dst, 1);
            if (h % 4 != 0)
                macMasked(a + (h & 4), b + (h & 4), dst + (h & 4), h % 4);
            a += h, b += h, dst += h, n -= h;
        }
        if (prefetchA != 0 || prefetchDst != 0)
        {
            for (; n >= 8; n -= 8, a += 8, b += 8, dst += 8)
            {
                _mm_prefetch(reinterpret_cast<const char*>(a) + prefetchA, _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(b) + prefetchB, _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(dst) + prefetchDst, _MM_HINT_T0);
                macOps(a, b, dst, 2);
            }
        }
        else
        {
            for (; n >= 16; n -= 16, a += 16, b += 16, dst += 16)
                macOps(a, b, dst, 4);
            if (n >= 8)
                macOps(a, b, dst, 2), a += 8, b += 8, dst += 8, n -= 8;
        }
        if (n >= 4)
            macOps(a, b, dst, 1), a += 4, b += 4, dst += 4, n -= 4;
        if (n != 0)
            macMasked(a, b, dst, n);
        clearUpper();
    }

    void vpk_vec_mul_acc_c32_avx(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst,
                                 int32_t count)
    {
        const int32_t distance = vpk::stream::mulAccAvxPrefetchDistance(count);
        vpk_vec_mul_acc_c32_loop_avx(a, b, dst, count, distance, distance, distance);
    }

    VpStatus vp_mul_acc_c32_avx(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst, int32_t len)
    {
        if (a == nullptr || b == nullptr || dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        vpk_vec_mul_acc_c32_avx(a, b, dst, len);
        return VP_OK;
    }

    VpStatus vp_mul_c32_avx(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst, int32_t len)
    {
        using namespace vpk::VP_CLASS_NS;
        if (a == nullptr || b == nullptr || dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        const auto n = static_cast<uint32_t>(len);
        productLoop(a, b, dst, n, overlaps(dst, a, n) || overlaps(dst, b, n));
        return VP_OK;
    }

    VpStatus vp_mul_inplace_c32_avx(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len)
    {
        using namespace vpk::VP_CLASS_NS;
        if (src == nullptr || srcDst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        const auto n = static_cast<uint32_t>(len);
        productLoop(src, srcDst, srcDst, n, overlaps(srcDst, src, n));
        return VP_OK;
    }

    VpStatus vp_sub_inplace_c32_avx(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len)
    {
        return vpk::VP_CLASS_NS::cplx::subInplace<vp_sub_inplace_f32_avx>(src, srcDst, len);
    }
}
