// The vector layer's shared helpers, below every register type: bit patterns and addresses, lane-filled
// raw registers, 8-byte moves, elements at any address and scalar sums and products in a fixed operand order.
// Part of simd/vec.h; kernels include that.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include "simd/bit_patterns.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

namespace vpk::VP_CLASS_NS
{
// ---- Bit patterns and addresses -----------------------------------------------------------------------
using bits::bitsOf;
using bits::bitsOfD;
using bits::doubleOf;
using bits::floatOf;

inline uintptr_t addressOf(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
// bytes is a power of two.
inline bool isAligned(const void* p, uintptr_t bytes)
{
    return (addressOf(p) & (bytes - 1)) == 0;
}

// Vectors with every lane set to one bit pattern (constants given by their bits, so no decimal rounding can
// change them).
inline __m128 splatBitsF(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(bits)));
}
inline __m128i splatBitsI(uint32_t bits)
{
    return _mm_set1_epi32(static_cast<int32_t>(bits));
}
inline __m128d splatBitsD(uint64_t bits)
{
    return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(bits)));
}

// 8-byte moves that require no alignment (float pairs, and doubles that may sit at 4-byte addresses).
inline __m128 load2f(const void* p)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
inline void store2f(void* p, __m128 v)
{
    _mm_storel_epi64(static_cast<__m128i*>(p), _mm_castps_si128(v));
}
inline __m128d load1d(const void* p)
{
    return _mm_castsi128_pd(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
inline void store1d(void* p, __m128d v)
{
    _mm_storel_epi64(static_cast<__m128i*>(p), _mm_castpd_si128(v));
}

// Lanes of a where mask is set, else lanes of b, on raw registers.
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
inline __m128i select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// ---- Elements at any address ---------------------------------------------------------------------------
// A plain dereference requires the element type's alignment; arrays the caller may place at any byte
// address are read and written element by element through these (the same instructions once optimised).
template <typename T> inline T loadAny(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> inline void storeAny(T* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// ---- Operand order kept ----------------------------------------------------------------------------
// The compiler treats addition and multiplication as commutative and may swap their operands, while the
// processor returns the first operand's NaN when both are NaN. Where the NaN payload is part of the result
// (the complex products), these forms keep a as the first operand.
inline float addInOrder(float a, float b)
{
#if defined(__AVX__)
    float r;
    asm("vaddss %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    return r;
#else
    asm("addss %1, %0" : "+x"(a) : "x"(b));
    return a;
#endif
}
inline float mulInOrder(float a, float b)
{
#if defined(__AVX__)
    float r;
    asm("vmulss %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    return r;
#else
    asm("mulss %1, %0" : "+x"(a) : "x"(b));
    return a;
#endif
}
} // namespace vpk::VP_CLASS_NS
