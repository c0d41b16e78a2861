// Complex float32 products, multiply-accumulate and subtraction. Every product and sum is one rounded
// single-precision operation (no fused multiply-add) with its operands in the order the formulas below
// write them (the *InOrder forms), so NaN results carry the same payload in every class and on every path.
#pragma once

#include "core/class_name.h"
#include "core/dispatch_tables.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace cplx
{
namespace
{
struct C
{
    float re, im;
};

inline C load(const VpComplexF32* p)
{
    return {p->re, p->im};
}
inline void store(VpComplexF32* p, C c)
{
    p->re = c.re, p->im = c.im;
}

// ar br - ai bi, ai br + ar bi.
inline C mul(C a, C b)
{
    return {mulInOrder(a.re, b.re) - mulInOrder(a.im, b.im),
            addInOrder(mulInOrder(a.im, b.re), mulInOrder(a.re, b.im))};
}
// Accumulator first: (ar br + dr) - ai bi, (ai br + di) + ar bi.
inline C macA(C a, C b, C d)
{
    return {addInOrder(mulInOrder(a.re, b.re), d.re) - mulInOrder(a.im, b.im),
            addInOrder(addInOrder(mulInOrder(a.im, b.re), d.im), mulInOrder(a.re, b.im))};
}
// Product first: (ar br - ai bi) + dr, (ai br + ar bi) + di.
inline C macB(C a, C b, C d)
{
    const C p = mul(a, b);
    return {addInOrder(p.re, d.re), addInOrder(p.im, d.im)};
}

// ---- Two complex elements per 4-lane vector (classes 0 to 4, baseline instructions) ------------------
inline V4f dupRe(V4f v)
{
    return permute<0, 0, 2, 2>(v);
}
inline V4f dupIm(V4f v)
{
    return permute<1, 1, 3, 3>(v);
}
inline V4f swapParts(V4f v)
{
    return permute<1, 0, 3, 2>(v);
}
inline V4f realLanes()
{
    return asFloats(V4i::splatBits64(0xFFFFFFFFu));
}

// p1 = (ar br, ai br), p2 = (ai bi, ar bi) for both elements.
inline void products(V4f a, V4f b, V4f& p1, V4f& p2)
{
    p1 = mulInOrder(a, dupRe(b));
    p2 = mulInOrder(swapParts(a), dupIm(b));
}
// Subtract in the real lanes, add in the imaginary lanes.
inline V4f subAdd(V4f x, V4f y)
{
    return select(realLanes(), x - y, addInOrder(x, y));
}

inline V4f mul2(V4f a, V4f b)
{
    V4f p1, p2;
    products(a, b, p1, p2);
    return subAdd(p1, p2);
}
inline V4f macA2(V4f a, V4f b, V4f d)
{
    V4f p1, p2;
    products(a, b, p1, p2);
    return subAdd(addInOrder(p1, d), p2);
}
inline V4f macB2(V4f a, V4f b, V4f d)
{
    return addInOrder(mul2(a, b), d);
}

inline V4f load2(const VpComplexF32* p, bool aligned)
{
    const auto* f = reinterpret_cast<const float*>(p);
    return aligned ? V4f::load(f) : V4f::loadu(f);
}

enum class Kind
{
    Mul,       // dst = a b
    MulAcc,    // dst += a b
    MulStream, // dst = a b, streaming stores for very long aligned runs (classes 0-1 only)
};

// The loop of classes 0 to 4 (a, b, dst, count >= 1); see the rules of the multiply-accumulate above:
// elements done singly and aligned blocks accumulate first, other blocks take the product first.
template <Kind K> void loop2(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    const auto single = [](const VpComplexF32* x, const VpComplexF32* y, VpComplexF32* d)
    { store(d, K == Kind::MulAcc ? macA(load(x), load(y), load(d)) : mul(load(x), load(y))); };
    if (n < 5)
    {
        for (uint32_t i = 0; i < n; ++i)
            single(a + i, b + i, dst + i);
        return;
    }
    const auto da = reinterpret_cast<uintptr_t>(dst);
    if ((da & 7) != 0)
    {
        const bool aa = isAligned(a, 16), ba = isAligned(b, 16);
        for (; n >= 4; n -= 4, a += 4, b += 4, dst += 4)
        {
            auto* d = reinterpret_cast<float*>(dst);
            const V4f x0 = load2(a, aa), x1 = load2(a + 2, aa), y0 = load2(b, ba), y1 = load2(b + 2, ba);
            if constexpr (K == Kind::MulAcc)
                macB2(x0, y0, V4f::loadu(d)).storeu(d), macB2(x1, y1, V4f::loadu(d + 4)).storeu(d + 4);
            else
                mul2(x0, y0).storeu(d), mul2(x1, y1).storeu(d + 4);
        }
    }
    else
    {
        if ((da & 15) == 8)
            single(a, b, dst), ++a, ++b, ++dst, --n;
        const bool aa = isAligned(a, 16), ba = isAligned(b, 16);
        const bool stream = K == Kind::MulStream && aa && ba && n / 4 > 10922;
        for (; n >= 4; n -= 4, a += 4, b += 4, dst += 4)
        {
            auto* d = reinterpret_cast<float*>(dst);
            const V4f x0 = load2(a, aa), x1 = load2(a + 2, aa), y0 = load2(b, ba), y1 = load2(b + 2, ba);
            if constexpr (K == Kind::MulAcc)
            {
                if (aa && ba)
                    macA2(x0, y0, V4f::load(d)).store(d), macA2(x1, y1, V4f::load(d + 4)).store(d + 4);
                else
                    macB2(x0, y0, V4f::load(d)).store(d), macB2(x1, y1, V4f::load(d + 4)).store(d + 4);
            }
            else if (stream)
                mul2(x0, y0).stream(d), mul2(x1, y1).stream(d + 4);
            else
                mul2(x0, y0).store(d), mul2(x1, y1).store(d + 4);
        }
        if (stream)
            _mm_sfence();
    }
    for (uint32_t i = 0; i < n; ++i)
        single(a + i, b + i, dst + i);
}

// Complex float64 multiply-accumulate, accumulator first, one element (re, im) per 128-bit operation:
// blocks of two elements with each pointer loaded aligned or unaligned by its own address, an odd last
// element singly.
inline V2d loadC64(const double* p, bool aligned)
{
    return aligned ? V2d::load(p) : V2d::loadu(p);
}
inline V2d macA1(V2d a, V2d b, V2d d)
{
    const V2d t = addInOrder(mulInOrder(a, interleaveLo(b, b)), d); // ar br + dr, ai br + di
    const V2d p = mulInOrder(swapLanes(a), interleaveHi(b, b));     // ai bi, ar bi
    const V2d realLane = asDoubles(V4i::lane0Only64(-1));
    return select(realLane, t - p, addInOrder(t, p));
}
inline void mulAccC64(const double* a, const double* b, double* dst, int32_t count)
{
    uint32_t n = static_cast<uint32_t>(count);
    const bool aa = isAligned(a, 16), ba = isAligned(b, 16), da = isAligned(dst, 16);
    const auto one = [&](uint32_t i)
    {
        const V2d r = macA1(loadC64(a + 2 * i, aa), loadC64(b + 2 * i, ba), loadC64(dst + 2 * i, da));
        da ? r.store(dst + 2 * i) : r.storeu(dst + 2 * i);
    };
    for (; n >= 2; n -= 2, a += 4, b += 4, dst += 4)
        one(0), one(1);
    if (n == 1)
        one(0);
}

template <Kind K>
VpStatus checked3(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst, int32_t len)
{
    if (a == nullptr || b == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    loop2<K>(a, b, dst, len);
    return VP_OK;
}

inline VpStatus checkedInplace(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len)
{
    if (src == nullptr || srcDst == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;
    loop2<Kind::Mul>(src, srcDst, srcDst, len);
    return VP_OK;
}

// The complex subtract is the float32 subtract over 2 len floats; 2 len is a 32-bit count, so a len of
// 2^30 or more is refused by the float32 operation.
template <VpStatus (*SubF32)(const float*, float*, int32_t)>
VpStatus subInplace(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len)
{
    if (len <= 0)
        return VP_ERR_SIZE;
    const auto floats = static_cast<int32_t>(static_cast<uint32_t>(len) * 2u);
    return SubF32(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(srcDst), floats);
}
} // namespace
} // namespace cplx
} // namespace vpk::VP_CLASS_NS
