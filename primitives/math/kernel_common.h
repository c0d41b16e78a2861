// Helpers shared by the elementary-function kernels: per-class names, bit-pattern constants and the
// control-register accessors. Compiled once per processor class, inside that class's namespace.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#include "core/class_name.h"
#include "simd/vec.h"


// Processor class group of this translation unit, from the instruction set it is compiled for.
#if defined(__AVX__)
#define VPM_GROUP 5
#elif defined(__SSE4_1__)
#define VPM_GROUP 4
#elif defined(__SSSE3__)
#define VPM_GROUP 2
#else
#define VPM_GROUP 0
#endif

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// Constants are given by their bit patterns so that no decimal rounding can change them.
inline __m128 cf(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(bits)));
}
inline __m128i ci(uint32_t bits)
{
    return _mm_set1_epi32(static_cast<int32_t>(bits));
}
inline __m128d cd(uint64_t bits)
{
    return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(bits)));
}

inline uint32_t fbits(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}
inline float bitsf(uint32_t b)
{
    float x;
    std::memcpy(&x, &b, 4);
    return x;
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

inline bool aligned16(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}
inline uintptr_t addrMod(const void* p, uintptr_t m)
{
    return reinterpret_cast<uintptr_t>(p) % m;
}

// Lanes of a where mask is set, else lanes of b.
inline __m128 sel(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
inline __m128i seli(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
} // namespace
} // namespace vpk::VP_CLASS_NS
