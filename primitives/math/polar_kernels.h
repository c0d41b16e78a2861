// Magnitude and phase to complex float32. The phase is reduced by the nearest multiple k of pi (pi in
// five parts, so the first products stay exact while k is small); sine and cosine come from one odd
// polynomial, the cosine through the centre m = |trunc(q)| + 1/2 carrying the sign of the phase, and an
// odd k negates both.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// The vector width is a parameter: every lane runs the same steps, four lanes in every class and eight in
// class 5's loop.
template <typename V> inline V polarSine(V r)
{
    const V z = r * r;
    V p = V::splatBits(0x36307fa3u) * z + V::splatBits(0xb94fd5b1u);
    p = p * z + V::splatBits(0x3c08880au);
    p = p * z + V::splatBits(0xbe2aaaaau);
    return p * (z * r) + r;
}

// x - c P1 - c P2 - c P3 - c P4 - c P5, left to right.
template <typename V> inline V polarReduce(V x, V c)
{
    V r = x - c * V::splatBits(0x40490000u);
    r = r - c * V::splatBits(0x3a7da000u);
    r = r - c * V::splatBits(0x34222000u);
    r = r - c * V::splatBits(0x2cb40000u);
    return r - c * V::splatBits(0x284234c4u);
}

template <typename V> inline void polarGroup(V mag, V x, V& re, V& im)
{
    const V sign = V::splatBits(0x80000000u), abs = V::splatBits(0x7fffffffu);
    const V q = x * V::splatBits(0x3ea2f983u);
    const V t = toFloats(truncateToInts(q));
    const auto k = roundToInts(q); // current rounding mode; out of range gives -2^31
    const V kf = toFloats(k);
    const V flip = asFloats(shiftLeft<31>(k));
    const V m = bitOr(bitAnd(t, abs) + V::splatBits(0x3f000000u), bitAnd(x, sign));
    const V rs = polarReduce(x, kf);
    const V rc = bitAnd(polarReduce(x, m), abs);
    const V c = bitXor(polarSine(rc), flip);
    const V s = bitXor(polarSine(rs), flip);
    re = c * mag;
    im = s * mag;
}

// Groups of four (class 5 first runs groups of eight, stored as two of four), then the last 1 to 3 elements
// as a group padded with magnitude 1 and phase 0; store(i, re, im, count) writes the results of elements
// i.. (after all inputs of the group were read, so the outputs may replace the inputs). The control register
// is put back as found, less the denormal and underflow flags, so nothing raised inside (NaN or out-of-range
// conversions) survives.
template <typename Store> inline void polarLoop(const float* mag, const float* ph, int32_t n, Store store)
{
    const unsigned entry = _mm_getcsr();
    int32_t i = 0;
#if defined(__AVX__)
    for (; n - i >= 8; i += 8)
    {
        V8f re, im;
        polarGroup(V8f::loadu(mag + i), V8f::loadu(ph + i), re, im);
        store(i, lowHalf(re), lowHalf(im), 4);
        store(i + 4, highHalf(re), highHalf(im), 4);
    }
#endif
    for (; n - i >= 4; i += 4)
    {
        V4f re, im;
        polarGroup(V4f::loadu(mag + i), V4f::loadu(ph + i), re, im);
        store(i, re, im, 4);
    }
    const int32_t rest = n - i;
    if (rest > 0)
    {
        alignas(16) float m4[4] = {1.0f, 1.0f, 1.0f, 1.0f}, p4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int32_t j = 0; j < rest; ++j)
        {
            m4[j] = mag[i + j];
            p4[j] = ph[i + j];
        }
        V4f re, im;
        polarGroup(V4f::load(m4), V4f::load(p4), re, im);
        store(i, re, im, rest);
    }
    _mm_setcsr(entry & 0xffedu);
}

// dst holds 2n floats (re, im interleaved).
inline void polarKernel(const float* mag, const float* ph, float* dst, int32_t n)
{
    polarLoop(mag, ph, n,
              [dst](int32_t i, V4f re, V4f im, int32_t count)
              {
                  if (count == 4)
                  {
                      interleaveLo(re, im).storeu(dst + 2 * i);
                      interleaveHi(re, im).storeu(dst + 2 * i + 4);
                      return;
                  }
                  alignas(16) float out[8];
                  interleaveLo(re, im).store(out);
                  interleaveHi(re, im).store(out + 4);
                  for (int32_t j = 0; j < 2 * count; ++j)
                      dst[2 * i + j] = out[j];
              });
}

// Real and imaginary parts to two arrays, which may be the magnitude and phase arrays themselves.
inline void polarSplitKernel(const float* mag, const float* ph, float* re, float* im, int32_t n)
{
    polarLoop(mag, ph, n,
              [re, im](int32_t i, V4f r, V4f m, int32_t count)
              {
                  if (count == 4)
                  {
                      r.storeu(re + i);
                      m.storeu(im + i);
                      return;
                  }
                  alignas(16) float out[8];
                  r.store(out);
                  m.store(out + 4);
                  for (int32_t j = 0; j < count; ++j)
                  {
                      re[i + j] = out[j];
                      im[i + j] = out[4 + j];
                  }
              });
}
} // namespace
} // namespace vpk::VP_CLASS_NS
