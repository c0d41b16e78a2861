// Real-spectrum recombination (forward) and pre-processing (inverse) of the class-2 and class-3 FFT
// kernel sets. Both classes evaluate the same formulas in the same order, so they give the same bits for
// equal table values; they differ in how the table stores its entries and where the two-level form starts.
// Each pair of mirror bins (k, M - k) is read whole before either is written, so the inverse may run in
// place.
#include <cstdint>

#include "fft/ssse3/fft_ssse3_kernels.h"

namespace
{
struct Entry
{
    float c, s;
};

// Slots hold the bins 2, 1, 4, 3, ...; class 3 stores blocks of four slots as four c then four s.
template <bool Blocked> inline Entry fineEntry(const float* t, int64_t bin)
{
    const int64_t slot = (bin & 1) != 0 ? bin : bin - 2;
    if (Blocked)
        return {t[8 * (slot / 4) + slot % 4], t[8 * (slot / 4) + 4 + slot % 4]};
    return {t[2 * slot], t[2 * slot + 1]};
}

// W^k from the two-level table: the coarse entry W^(1024 j) times the fine entry W^b, k = 1024 j + b.
template <bool Blocked> inline Entry twoLevelEntry(const float* t, int64_t k)
{
    const int64_t j = (k - 1) / 1024, b = k - 1024 * j;
    const float cr = t[2048 + 2 * j], ci = t[2048 + 2 * j + 1];
    const Entry f = fineEntry<Blocked>(t, b);
    return {cr * f.c - ci * f.s, cr * f.s + ci * f.c};
}

template <bool Blocked, int64_t TwoLevelFrom> void forwardPost(float* data, int32_t half, const float* table)
{
    const int64_t m = half;
    for (int64_t k = 1; k <= m / 2; ++k)
    {
        float* f = data + 2 * k;
        float* b = data + 2 * (m - k);
        const float fr = f[0], fi = f[1], br = b[0], bi = b[1];
        float xr, xi, yr, yi;
        if (m < TwoLevelFrom)
        {
            // X_k = conj(B) + A_k (F - conj(B)), A_k = s - i c = 0.5 (1 - i W^k).
            const Entry e = fineEntry<Blocked>(table, k);
            const float dr = fr - br, di = fi + bi;
            const float pr = e.s * dr + e.c * di, pi = e.s * di - e.c * dr;
            xr = br + pr;
            xi = pi - bi;
            yr = fr - pr;
            yi = pi - fi;
        }
        else
        {
            const Entry t = twoLevelEntry<Blocked>(table, k);
            const float hfr = 0.5f * fr, hfi = 0.5f * fi, hbr = 0.5f * br, hbi = 0.5f * bi;
            const float sr = hfr + hbr, si = hfi - hbi, dr = hfr - hbr, di = hfi + hbi;
            const float qr = t.c * di + t.s * dr, qi = t.s * di - t.c * dr;
            xr = sr + qr;
            xi = si + qi;
            yr = sr - qr;
            yi = qi - si;
        }
        f[0] = xr;
        f[1] = xi;
        b[0] = yr;
        b[1] = yi;
    }
}

template <bool Blocked, int64_t TwoLevelFrom>
void inversePre(const float* src, float* dst, int32_t half, const float* table)
{
    const int64_t m = half;
    for (int64_t k = 1; k <= m / 2; ++k)
    {
        const float fr = src[2 * k], fi = src[2 * k + 1], br = src[2 * (m - k)], bi = src[2 * (m - k) + 1];
        const Entry t = m < TwoLevelFrom ? fineEntry<Blocked>(table, k) : twoLevelEntry<Blocked>(table, k);
        // Z_k = S + i conj(W^k) D, Z_(M-k) = conj(S - i conj(W^k) D).
        const float sr = fr + br, si = fi - bi, dr = fr - br, di = fi + bi;
        const float rr = t.s * dr - t.c * di, ri = t.s * di + t.c * dr;
        const float zr = sr + rr, zi = si + ri, wr = sr - rr, wi = ri - si;
        dst[2 * k] = zr;
        dst[2 * k + 1] = zi;
        dst[2 * (m - k)] = wr;
        dst[2 * (m - k) + 1] = wi;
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
