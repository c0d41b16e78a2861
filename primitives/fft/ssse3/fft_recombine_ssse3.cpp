// Real-spectrum recombination (forward) and pre-processing (inverse) of the class-2 and class-3 FFT
// kernel sets. Both classes evaluate the same formulas in the same order, so they give the same bits for
// equal table values; they differ in how the table stores its entries and where the two-level form starts.
// Each step reads its four front and four mirror bins before it writes any, so the inverse may run in
// place.
#include <xmmintrin.h>

#include <cstdint>

#include "fft/ssse3/fft_ssse3_kernels.h"

namespace
{
// Four bins side by side. Lane order (k + 1, k, k + 3, k + 2) for the front bins k + 0 .. k + 3 and the
// matching mirrors, which is the slot order of the tables; every lane runs the formulas above on its own.
struct Quad
{
    __m128 re, im;
};

// Bins first .. first + 3 (interleaved, any float alignment) in the lane order of the front bins.
inline Quad loadFront(const float* p)
{
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    return {_mm_shuffle_ps(re, re, _MM_SHUFFLE(2, 3, 0, 1)), _mm_shuffle_ps(im, im, _MM_SHUFFLE(2, 3, 0, 1))};
}
inline void storeFront(float* p, Quad q)
{
    const __m128 re = _mm_shuffle_ps(q.re, q.re, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 im = _mm_shuffle_ps(q.im, q.im, _MM_SHUFFLE(2, 3, 0, 1));
    _mm_storeu_ps(p, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(re, im));
}
// Mirror bins last - 3 .. last in the lane order (last - 1, last, last - 3, last - 2).
inline Quad loadBack(const float* p)
{
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    return {_mm_shuffle_ps(re, re, _MM_SHUFFLE(1, 0, 3, 2)), _mm_shuffle_ps(im, im, _MM_SHUFFLE(1, 0, 3, 2))};
}
inline void storeBack(float* p, Quad q)
{
    const __m128 re = _mm_shuffle_ps(q.re, q.re, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 im = _mm_shuffle_ps(q.im, q.im, _MM_SHUFFLE(1, 0, 3, 2));
    _mm_storeu_ps(p, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(re, im));
}
// Table slots 4j .. 4j + 3 as (c, s) vectors.
template <bool Blocked> inline Quad loadSlots(const float* t, int64_t j)
{
    if (Blocked)
        return {_mm_load_ps(t + 8 * j), _mm_load_ps(t + 8 * j + 4)};
    const __m128 a = _mm_load_ps(t + 8 * j), b = _mm_load_ps(t + 8 * j + 4);
    return {_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}
// W^k for the four bins of step j of the two-level form: coarse entry times fine entries.
template <bool Blocked> inline Quad twoLevelSlots(const float* t, int64_t j)
{
    const int64_t coarse = (4 * j) / 1024;
    const __m128 cr = _mm_set1_ps(t[2048 + 2 * coarse]), ci = _mm_set1_ps(t[2048 + 2 * coarse + 1]);
    const Quad f = loadSlots<Blocked>(t, j - 256 * coarse);
    return {_mm_sub_ps(_mm_mul_ps(cr, f.re), _mm_mul_ps(ci, f.im)),
            _mm_add_ps(_mm_mul_ps(cr, f.im), _mm_mul_ps(ci, f.re))};
}

template <bool Blocked, int64_t TwoLevelFrom> void forwardPost(float* data, int32_t half, const float* table)
{
    const int64_t m = half;
    for (int64_t j = 0; j < m / 8; ++j)
    {
        float* front = data + 2 * (4 * j + 1);
        float* back = data + 2 * (m - 4 * j - 4);
        const Quad f = loadFront(front), b = loadBack(back);
        Quad x, y;
        if (m < TwoLevelFrom)
        {
            // X_k = conj(B) + A_k (F - conj(B)), A_k = s - i c = 0.5 (1 - i W^k).
            const Quad e = loadSlots<Blocked>(table, j);
            const __m128 dr = _mm_sub_ps(f.re, b.re), di = _mm_add_ps(f.im, b.im);
            const __m128 pr = _mm_add_ps(_mm_mul_ps(e.im, dr), _mm_mul_ps(e.re, di));
            const __m128 pi = _mm_sub_ps(_mm_mul_ps(e.im, di), _mm_mul_ps(e.re, dr));
            x = {_mm_add_ps(b.re, pr), _mm_sub_ps(pi, b.im)};
            y = {_mm_sub_ps(f.re, pr), _mm_sub_ps(pi, f.im)};
        }
        else
        {
            const Quad t = twoLevelSlots<Blocked>(table, j);
            const __m128 h = _mm_set1_ps(0.5f);
            const __m128 hfr = _mm_mul_ps(h, f.re), hfi = _mm_mul_ps(h, f.im), hbr = _mm_mul_ps(h, b.re),
                         hbi = _mm_mul_ps(h, b.im);
            const __m128 sr = _mm_add_ps(hfr, hbr), si = _mm_sub_ps(hfi, hbi), dr = _mm_sub_ps(hfr, hbr),
                         di = _mm_add_ps(hfi, hbi);
            const __m128 qr = _mm_add_ps(_mm_mul_ps(t.re, di), _mm_mul_ps(t.im, dr));
            const __m128 qi = _mm_sub_ps(_mm_mul_ps(t.im, di), _mm_mul_ps(t.re, dr));
            x = {_mm_add_ps(sr, qr), _mm_add_ps(si, qi)};
            y = {_mm_sub_ps(sr, qr), _mm_sub_ps(qi, si)};
        }
        // The middle bin is in both halves of the last step; the back result is written last.
        storeFront(front, x);
        storeBack(back, y);
    }
}

template <bool Blocked, int64_t TwoLevelFrom>
void inversePre(const float* src, float* dst, int32_t half, const float* table)
{
    const int64_t m = half;
    for (int64_t j = 0; j < m / 8; ++j)
    {
        const Quad f = loadFront(src + 2 * (4 * j + 1)), b = loadBack(src + 2 * (m - 4 * j - 4));
        const Quad t = m < TwoLevelFrom ? loadSlots<Blocked>(table, j) : twoLevelSlots<Blocked>(table, j);
        // Z_k = S + i conj(W^k) D, Z_(M-k) = conj(S - i conj(W^k) D).
        const __m128 sr = _mm_add_ps(f.re, b.re), si = _mm_sub_ps(f.im, b.im), dr = _mm_sub_ps(f.re, b.re),
                     di = _mm_add_ps(f.im, b.im);
        const __m128 rr = _mm_sub_ps(_mm_mul_ps(t.im, dr), _mm_mul_ps(t.re, di));
        const __m128 ri = _mm_add_ps(_mm_mul_ps(t.im, di), _mm_mul_ps(t.re, dr));
        storeFront(dst + 2 * (4 * j + 1), {_mm_add_ps(sr, rr), _mm_add_ps(si, ri)});
        storeBack(dst + 2 * (m - 4 * j - 4), {_mm_sub_ps(sr, rr), _mm_sub_ps(ri, si)});
    }
}
} // namespace

extern "C"
{
    void vpk_fft_real_forward_post_f32_ssse3(float* data, int32_t n, const float* twiddles)
    {
        forwardPost<false, int64_t{1} << 18>(data, n, twiddles);
    }
    void vpk_fft_real_inverse_pre_f32_ssse3(const float* src, float* dst, int32_t n, const float* twiddles)
    {
        inversePre<false, int64_t{1} << 18>(src, dst, n, twiddles);
    }
    void vpk_fft_real_forward_post_f32_movbe(float* data, int32_t n, const float* twiddles)
    {
        forwardPost<true, int64_t{1} << 17>(data, n, twiddles);
    }
    void vpk_fft_real_inverse_pre_f32_movbe(const float* src, float* dst, int32_t n, const float* twiddles)
    {
        inversePre<true, int64_t{1} << 17>(src, dst, n, twiddles);
    }
}
