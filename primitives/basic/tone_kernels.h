// Tone generator: y[n] = A cos(phase + 2 pi f n). Only the start values come from the runtime cosine; the
// rest comes from second-order recurrences. Hint 1 restarts every 1024 samples from 16 float64 seeds and
// runs the bulk as y[n] = 2cos(8w) y[n-8] - y[n-16] in float32 (so the chains stay short); other hints run
// one float64 recurrence over the whole block.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <math.h>

#include "basic/stats_internal.h"
#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
inline constexpr double kToneTwoPi = 6.283185307179586;
inline constexpr double kToneInvTwoPi = 0.15915494309189535;
inline constexpr int32_t kToneBlock = 1024;
inline constexpr int32_t kToneSeeds = 16;

// y[n] = b * y[n-8] - y[n-16] for the count samples from p on, reading the 16 values before p.
inline void toneRecurrence(float* p, int32_t n, float b)
{
    const V4f vb = V4f::broadcast(b);
    auto quad = [&](float* q, bool aligned)
    {
        const V4f y8 = aligned ? V4f::load(q - 8) : V4f::loadu(q - 8);
        const V4f y16 = aligned ? V4f::load(q - 16) : V4f::loadu(q - 16);
        return vb * y8 - y16;
    };
    auto single = [&](float* q) { storeAny(q, b * loadAny(q - 8) - loadAny(q - 16)); };
    if ((addressOf(p) & 3) != 0)
    {
        for (; n >= 8; n -= 8, p += 8)
        {
            const V4f lo = quad(p, false);
            const V4f hi = quad(p + 4, false);
            lo.storeu(p);
            hi.storeu(p + 4);
        }
    }
    else
    {
        const int32_t h = static_cast<int32_t>(((16 - (addressOf(p) & 15)) & 15) / 4);
        if (h != 0 && n > h)
        {
            if (h >= 2)
            {
                single(p);
                single(p + 1);
                p += 2;
                n -= 2;
            }
            if (h & 1)
            {
                single(p);
                p += 1;
                n -= 1;
            }
        }
        if (n >= 8)
        {
            // The destination is 16-byte aligned here; the last 16 values ride in registers.
            V4f old0 = V4f::load(p - 16), old1 = V4f::load(p - 12);
            V4f new0 = V4f::load(p - 8), new1 = V4f::load(p - 4);
            for (; n >= 8; n -= 8, p += 8)
            {
                const V4f y0 = vb * new0 - old0;
                const V4f y1 = vb * new1 - old1;
                y0.stream(p);
                y1.stream(p + 4);
                old0 = new0;
                old1 = new1;
                new0 = y0;
                new1 = y1;
            }
            _mm_sfence();
        }
    }
    if (n >= 4)
    {
        quad(p, false).storeu(p);
        p += 4;
        n -= 4;
    }
    if (n >= 2)
    {
        single(p);
        single(p + 1);
        p += 2;
        n -= 2;
    }
    if (n == 1)
        single(p);
}

struct ToneParams
{
    double phi, omega, amp, c;
};

// Samples k to k + m - 1 (m at most 16) from the float64 seeds of the block that starts at sample k.
inline void toneSeeds(float* y, int32_t k, int32_t m, const ToneParams& t)
{
    double dm2 = ::cos(static_cast<double>(k) * t.omega + t.phi) * t.amp;
    storeAny(y, static_cast<float>(dm2));
    if (m < 2)
        return;
    double dm1 = ::cos(static_cast<double>(k + 1) * t.omega + t.phi) * t.amp;
    storeAny(y + 1, static_cast<float>(dm1));
    for (int32_t i = 2; i < m; ++i)
    {
        const double d = t.c * dm1 - dm2;
        storeAny(y + i, static_cast<float>(d));
        dm2 = dm1;
        dm1 = d;
    }
}

