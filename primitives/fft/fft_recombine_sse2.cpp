// Real-spectrum recombination of processor classes 0-1: the half-length complex spectrum Z of the samples
// read as pairs becomes the real spectrum (forward), and back (inverse). Four front bins and their four
// mirrors per step; lanes hold bins k+2, k+1, k+4, k+3 so that plain shuffles of adjacent loads feed them.
#include "fft/fft_kernels.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
struct Bins
{
    V4f re, im;
};

// Front bins k+1 .. k+4 (at p = data + 2(k+1)) in lane order k+2, k+1, k+4, k+3.
inline Bins loadFront(const float* p)
{
    const V4f a = V4f::loadu(p), b = V4f::loadu(p + 4);
    return {shuffle<2, 0, 2, 0>(a, b), shuffle<3, 1, 3, 1>(a, b)};
}
inline void storeFront(float* p, Bins x)
{
    const V4f lo = interleaveLo(x.re, x.im), hi = interleaveHi(x.re, x.im);
    shuffle<2, 3, 0, 1>(lo, lo).storeu(p);
    shuffle<2, 3, 0, 1>(hi, hi).storeu(p + 4);
}
// Mirrored bins h-k-1 .. h-k-4 in the matching lane order h-k-2, h-k-1, h-k-4, h-k-3; p = data + 2(h-k-4).
inline Bins loadMirror(const float* p)
{
    const V4f a = V4f::loadu(p + 4), b = V4f::loadu(p);
    return {evenLanes(a, b), oddLanes(a, b)};
}
inline void storeMirror(float* p, Bins x)
{
    interleaveLo(x.re, x.im).storeu(p + 4);
    interleaveHi(x.re, x.im).storeu(p);
}

// Twiddles (t0, t1) of one group: the one-level table directly, the two-level one as coarse × fine.
struct TwiddleSource
{
    const float* table;
    bool twoLevel;

    void get(int32_t g, V4f& t0, V4f& t1) const
    {
        if (!twoLevel)
        {
            t0 = V4f::load(table + 8 * g);
            t1 = V4f::load(table + 8 * g + 4);
            return;
        }
        const float* fine = table + 8 * (g & 255);
        const float* coarse = table + 2048 + 2 * (g >> 8);
        const V4f c0 = V4f::broadcast(coarse[0]), c1 = V4f::broadcast(coarse[1]);
        const V4f f0 = V4f::load(fine), f1 = V4f::load(fine + 4);
        t0 = c0 * f0 - c1 * f1;
        t1 = c0 * f1 + c1 * f0;
    }
};

void forwardPost(float* data, int32_t n, const float* table)
{
    const TwiddleSource tw{table, n >= 262144};
    const V4f half = V4f::broadcast(0.5f);
    for (int32_t g = 0; g < n / 8; ++g)
    {
        const int32_t k = 4 * g;
        float* front = data + 2 * (k + 1);
        float* mirror = data + 2 * (n - k - 4);
        const Bins f = loadFront(front), m = loadMirror(mirror);
        V4f t0, t1;
        tw.get(g, t0, t1);
        Bins xf, xm;
        if (!tw.twoLevel)
        {
            const V4f a = f.re, b = f.im, c = m.re, d = m.im;
            const V4f bd = b + d, ac = a - c;
            const V4f p = bd * t0 + ac * t1;
            const V4f q = bd * t1 - ac * t0;
            xf = {c + p, q - d};
            xm = {a - p, q - b};
        }
        else
        {
            const V4f a = f.re * half, b = f.im * half, c = m.re * half, d = m.im * half;
            const V4f er = a + c, ei = b - d, p = a - c, q = b + d;
            const V4f r = q * t0 + p * t1, i = q * t1 - p * t0;
            xf = {er + r, i + ei};
            xm = {er - r, i - ei};
        }
        storeFront(front, xf);
        storeMirror(mirror, xm);
    }
}

void inversePre(const float* src, float* dst, int32_t n, const float* table)
{
    const TwiddleSource tw{table, n >= 262144};
    for (int32_t g = 0; g < n / 8; ++g)
    {
        const int32_t k = 4 * g;
        const Bins f = loadFront(src + 2 * (k + 1)), m = loadMirror(src + 2 * (n - k - 4));
        V4f t0, t1;
        tw.get(g, t0, t1);
        const V4f a = f.re, b = f.im, c = m.re, d = m.im;
        const V4f ac = a - c, bd = b + d, sum = a + c, dif = b - d;
        const V4f p = ac * t1 - bd * t0;
        const V4f q = ac * t0 + bd * t1;
        storeFront(dst + 2 * (k + 1), {sum + p, q + dif});
        storeMirror(dst + 2 * (n - k - 4), {sum - p, q - dif});
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    void vpk_fft_real_forward_post_f32_sse2(float* data, int32_t n, const float* twiddles)
    {
        vpk::sse2::forwardPost(data, n, twiddles);
    }

    void vpk_fft_real_inverse_pre_f32_sse2(const float* src, float* dst, int32_t n, const float* twiddles)
    {
        vpk::sse2::inversePre(src, dst, n, twiddles);
    }
}
