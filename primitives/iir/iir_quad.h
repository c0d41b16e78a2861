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
    V4f v;

    static constexpr int kSplatLanes = 4;
    static Quad load(const float* p) { return {V4f::load(p)}; }
    static Quad loadu(const float* p) { return {V4f::loadu(p)}; }
    static Quad splat(float x) { return {V4f::broadcast(x)}; }
    // One vector of the state's numerator splats (already broadcast, 16-byte aligned).
    static Quad splatVector(const float* p) { return {V4f::load(p)}; }
    static Quad zero() { return {V4f::zero()}; }
    // (+0, +0, +0, x): the last numerator value of a group weighs only in the group's fourth output.
    static Quad lane3Only(float x)
    {
        const V4f mask = lanesOf(0.0f, 0.0f, 0.0f, floatOf(0xFFFFFFFFu));
        return {bitAnd(mask, V4f::broadcast(x))};
    }
    void store(float* p) const { v.store(p); }
    void storeu(float* p) const { v.storeu(p); }
    template <int L> Quad broadcastLane() const { return {shuffle<L, L, L, L>(v, v)}; }
};

inline Quad<float> operator+(Quad<float> a, Quad<float> b)
{
    return {a.v + b.v};
}
inline Quad<float> operator*(Quad<float> a, Quad<float> b)
{
    return {a.v * b.v};
}

template <> struct Quad<double>
{
    V2d lo, hi;

    static constexpr int kSplatLanes = 2;
    static Quad load(const double* p) { return {V2d::load(p), V2d::load(p + 2)}; }
    static Quad loadu(const double* p) { return {V2d::loadu(p), V2d::loadu(p + 2)}; }
    static Quad splat(double x) { return {V2d::broadcast(x), V2d::broadcast(x)}; }
    static Quad splatVector(const double* p)
    {
        const V2d s = V2d::load(p);
        return {s, s};
    }
    static Quad zero() { return {V2d::zero(), V2d::zero()}; }
    static Quad lane3Only(double x) { return {V2d::zero(), lanesOf(0.0, x)}; }
    void store(double* p) const
    {
        lo.store(p);
        hi.store(p + 2);
    }
    void storeu(double* p) const
    {
        lo.storeu(p);
        hi.storeu(p + 2);
    }
    template <int L> Quad broadcastLane() const
    {
        const V2d h = L < 2 ? lo : hi;
        const V2d b = (L & 1) ? interleaveHi(h, h) : interleaveLo(h, h);
        return {b, b};
    }
};

inline Quad<double> operator+(Quad<double> a, Quad<double> b)
{
    return {a.lo + b.lo, a.hi + b.hi};
}
inline Quad<double> operator*(Quad<double> a, Quad<double> b)
{
    return {a.lo * b.lo, a.hi * b.hi};
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
