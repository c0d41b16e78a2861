// Transforms of 1 to 32 points for processor classes 0-1: no tables, the twiddles are constants, the whole
// transform lives in locals (every input is read before the first output is written, so src may be dst).
#include <utility>

#include "fft/fft_codelets.h"
#include "fft/fft_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
using Cx1 = Cx<float>;
// These kernels' results keep the NaN of the operand written first in every sum and product.
using Order = WrittenOrder;

// x·w^k with w = exp(-2 pi i / 32) (forward) or its conjugate (inverse), k < 16: a move for k = 0 and a
// quarter turn for k = 8 (its sign changed by subtraction from +0), so both are exact; otherwise the full
// product, w^k read off the 64-point circle. RealFirst: the imaginary part sums x.r·wi + x.i·wr, not
// x.i·wr + x.r·wi (the same value; only which NaN it keeps differs).
template <bool Inverse, int K, bool RealFirst> inline Cx1 turn32(Cx1 x)
{
    if constexpr (K == 0)
        return x;
    else if constexpr (K == 8)
        return quarterTurn<Inverse, Negate::FromZero>(x);
    else
    {
        constexpr float wr = kCos64[2 * K], wi = Inverse ? kSin64[2 * K] : 0.0f - kSin64[2 * K];
        if constexpr (RealFirst)
            return {Order::mul(x.r, wr) - Order::mul(x.i, wi),
                    Order::add(Order::mul(x.r, wi), Order::mul(x.i, wr))};
        else
            return twiddle<false, Order>(x, wr, wi);
    }
}

// One radix-2 step on a and b, b turned by w^k as above: a + w^k·b (the turned value the first operand),
// a - w^k·b.
template <bool Inverse, int K, bool RealFirst> inline void radix2(Cx1& a, Cx1& b)
{
    const Cx1 t = turn32<Inverse, K, RealFirst>(b);
    b = a - t;
    a = add<Order>(t, a);
}

// The 8-point inverse's results were fixed with its product by w^4 = (1 + i)·sqrt(1/2), whose two parts are
// equal, summed real part first; every other product of these kernels, the 8-point steps of the longer
// inverses included, sums the imaginary part first.
template <int Log, bool Inverse> inline constexpr bool kRealFirstAt4 = Log == 3 && Inverse;

// The last radix-2 step over N = 2^Log values: y[j] = e[j] + w^j·o[j], y[j + N/2] = e[j] - w^j·o[j] for
// j = 0 .. N/2 - 1 (J), w^4·o[j] formed real part first where RealFirstAt4 says so (above).
template <int Log, bool Inverse, bool RealFirstAt4, int... J>
inline void lastStep(Cx1* x, std::integer_sequence<int, J...>)
{
    constexpr int n = 1 << Log, step = 32 / n;
    (radix2<Inverse, J * step, (RealFirstAt4 && J * step == 4)>(x[J], x[J + n / 2]), ...);
}

// Radix-2 decimation in time over N = 2^Log values in bit-reversed order, in place: the transforms of the
// two halves, then the last step.
template <int Log, bool Inverse, bool RealFirstAt4 = false> void complexInPlace(Cx1* x)
{
    constexpr int n = 1 << Log;
    if constexpr (Log > 1)
    {
        complexInPlace<Log - 1, Inverse>(x);
        complexInPlace<Log - 1, Inverse>(x + n / 2);
    }
    lastStep<Log, Inverse, RealFirstAt4>(x, std::make_integer_sequence<int, n / 2>{});
}

// The 16- and 32-point complex transforms run through the mixed-radix stages with their tables as
// constants and a work area on the stack. The twiddles are the values a record of the order holds: for the
// stage after the first, w^(q·j) for q = 1 .. N/4 - 1 and j = 0 .. 3, as four cosines, then four sines
// subtracted from +0.
template <int N> struct StageTwiddles
{
    alignas(16) float v[N / 4 - 1][8];
};
template <int N> constexpr StageTwiddles<N> makeStageTwiddles()
{
    StageTwiddles<N> t{};
    for (int q = 1; q < N / 4; ++q)
        for (int j = 0; j < 4; ++j)
        {
            const int a = (q * j * (64 / N)) & 63;
            t.v[q - 1][j] = kCos64[a];
            t.v[q - 1][4 + j] = 0.0f - kSin64[a];
        }
    return t;
}
template <int N> constexpr StageTwiddles<N> kStageTwiddles = makeStageTwiddles<N>();
alignas(4) const int32_t kIndex16[5] = {0, 4, 2, 6, 0};
alignas(4) const int32_t kIndex32[9] = {0, 8, 4, 12, 2, 10, 6, 14, 0};

