// Natural logarithm of int32 and int16 elements times a power-of-two scale s, rounded to integers: the
// float32 logarithm's decomposition and series on the converted element, then y = p (z s) + e (s ln 2),
// clamped to the float32 values nearest +-2^31 inside the int32 range (so the conversion never gives the
// integer-indefinite value), rounded by the MXCSR mode and saturated to int16 where the destination is.
// Zero and negative elements (and only they) have e < -62: they take the destination's most negative value.
// Like the float32 kernel, a short path with one division per element and a blocked two-pass path over
// groups of eight that shares one division between elements i and i + 4.
#pragma once

#include "math/ln_kernels.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace lns
{
// s = 2^-sf for -127 <= sf <= 126, by the bit pattern (modulo 2^32 outside that range).
inline float scaleOf(int32_t sf)
{
    return floatOf(0x3F800000u - static_cast<uint32_t>(sf) * 0x00800000u);
}

// Four elements as int32 lanes.
inline V4i load4(const int32_t* p)
{
    return V4i::loadu(p);
}
inline V4i load4(const int16_t* p)
{
    return widenLow16(V4i::loadLow64(p));
}
inline void store4(int32_t* p, V4i v)
{
    v.storeu(p);
}
inline void store4(int16_t* p, V4i v)
{
    packSaturate16(v, v).storeLow64(p);
}
// A partial group of one to three elements, the other lanes 1 (whose logarithm is 0; never stored).
template <typename T> inline V4i loadPartial(const T* p, int64_t count)
{
    alignas(16) int32_t x[4] = {1, 1, 1, 1};
    for (int64_t j = 0; j < count; ++j)
        x[j] = loadAny(p + j);
    return V4i::loadu(x);
}
template <typename T> inline void storePartial(T* p, V4i v, int64_t count)
{
    alignas(16) int32_t r[4];
    v.storeu(r);
    for (int64_t j = 0; j < count; ++j)
        if constexpr (sizeof(T) == 2)
            storeAny(p + j, static_cast<T>(r[j] < -32768 ? -32768 : r[j] > 32767 ? 32767 : r[j]));
        else
            storeAny(p + j, r[j]);
}

// The scale and its product with ln 2, as the kernels keep them at the head of the scratch.
struct Scale
{
    V4f s, sLn2;
};
inline Scale prepareScale(float s, void* scratch)
{
    float* head = static_cast<float*>(scratch);
    const V4f sv = V4f::broadcast(s);
    sv.store(head);
    (sv * V4f::splatBits(0x3F317218u)).store(head + 4);
    return {V4f::load(head), V4f::load(head + 4)};
}

// Records the code of the first element (lanes below count, in order) that is zero or negative.
inline void noteCode(V4i x, int64_t count, int64_t& code)
{
    if (code != 0)
        return;
    const int le = moveMask(asFloats(cmpLt(x, V4i::broadcast(1))));
    if (le == 0)
        return;
    alignas(16) int32_t v[4];
    x.storeu(v);
    for (int64_t j = 0; j < count; ++j)
        if ((le >> j) & 1)
        {
            code = v[j] == 0 ? kLnZero : kLnNeg;
            return;
        }
}

// The integer results from the quotient z and exponent e of four elements.
inline V4i finish(V4f z, V4i e, const Scale& sc)
{
    V4f y = lnPoly(z) * (z * sc.s) + toFloats(e) * sc.sLn2;
    y = min(max(y, V4f::splatBits(0xCEFFFFFFu)), V4f::splatBits(0x4EFFFFFFu));
    const V4i r = roundToInts(y);
    return select(cmpLt(e, V4i::broadcast(-62)), V4i::splatBits(0x80000000u), r);
}

inline V4i shortGroup(V4i x, const Scale& sc)
{
    V4f m;
    V4i e;
    lnDecompose(asInts(toFloats(x)), m, e);
    const V4f one = V4f::splatBits(0x3F800000u);
    return finish((m - one) / (m + one), e, sc);
}

// Short path on [i, end): groups of four, the last one to three elements as a partial group.
template <typename S, typename D>
inline void shortPath(const S* s, D* d, int64_t i, int64_t end, const Scale& sc, int64_t& code)
{
    for (; end - i >= 4; i += 4)
    {
        const V4i x = load4(s + i);
        noteCode(x, 4, code);
        store4(d + i, shortGroup(x, sc));
    }
    if (i < end)
    {
        const V4i x = loadPartial(s + i, end - i);
        noteCode(x, end - i, code);
        storePartial(d + i, shortGroup(x, sc), end - i);
    }
}

// Where the blocked path keeps z and e between its passes. Group g, half 0 or 4; i is the element index.
enum class Keep
{
    ZInDestination, // int32 destination: z over the destination, e in the scratch
    EInDestination, // int16 destination: e (as int16) over the destination, z in the scratch
    BothInScratch,  // in place: e, then z, in the scratch
};

template <Keep K, typename D> struct Intermediates
{
    D* dst;
    int32_t* es;
    float* zs;

    Intermediates(D* d, void* scratch, int64_t groups) : dst(d)
    {
        es = reinterpret_cast<int32_t*>(static_cast<char*>(scratch) + 32);
        zs = reinterpret_cast<float*>(es) + (K == Keep::BothInScratch ? 8 * groups : 0);
    }
    void put(int64_t g, int half, int64_t i, V4f z, V4i e) const
    {
        if constexpr (K == Keep::ZInDestination)
            z.storeu(reinterpret_cast<float*>(dst + i));
        else
            z.storeu(zs + 8 * g + half);
        if constexpr (K == Keep::EInDestination)
            store4(dst + i, e);
        else
            e.storeu(es + 8 * g + half);
    }
    void get(int64_t g, int half, int64_t i, V4f& z, V4i& e) const
    {
        if constexpr (K == Keep::ZInDestination)
            z = V4f::loadu(reinterpret_cast<const float*>(dst + i));
        else
            z = V4f::loadu(zs + 8 * g + half);
        if constexpr (K == Keep::EInDestination)
            e = load4(dst + i);
        else
            e = V4i::loadu(es + 8 * g + half);
    }
};

// head < 0: the whole call takes the short path.
template <Keep K, typename S, typename D>
inline int64_t kernel(const S* s, D* d, int64_t n, float scale, void* scratch, int64_t head)
{
    int64_t code = 0;
    if (n <= 0)
        return 0;
    const Scale sc = prepareScale(scale, scratch);
    if (head < 0)
    {
        shortPath(s, d, 0, n, sc, code);
        return code;
    }
    const int64_t groups = (n - head) / 8, end = head + groups * 8;
    shortPath(s, d, 0, head, sc, code);
    const Intermediates<K, D> keep(d, scratch, groups);
    for (int64_t g = 0; g < groups; ++g)
    {
        const int64_t i = head + 8 * g;
        V4f zA, zB;
        V4i eA, eB;
        lnPairQuotients(toFloats(load4(s + i)), toFloats(load4(s + i + 4)), zA, zB, eA, eB);
        keep.put(g, 0, i, zA, eA);
        keep.put(g, 4, i + 4, zB, eB);
    }
    for (int64_t g = 0; g < groups; ++g)
        for (int half = 0; half < 8; half += 4)
        {
            const int64_t i = head + 8 * g + half;
            V4f z;
            V4i e;
            keep.get(g, half, i, z, e);
            noteCode(load4(s + i), 4, code);
            store4(d + i, finish(z, e, sc));
        }
    shortPath(s, d, end, n, sc, code);
    return code;
}

// Head of the blocked path for an array at address a with elements of the given size, or -1.
inline int64_t headOf(uintptr_t a, int64_t n, uintptr_t elementBytes)
{
    if (n < 32 || a % elementBytes != 0)
        return -1;
    return static_cast<int64_t>(((16 - a % 16) % 16) / elementBytes);
}
inline int64_t headWhenCongruent(const void* s, const void* d, int64_t n, uintptr_t elementBytes)
{
    return addressOf(s) % 16 == addressOf(d) % 16 ? headOf(addressOf(d), n, elementBytes) : -1;
}

inline int64_t s32(const int32_t* s, int32_t* d, int64_t n, const float* scale, void* scratch)
{
    return kernel<Keep::ZInDestination>(s, d, n, *scale, scratch, headWhenCongruent(s, d, n, 4));
}
inline int64_t s32InPlace(int32_t* p, int64_t n, const float* scale, void* scratch)
{
    return kernel<Keep::BothInScratch>(p, p, n, *scale, scratch, headOf(addressOf(p), n, 4));
}
inline int64_t s32ToS16(const int32_t* s, int16_t* d, int64_t n, int32_t sf, void* scratch)
{
    return kernel<Keep::EInDestination>(s, d, n, scaleOf(sf), scratch, headOf(addressOf(s), n, 4));
}
inline int64_t s16(const int16_t* s, int16_t* d, int64_t n, int32_t sf, void* scratch)
{
    return kernel<Keep::EInDestination>(s, d, n, scaleOf(sf), scratch, headWhenCongruent(s, d, n, 2));
}
inline int64_t s16InPlace(int16_t* p, int64_t n, int32_t sf, void* scratch)
{
    return kernel<Keep::BothInScratch>(p, p, n, scaleOf(sf), scratch, headOf(addressOf(p), n, 2));
}
} // namespace lns
} // namespace
} // namespace vpk::VP_CLASS_NS