// 2 cos(8w) from c = 2 cos(w): three doublings of the angle.
inline float toneStep8(double c)
{
    const double cc = c * c;
    const double u = cc * (cc - 4.0) + 2.0;
    return static_cast<float>(u * u - 2.0);
}

inline void toneBlocks(float* y, int32_t len, const ToneParams& t,
                       void (*kernel)(float*, int32_t, const float*))
{
    int32_t k = 0;
    for (; len - k >= kToneBlock; k += kToneBlock)
    {
        toneSeeds(y + k, k, kToneSeeds, t);
        const float b = toneStep8(t.c);
        kernel(y + k + kToneSeeds, kToneBlock - kToneSeeds, &b);
    }
    const int32_t r = len - k;
    if (r == 0)
        return;
    toneSeeds(y + k, k, r < kToneSeeds ? r : kToneSeeds, t);
    if (r > kToneSeeds)
    {
        const float b = toneStep8(t.c);
        kernel(y + k + kToneSeeds, r - kToneSeeds, &b);
    }
}

inline void toneFloat64(float* y, int32_t len, const ToneParams& t)
{
    const double d0 = ::cos(t.phi) * t.amp;
    storeAny(y, static_cast<float>(d0));
    if (len == 1)
        return;
    const double d1 = ::cos(t.phi + t.omega) * t.amp;
    storeAny(y + 1, static_cast<float>(d1));
    if (len == 2)
        return;
    const double d2 = d1 * t.c - d0;
    storeAny(y + 2, static_cast<float>(d2));
    if (len == 3)
        return;
    const double d3 = t.c * d2 - d1;
    storeAny(y + 3, static_cast<float>(d3));
    const double c2 = t.c * t.c - 2.0;
    // Two interleaved recurrences at twice the angle: d[n] from d[n-2] and d[n-4].
    double e4 = d0, o4 = d1, e2 = d2, o2 = d3;
    const int32_t even = len & ~1;
    int32_t n = 4;
    for (; n < even; n += 2)
    {
        const double e = e2 * c2 - e4;
        const double o = c2 * o2 - o4;
        storeAny(y + n, static_cast<float>(e));
        storeAny(y + n + 1, static_cast<float>(o));
        e4 = e2;
        e2 = e;
        o4 = o2;
        o2 = o;
    }
    if (len & 1)
        storeAny(y + n, static_cast<float>(e2 * c2 - e4));
}

inline VpStatus tone(float* dst, int32_t len, float magnitude, float relFreq, float* phase, int32_t hint,
                     void (*kernel)(float*, int32_t, const float*))
{
    if (phase == nullptr)
        return VP_ERR_NULL_PTR;
    if (magnitude <= 0.0f)
        return VP_ERR_TONE_MAGNITUDE;
    if (relFreq < 0.0f || relFreq >= 0.5f)
        return VP_ERR_TONE_FREQ;
    const float phase32 = *phase;
    if (phase32 < 0.0f || static_cast<double>(phase32) >= kToneTwoPi)
        return VP_ERR_TONE_PHASE;
    if (dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (len <= 0)
        return VP_ERR_SIZE;

    ToneParams t;
    t.phi = static_cast<double>(phase32);
    t.omega = static_cast<double>(relFreq) * kToneTwoPi;
    t.amp = static_cast<double>(magnitude);
    const double cw = ::cos(t.omega);
    t.c = cw + cw;

    const double end = static_cast<double>(len) * t.omega + t.phi;
    const float p = static_cast<float>(end - ::floor(end * kToneInvTwoPi) * kToneTwoPi);
    // t2 can round up to the float32 nearest 2 pi, which lies above 2 pi: wrap it to 0. A NaN stays.
    if (p != p || (p >= 0.0f && static_cast<double>(p) < kToneTwoPi))
        *phase = p;
    else
        *phase = 0.0f;

    if (hint == 1)
        toneBlocks(dst, len, t, kernel);
    else
        toneFloat64(dst, len, t);
    return VP_OK;
}
} // namespace vpk::VP_CLASS_NS