template <int Log, bool Inverse> void complexStaged(const float* src, float* dst, float factor, bool scaled)
{
    constexpr int n = 1 << Log;
    alignas(16) float work[2 * n];
    const float* tw = kStageTwiddles<n>.v[0];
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

template <int Log, bool Inverse, bool Scaled> void complexKernel(const float* src, float* dst, float factor)
{
    constexpr int n = 1 << Log;
    Cx1 x[n];
    for (int i = 0; i < n; ++i)
    {
        const int r = static_cast<int>(reverseBits(i, Log));
        x[i] = {src[2 * r], src[2 * r + 1]};
    }
    complexInPlace<Log, Inverse, kRealFirstAt4<Log, Inverse>>(x);
    for (int i = 0; i < n; ++i)
    {
        const Cx1 y = Scaled ? scale<Order>(x[i], factor) : x[i];
        dst[2 * i] = y.r;
        dst[2 * i + 1] = y.i;
    }
}

// Real forward of N = 2^Log samples through an N-point complex transform, written packed.
template <int Log, bool Scaled> void realForward(const float* src, float* dst, float factor)
{
    constexpr int n = 1 << Log;
    Cx1 x[n];
    for (int i = 0; i < n; ++i)
        x[i] = {src[static_cast<int>(reverseBits(i, Log))], 0.0f};
    complexInPlace<Log, false>(x);
    dst[0] = Scaled ? Order::mul(x[0].r, factor) : x[0].r;
    dst[1] = Scaled ? Order::mul(x[n / 2].r, factor) : x[n / 2].r;
    for (int k = 1; k < n / 2; ++k)
    {
        const Cx1 y = Scaled ? scale<Order>(x[k], factor) : x[k];
        dst[2 * k] = y.r;
        dst[2 * k + 1] = y.i;
    }
}

// Real inverse of a packed half spectrum of N = 2^Log points: the full Hermitian spectrum (the mirrored
// bins conjugated by subtraction from +0) through an N-point complex inverse; returns N times the signal.
template <int Log, bool Scaled> void realInverse(const float* src, float* dst, float factor)
{
    constexpr int n = 1 << Log;
    Cx1 spectrum[n];
    spectrum[0] = {src[0], 0.0f};
    spectrum[n / 2] = {src[1], 0.0f};
    for (int k = 1; k < n / 2; ++k)
    {
        spectrum[k] = {src[2 * k], src[2 * k + 1]};
        spectrum[n - k] = conj<Negate::FromZero>(spectrum[k]);
    }
    Cx1 x[n];
    for (int i = 0; i < n; ++i)
        x[i] = spectrum[static_cast<int>(reverseBits(i, Log))];
    complexInPlace<Log, true>(x);
    for (int i = 0; i < n; ++i)
        dst[i] = Scaled ? Order::mul(x[i].r, factor) : x[i].r;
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
    constexpr float kSqrt2 = 2.0f * kSqrtHalfNearest; // exact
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
} // namespace vpk::VP_CLASS_NS

using vpk::VP_CLASS_NS::complexKernel;
using vpk::VP_CLASS_NS::complexStaged;
using vpk::VP_CLASS_NS::realForward;
using vpk::VP_CLASS_NS::realForward4;
using vpk::VP_CLASS_NS::realForward8;
using vpk::VP_CLASS_NS::realInverse;
using vpk::VP_CLASS_NS::realInverse4;
using vpk::VP_CLASS_NS::realInverse8;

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
        realForward<4, false>(s, d, 1.0f);
    }
    void vpk_fft_real_forward_order4_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realForward<4, true>(s, d, f);
    }
    void vpk_fft_real_inverse_order4_f32_sse2(const float* s, float* d)
    {
        realInverse<4, false>(s, d, 1.0f);
    }
    void vpk_fft_real_inverse_order4_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realInverse<4, true>(s, d, f);
    }
    void vpk_fft_real_forward_order5_f32_sse2(const float* s, float* d)
    {
        realForward<5, false>(s, d, 1.0f);
    }
    void vpk_fft_real_forward_order5_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realForward<5, true>(s, d, f);
    }
    void vpk_fft_real_inverse_order5_f32_sse2(const float* s, float* d)
    {
        realInverse<5, false>(s, d, 1.0f);
    }
    void vpk_fft_real_inverse_order5_scaled_f32_sse2(const float* s, float* d, float f)
    {
        realInverse<5, true>(s, d, f);
    }

    void vpk_fft_complex_forward_order2_c32_sse2(const float* s, float* d)
    {
        complexKernel<2, false, false>(s, d, 1.0f);
    }
    void vpk_fft_complex_forward_order2_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<2, false, true>(s, d, f);
    }
    void vpk_fft_complex_inverse_order2_c32_sse2(const float* s, float* d)
    {
        complexKernel<2, true, false>(s, d, 1.0f);
    }
    void vpk_fft_complex_inverse_order2_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<2, true, true>(s, d, f);
    }
    void vpk_fft_complex_forward_order3_c32_sse2(const float* s, float* d)
    {
        complexKernel<3, false, false>(s, d, 1.0f);
    }
    void vpk_fft_complex_forward_order3_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<3, false, true>(s, d, f);
    }
    void vpk_fft_complex_inverse_order3_c32_sse2(const float* s, float* d)
    {
        complexKernel<3, true, false>(s, d, 1.0f);
    }
    void vpk_fft_complex_inverse_order3_scaled_c32_sse2(const float* s, float* d, float f)
    {
        complexKernel<3, true, true>(s, d, f);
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
