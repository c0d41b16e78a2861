// Transforms of 1 to 32 points for processor classes 0-1: no tables, the twiddles are constants, the whole
// transform lives in locals (every input is read before the first output is written, so src may be dst).
#include "fft/fft_common.h"
#include "fft/fft_kernels.h"

namespace
{
using vpk::kSqrtHalfNearest;

constexpr float kSqrt2 = 1.4142135f;
constexpr float kCos1 = 0.98078525f; // cos(pi/16)
constexpr float kSin1 = 0.19509032f;
constexpr float kCos2 = 0.9238795f; // cos(pi/8)
constexpr float kSin2 = 0.38268343f;
constexpr float kCos3 = 0.8314696f; // cos(3pi/16)
constexpr float kSin3 = 0.55557024f;

// cos and sin of 2*pi*k/32 for k = 0..7 (the first octant pair of the 32-point circle).
constexpr float kCos32[8] = {1.0f, kCos1, kCos2, kCos3, kSqrtHalfNearest, kSin3, kSin2, kSin1};
constexpr float kSin32[8] = {0.0f, kSin1, kSin2, kSin3, kSqrtHalfNearest, kCos3, kCos2, kCos1};

// Radix-2 decimation in time over N = 2^Log points held in locals; twiddles w^j of the 32-point circle,
// with the multiplications by 1 and by -i (or +i) done as moves so they are exact.
template <int Log, bool Inverse> void complexInPlace(float* re, float* im)
{
    constexpr int n = 1 << Log;
    for (int len = 2; len <= n; len <<= 1)
    {
        const int half = len / 2;
        const int step = 32 / len;
        for (int base = 0; base < n; base += len)
            for (int j = 0; j < half; ++j)
            {
                const int a = base + j;
                const int b = a + half;
                const int k = j * step; // angle 2*pi*k/32, k < 16
                float tr, ti;
                if (k == 0)
                {
                    tr = re[b];
                    ti = im[b];
                }
                else if (k == 8)
                {
                    // times -i (forward) or +i (inverse)
                    tr = Inverse ? 0.0f - im[b] : im[b];
                    ti = Inverse ? re[b] : 0.0f - re[b];
                }
                else
                {
                    const float c = k < 8 ? kCos32[k] : 0.0f - kSin32[k - 8];
                    const float s = k < 8 ? kSin32[k] : kCos32[k - 8];
                    // w = c - i*s forward, c + i*s inverse
                    const float ws = Inverse ? s : 0.0f - s;
                    tr = re[b] * c - im[b] * ws;
                    ti = im[b] * c + re[b] * ws;
                }
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
    }
}

// The 16- and 32-point complex transforms run through the mixed-radix stages with their tables as
// constants (the values the record tables would hold: w^(k·j) of the first block, (cos, -sin), read from
// the quarter-wave sine table) and a work area on the stack.
alignas(16) const float kTwiddles16[24] = {
    0x1p+0f,         0x1.d906bcp-1f,  0x1.6a09e6p-1f, 0x1.87de2ap-2f,  0x0p+0f,         -0x1.87de2ap-2f,
    -0x1.6a09e6p-1f, -0x1.d906bcp-1f, 0x1p+0f,        0x1.6a09e6p-1f,  0x0p+0f,         -0x1.6a09e6p-1f,
    0x0p+0f,         -0x1.6a09e6p-1f, -0x1p+0f,       -0x1.6a09e6p-1f, 0x1p+0f,         0x1.87de2ap-2f,
    -0x1.6a09e6p-1f, -0x1.d906bcp-1f, 0x0p+0f,        -0x1.d906bcp-1f, -0x1.6a09e6p-1f, 0x1.87de2ap-2f,
};
alignas(16) const float kTwiddles32[56] = {
    0x1p+0f,         0x1.f6297cp-1f,  0x1.d906bcp-1f,  0x1.a9b662p-1f,  0x0p+0f,         -0x1.8f8b84p-3f,
    -0x1.87de2ap-2f, -0x1.1c73b4p-1f, 0x1p+0f,         0x1.d906bcp-1f,  0x1.6a09e6p-1f,  0x1.87de2ap-2f,
    0x0p+0f,         -0x1.87de2ap-2f, -0x1.6a09e6p-1f, -0x1.d906bcp-1f, 0x1p+0f,         0x1.a9b662p-1f,
    0x1.87de2ap-2f,  -0x1.8f8b84p-3f, 0x0p+0f,         -0x1.1c73b4p-1f, -0x1.d906bcp-1f, -0x1.f6297cp-1f,
    0x1p+0f,         0x1.6a09e6p-1f,  0x0p+0f,         -0x1.6a09e6p-1f, 0x0p+0f,         -0x1.6a09e6p-1f,
    -0x1p+0f,        -0x1.6a09e6p-1f, 0x1p+0f,         0x1.1c73b4p-1f,  -0x1.87de2ap-2f, -0x1.f6297cp-1f,
    0x0p+0f,         -0x1.a9b662p-1f, -0x1.d906bcp-1f, -0x1.8f8b84p-3f, 0x1p+0f,         0x1.87de2ap-2f,
    -0x1.6a09e6p-1f, -0x1.d906bcp-1f, 0x0p+0f,         -0x1.d906bcp-1f, -0x1.6a09e6p-1f, 0x1.87de2ap-2f,
    0x1p+0f,         0x1.8f8b84p-3f,  -0x1.d906bcp-1f, -0x1.1c73b4p-1f, 0x0p+0f,         -0x1.f6297cp-1f,
    -0x1.87de2ap-2f, 0x1.a9b662p-1f,
};
alignas(4) const int32_t kIndex16[5] = {0, 4, 2, 6, 0};
alignas(4) const int32_t kIndex32[9] = {0, 8, 4, 12, 2, 10, 6, 14, 0};

template <int Log, bool Inverse> void complexStaged(const float* src, float* dst, float factor, bool scaled)
{
    constexpr int n = 1 << Log;
    alignas(16) float work[2 * n];
    const float* tw = Log == 4 ? kTwiddles16 : kTwiddles32;
    const int32_t* index = Log == 4 ? kIndex16 : kIndex32;
    auto* s = reinterpret_cast<const VpComplexF32*>(src);
    auto* d = reinterpret_cast<VpComplexF32*>(dst);
    if (Inverse)
        vpk_fft_mixed_radix_inverse_c32_sse2(s, d, n, tw, index, work);
    else
        vpk_fft_mixed_radix_forward_c32_sse2(s, d, n, tw, index, work);
    if (scaled)
        for (int i = 0; i < 2 * n; ++i)
            dst[i] = dst[i] * factor;
}

template <int Log, bool Inverse> void complexKernel(const float* src, float* dst, float factor, bool scaled)
{
    constexpr int n = 1 << Log;
    float re[n], im[n];
    for (int i = 0; i < n; ++i)
    {
        const int r = static_cast<int>(vpk::reverseBits(i, Log));
        re[i] = src[2 * r];
        im[i] = src[2 * r + 1];
    }
    complexInPlace<Log, Inverse>(re, im);
    for (int i = 0; i < n; ++i)
    {
        dst[2 * i] = scaled ? re[i] * factor : re[i];
        dst[2 * i + 1] = scaled ? im[i] * factor : im[i];
    }
}

// Real forward of N = 2^Log samples through an N-point complex transform, written packed.
template <int Log> void realForward(const float* src, float* dst, float factor, bool scaled)
{
    constexpr int n = 1 << Log;
    float re[n], im[n];
    for (int i = 0; i < n; ++i)
    {
        re[i] = src[static_cast<int>(vpk::reverseBits(i, Log))];
        im[i] = 0.0f;
    }
    complexInPlace<Log, false>(re, im);
    const float f = scaled ? factor : 1.0f;
    dst[0] = scaled ? re[0] * f : re[0];
    dst[1] = scaled ? re[n / 2] * f : re[n / 2];
    for (int k = 1; k < n / 2; ++k)
    {
        dst[2 * k] = scaled ? re[k] * f : re[k];
        dst[2 * k + 1] = scaled ? im[k] * f : im[k];
    }
}

// Real inverse of a packed half spectrum of N = 2^Log points: the full Hermitian spectrum through an
// N-point complex inverse; returns N times the signal.
template <int Log> void realInverse(const float* src, float* dst, float factor, bool scaled)
{
    constexpr int n = 1 << Log;
    float xr[n], xi[n];
    xr[0] = src[0];
    xi[0] = 0.0f;
    xr[n / 2] = src[1];
    xi[n / 2] = 0.0f;
    for (int k = 1; k < n / 2; ++k)
    {
        xr[k] = src[2 * k];
        xi[k] = src[2 * k + 1];
        xr[n - k] = src[2 * k];
        xi[n - k] = 0.0f - src[2 * k + 1];
    }
    float re[n], im[n];
    for (int i = 0; i < n; ++i)
    {
        re[i] = xr[static_cast<int>(vpk::reverseBits(i, Log))];
        im[i] = xi[static_cast<int>(vpk::reverseBits(i, Log))];
    }
    complexInPlace<Log, true>(re, im);
    for (int i = 0; i < n; ++i)
        dst[i] = scaled ? re[i] * factor : re[i];
}

// The factor multiplies the first-stage sums and differences, not the outputs (as in the wider classes'
// twins, which these must match bit for bit): a scaled transform of values near the largest float stays
// finite.
void realForward4(const float* src, float* dst, float factor, bool scaled)
{
    const float x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
    float s02 = x0 + x2, s13 = x1 + x3, d02 = x0 - x2, d31 = x3 - x1;
    if (scaled)
    {
        s02 = s02 * factor;
        s13 = s13 * factor;
        d02 = d02 * factor;
        d31 = d31 * factor;
    }
    dst[0] = s02 + s13;
    dst[1] = s02 - s13;
    dst[2] = d02;
    dst[3] = d31;
}

void realInverse4(const float* src, float* dst, float factor, bool scaled)
{
    const float r0 = src[0], r2 = src[1], re1 = src[2], im1 = src[3];
    float h = r0 + r2, d = r0 - r2, a = re1 + re1, b = im1 + im1;
    if (scaled)
    {
        h = h * factor;
        d = d * factor;
        a = a * factor;
        b = b * factor;
    }
    dst[0] = h + a;
    dst[2] = h - a;
    dst[1] = d - b;
    dst[3] = d + b;
}

void realForward8(const float* src, float* dst, float factor, bool scaled)
{
    float x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = scaled ? src[i] * factor : src[i];
    const float s04 = x[0] + x[4], d04 = x[0] - x[4], s26 = x[2] + x[6], d26 = x[2] - x[6];
    const float a = s04 + s26;
    const float re2 = s04 - s26;
    const float s15 = x[1] + x[5], d15 = x[1] - x[5], s37 = x[3] + x[7], d37 = x[3] - x[7];
    const float t1 = (d15 + d37) * -kSqrtHalfNearest, t2 = (d15 - d37) * kSqrtHalfNearest;
    const float s = s15 + s37, d = s15 - s37;
    dst[4] = re2;
    dst[1] = a - s;
    dst[0] = a + s;
    dst[5] = 0.0f - d;
    dst[3] = t1 - d26;
    dst[6] = d04 - t2;
    dst[7] = d26 + t1;
    dst[2] = d04 + t2;
}

void realInverse8(const float* src, float* dst, float factor, bool scaled)
{
    float p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = scaled ? src[i] * factor : src[i];
    const float r0 = p[0], r4 = p[1], re1 = p[2], im1 = p[3], re2 = p[4], im2 = p[5], re3 = p[6], im3 = p[7];
    const float h = r0 + r4, d = r0 - r4, r2 = re2 + re2, i2 = im2 + im2;
    const float hp = h + r2, hm = h - r2, s13 = re1 + re3, sr = s13 + s13, dm = d - i2, dp = d + i2;
    const float m = ((re1 - re3) + (im1 + im3)) * -kSqrt2, f = ((re1 - re3) - (im1 + im3)) * kSqrt2;
    const float i13 = im1 - im3, di = i13 + i13;
    dst[0] = hp + sr;
    dst[4] = hp - sr;
    dst[6] = hm + di;
    dst[7] = dp - m;
    dst[2] = hm - di;
    dst[1] = dm + f;
    dst[5] = dm - f;
    dst[3] = dp + m;
}
} // namespace

extern "C"
{
    void vpk_fft_real_order0_f32_sse2(const float* src, float* dst)
    {
        dst[0] = src[0];
    }
    void vpk_fft_real_order0_scaled_f32_sse2(const float* src, float* dst, float factor)
    {
        dst[0] = factor * src[0];
    }
    void vpk_fft_real_order1_f32_sse2(const float* src, float* dst)
    {
        const float x0 = src[0], x1 = src[1];
        dst[1] = x0 - x1;
        dst[0] = x0 + x1;
    }
    void vpk_fft_real_order1_scaled_f32_sse2(const float* src, float* dst, float factor)
    {
        const float x0 = src[0], x1 = src[1];
        dst[1] = (x0 - x1) * factor;
        dst[0] = (x0 + x1) * factor;
    }
    void vpk_fft_complex_order0_c32_sse2(const float* src, float* dst)
    {
        dst[0] = src[0];
        dst[1] = src[1];
    }
    void vpk_fft_complex_order0_scaled_c32_sse2(const float* src, float* dst, float factor)
    {
        dst[0] = src[0] * factor;
        dst[1] = src[1] * factor;
    }
    void vpk_fft_complex_order1_c32_sse2(const float* src, float* dst)
    {
        const float r0 = src[0], i0 = src[1], r1 = src[2], i1 = src[3];
        dst[2] = r0 - r1;
        dst[3] = i0 - i1;
        dst[0] = r0 + r1;
        dst[1] = i0 + i1;
    }
    void vpk_fft_complex_order1_scaled_c32_sse2(const float* src, float* dst, float factor)
    {
        const float r0 = src[0], i0 = src[1], r1 = src[2], i1 = src[3];
        dst[2] = (r0 - r1) * factor;
        dst[3] = (i0 - i1) * factor;
        dst[0] = (r0 + r1) * factor;
        dst[1] = (i0 + i1) * factor;
    }

    void vpk_fft_real_forward_order2_f32_sse2(const float* s, float* d)
    {
        realForward4(s, d, 1.0f, false);
    }
    void vpk_fft_real_forward_order2_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realForward4(s, d, f, true);
    }
    void vpk_fft_real_inverse_order2_f32_sse2(const float* s, float* d)
    {
        realInverse4(s, d, 1.0f, false);
    }
    void vpk_fft_real_inverse_order2_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realInverse4(s, d, f, true);
    }
    void vpk_fft_real_forward_order3_f32_sse2(const float* s, float* d)
    {
        realForward8(s, d, 1.0f, false);
    }
    void vpk_fft_real_forward_order3_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realForward8(s, d, f, true);
    }
    void vpk_fft_real_inverse_order3_f32_sse2(const float* s, float* d)
    {
        realInverse8(s, d, 1.0f, false);
    }
    void vpk_fft_real_inverse_order3_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realInverse8(s, d, f, true);
    }

    void vpk_fft_real_forward_order4_f32_sse2(const float* s, float* d)
    {
        realForward<4>(s, d, 1.0f, false);
    }
    void vpk_fft_real_forward_order4_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realForward<4>(s, d, f, true);
    }
    void vpk_fft_real_inverse_order4_f32_sse2(const float* s, float* d)
    {
        realInverse<4>(s, d, 1.0f, false);
    }
    void vpk_fft_real_inverse_order4_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realInverse<4>(s, d, f, true);
    }
    void vpk_fft_real_forward_order5_f32_sse2(const float* s, float* d)
    {
        realForward<5>(s, d, 1.0f, false);
    }
    void vpk_fft_real_forward_order5_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realForward<5>(s, d, f, true);
    }
    void vpk_fft_real_inverse_order5_f32_sse2(const float* s, float* d)
    {
        realInverse<5>(s, d, 1.0f, false);
    }
    void vpk_fft_real_inverse_order5_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realInverse<5>(s, d, f, true);
    }

    void vpk_fft_complex_forward_order2_c32_sse2(const float* s, float* d)
    {
        complexKernel<2, false>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_forward_order2_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<2, false>(s, d, f, true);
    }
    void vpk_fft_complex_inverse_order2_c32_sse2(const float* s, float* d)
    {
        complexKernel<2, true>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_inverse_order2_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<2, true>(s, d, f, true);
    }
    void vpk_fft_complex_forward_order3_c32_sse2(const float* s, float* d)
    {
        complexKernel<3, false>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_forward_order3_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<3, false>(s, d, f, true);
    }
    void vpk_fft_complex_inverse_order3_c32_sse2(const float* s, float* d)
    {
        complexKernel<3, true>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_inverse_order3_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<3, true>(s, d, f, true);
    }

    void vpk_fft_complex_forward_order4_c32_sse2(const float* s, float* d)
    {
        complexStaged<4, false>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_forward_order4_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexStaged<4, false>(s, d, f, true);
    }
    void vpk_fft_complex_inverse_order4_c32_sse2(const float* s, float* d)
    {
        complexStaged<4, true>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_inverse_order4_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexStaged<4, true>(s, d, f, true);
    }
    void vpk_fft_complex_forward_order5_c32_sse2(const float* s, float* d)
    {
        complexStaged<5, false>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_forward_order5_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexStaged<5, false>(s, d, f, true);
    }
    void vpk_fft_complex_inverse_order5_c32_sse2(const float* s, float* d)
    {
        complexStaged<5, true>(s, d, 1.0f, false);
    }
    void vpk_fft_complex_inverse_order5_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexStaged<5, true>(s, d, f, true);
    }
}
