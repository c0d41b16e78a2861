// Four lanes of the filter's element type: one group of four outputs of the block kernels. Float32 uses
// one 4-lane register, float64 a pair of 2-lane registers; lane m always belongs to output m of the group,
// so the same kernel text gives the same per-lane arithmetic for both element types.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
template <typename T> struct Quad;

template <> struct Quad<float>
{
    __m128 v;

    static constexpr int kSplatLanes = 4;
    static Quad load(const float* p) { return {_mm_load_ps(p)}; }
    static Quad loadu(const float* p) { return {_mm_loadu_ps(p)}; }
    static Quad splat(float x) { return {_mm_set1_ps(x)}; }
    // One vector of the state's numerator splats (already broadcast, 16-byte aligned).
    static Quad splatVector(const float* p) { return {_mm_load_ps(p)}; }
    static Quad zero() { return {_mm_setzero_ps()}; }
    // (+0, +0, +0, x): the last numerator value of a group weighs only in the group's fourth output.
    static Quad lane3Only(float x)
    {
        const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
        return {_mm_and_ps(mask, _mm_set1_ps(x))};
    }
    void store(float* p) const { _mm_store_ps(p, v); }
    void storeu(float* p) const { _mm_storeu_ps(p, v); }
    template <int L> Quad broadcastLane() const { return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(L, L, L, L))}; }
};

inline Quad<float> operator+(Quad<float> a, Quad<float> b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline Quad<float> operator*(Quad<float> a, Quad<float> b)
{
    return {_mm_mul_ps(a.v, b.v)};
}

template <> struct Quad<double>
{
    __m128d lo, hi;

    static constexpr int kSplatLanes = 2;
    static Quad load(const double* p) { return {_mm_load_pd(p), _mm_load_pd(p + 2)}; }
    static Quad loadu(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static Quad splat(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
    static Quad splatVector(const double* p)
    {
        const __m128d s = _mm_load_pd(p);
        return {s, s};
    }
    static Quad zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
    static Quad lane3Only(double x) { return {_mm_setzero_pd(), _mm_set_pd(x, 0.0)}; }
    void store(double* p) const
    {
        _mm_store_pd(p, lo);
        _mm_store_pd(p + 2, hi);
    }
    void storeu(double* p) const
    {
        _mm_storeu_pd(p, lo);
        _mm_storeu_pd(p + 2, hi);
    }
    template <int L> Quad broadcastLane() const
    {
        const __m128d h = L < 2 ? lo : hi;
        const __m128d b = (L & 1) ? _mm_unpackhi_pd(h, h) : _mm_unpacklo_pd(h, h);
        return {b, b};
    }
};

inline Quad<double> operator+(Quad<double> a, Quad<double> b)
{
    return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)};
}
inline Quad<double> operator*(Quad<double> a, Quad<double> b)
{
    return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)};
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
