// Medium-order mixed radix-4/radix-8 kernels of the class-2 and class-3 FFT kernel sets. A first radix-4
// stage builds the split-by-four layout (per block of eight floats: the real parts of four consecutive
// values, then their imaginary parts) from bit-reversed input; radix-4 stages follow while the bits left
// are not a multiple of 3, radix-8 stages do the rest. Between the first and the last stage every
// butterfly is plain four-lane arithmetic without shuffles. Stamped by fft_medium_class.inc.
#pragma once
#include <emmintrin.h>

#include <cstring>

#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS::medium
{
namespace
{
struct Cv
{
    __m128 re, im;
};

inline Cv add(Cv a, Cv b)
{
    return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)};
}
inline Cv sub(Cv a, Cv b)
{
    return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)};
}
// a - i b (forward) or a + i b (inverse).
template <bool Inverse> inline Cv addTurned(Cv a, Cv b)
{
    if (Inverse)
        return {_mm_sub_ps(a.re, b.im), _mm_add_ps(a.im, b.re)};
    return {_mm_add_ps(a.re, b.im), _mm_sub_ps(a.im, b.re)};
}
// a + i b (forward) or a - i b (inverse).
template <bool Inverse> inline Cv subTurned(Cv a, Cv b)
{
    return addTurned<!Inverse>(a, b);
}
// v times the stored twiddle (c, s) = (cos, -sin), or times its conjugate for the inverse.
template <bool Inverse> inline Cv twiddled(Cv v, const float* t)
{
    const __m128 c = _mm_load_ps(t), s = _mm_load_ps(t + 4);
    if (Inverse)
        return {_mm_add_ps(_mm_mul_ps(v.re, c), _mm_mul_ps(v.im, s)),
                _mm_sub_ps(_mm_mul_ps(v.im, c), _mm_mul_ps(v.re, s))};
    return {_mm_sub_ps(_mm_mul_ps(v.re, c), _mm_mul_ps(v.im, s)),
            _mm_add_ps(_mm_mul_ps(v.im, c), _mm_mul_ps(v.re, s))};
}

inline Cv loadBlock(const float* p)
{
    return {_mm_load_ps(p), _mm_load_ps(p + 4)};
}
inline void storeBlock(float* p, Cv v)
{
    _mm_store_ps(p, v.re);
    _mm_store_ps(p + 4, v.im);
}
inline void storeBlockU(float* p, Cv v)
{
    _mm_storeu_ps(p, v.re);
    _mm_storeu_ps(p + 4, v.im);
}
// Four interleaved (re, im) values from a split block.
inline void storeInterleaved(float* p, Cv v)
{
    _mm_storeu_ps(p, _mm_unpacklo_ps(v.re, v.im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(v.re, v.im));
}
// Four interleaved values from any float alignment, as a split block.
inline Cv loadInterleaved(const float* p)
{
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    return {_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}

// The 4-point DFT of (y0, y1, y2, y3), lane by lane.
template <bool Inverse> inline void dft4(Cv y0, Cv y1, Cv y2, Cv y3, Cv* out)
{
    const Cv a0 = add(y0, y2), a1 = sub(y0, y2), a2 = add(y1, y3), a3 = sub(y1, y3);
    out[0] = add(a0, a2);
    out[1] = addTurned<Inverse>(a1, a3);
    out[2] = sub(a0, a2);
    out[3] = subTurned<Inverse>(a1, a3);
}

// 0x3F3504F4: the float nearest sqrt(1/2), one unit in the last place up.
inline __m128 halfRoot()
{
    return _mm_castsi128_ps(_mm_set1_epi32(0x3F3504F4));
}

// The 8-point DFT of in[0..7], lane by lane.
template <bool Inverse> inline void dft8(const Cv* in, Cv* out)
{
    Cv e[4], o[4];
    dft4<Inverse>(in[0], in[2], in[4], in[6], e);
    dft4<Inverse>(in[1], in[3], in[5], in[7], o);
    const __m128 c = halfRoot();
    // w8 = c (1 - i), w8^2 = -i, w8^3 = -c (1 + i) forward; conjugates inverse.
    Cv r1, r3;
    if (Inverse)
    {
        r1 = {_mm_mul_ps(_mm_sub_ps(o[1].re, o[1].im), c), _mm_mul_ps(_mm_add_ps(o[1].im, o[1].re), c)};
        r3 = {_mm_mul_ps(_mm_add_ps(o[3].re, o[3].im), _mm_sub_ps(_mm_setzero_ps(), c)),
              _mm_mul_ps(_mm_sub_ps(o[3].re, o[3].im), c)};
    }
    else
    {
        r1 = {_mm_mul_ps(_mm_add_ps(o[1].re, o[1].im), c), _mm_mul_ps(_mm_sub_ps(o[1].im, o[1].re), c)};
        r3 = {_mm_mul_ps(_mm_sub_ps(o[3].im, o[3].re), c),
              _mm_mul_ps(_mm_add_ps(o[3].re, o[3].im), _mm_sub_ps(_mm_setzero_ps(), c))};
    }
    out[0] = add(e[0], o[0]);
    out[4] = sub(e[0], o[0]);
    out[1] = add(e[1], r1);
    out[5] = sub(e[1], r1);
    out[2] = addTurned<Inverse>(e[2], o[2]);
    out[6] = subTurned<Inverse>(e[2], o[2]);
    out[3] = add(e[3], r3);
    out[7] = sub(e[3], r3);
}

enum class Out
{
    Split,      // split-by-four blocks, 16-byte aligned array
    SplitU,     // split-by-four blocks, any float alignment
    Interleaved // (re, im) pairs, any float alignment
};

// One stage of radix R over groups of R sub-blocks of L positions, from `in` (split blocks) to `out`;
// `tw` is the stage's part of the twiddle table. Returns the end of that part.
template <int R, bool Inverse, Out O>
const float* stage(const float* in, float* out, int64_t count, int64_t sub, const float* tw)
{
    constexpr int kRev[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // 3-bit reversal; of 2j it is the 2-bit one of j
    const int64_t span = R * sub;
    const float* t = tw;
    for (int64_t g = 0; g < count; g += span)
    {
        t = tw;
        for (int64_t k = 0; k < sub; k += 4)
        {
            Cv x[R], y[R];
            for (int j = 0; j < R; ++j)
            {
                const int s = R == 8 ? kRev[j] : kRev[2 * j];
                x[j] = loadBlock(in + 2 * (g + s * sub + k));
            }
            for (int j = 1; j < R; ++j, t += 8)
                x[j] = twiddled<Inverse>(x[j], t);
            if (R == 4)
                dft4<Inverse>(x[0], x[1], x[2], x[3], y);
            else
                dft8<Inverse>(x, y);
            for (int j = 0; j < R; ++j)
            {
                float* p = out + 2 * (g + j * sub + k);
                if (O == Out::Split)
                    storeBlock(p, y[j]);
                else if (O == Out::SplitU)
                    storeBlockU(p, y[j]);
                else
                    storeInterleaved(p, y[j]);
            }
        }
    }
    return t;
}

template <bool Inverse, Out O>
const float* runStage(int radix, const float* in, float* out, int64_t count, int64_t sub, const float* tw)
{
    return radix == 8 ? stage<8, Inverse, O>(in, out, count, sub, tw)
                      : stage<4, Inverse, O>(in, out, count, sub, tw);
}

// Stages after the first on the working array; the last writes `dst` in the requested form.
template <bool Inverse> void laterStages(float* work, float* dst, int32_t count, const float* tw, Out last)
{
    int32_t radix[16];
    const int stages = vpk::wide::class4StagePlan(__builtin_ctz(static_cast<unsigned>(count)), radix);
    int64_t sub = 4;
    for (int st = 0; st < stages - 1; ++st)
    {
        tw = runStage<Inverse, Out::Split>(radix[st], work, work, count, sub, tw);
        sub *= radix[st];
    }
    const int r = radix[stages - 1];
    if (last == Out::Interleaved)
        runStage<Inverse, Out::Interleaved>(r, work, dst, count, sub, tw);
    else if (last == Out::Split)
        runStage<Inverse, Out::Split>(r, work, dst, count, sub, tw);
    else
        runStage<Inverse, Out::SplitU>(r, work, dst, count, sub, tw);
}

bool aligned16(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15u) == 0;
}

// Fused kernel: natural-order input gathered through the index table into the first radix-4 stage.
template <bool Inverse>
void fused(const VpComplexF32* src, VpComplexF32* dst, int32_t count, const float* tw, const int32_t* index,
           void* work)
{
    const auto* x = reinterpret_cast<const float*>(src);
    auto* d = reinterpret_cast<float*>(dst);
    float* w = (static_cast<const void*>(src) != dst && aligned16(dst)) ? d : static_cast<float*>(work);
    const int32_t quarter = count / 4;
    for (int32_t b = 0; b < quarter; b += 4)
    {
        // Butterflies b .. b + 3 side by side, one per lane.
        const Cv y0 = loadInterleaved(x + 2 * b), y1 = loadInterleaved(x + 2 * (b + quarter)),
                 y2 = loadInterleaved(x + 2 * (b + 2 * quarter)),
                 y3 = loadInterleaved(x + 2 * (b + 3 * quarter));
        Cv y[4];
        dft4<Inverse>(y0, y1, y2, y3, y);
        __m128 r0 = y[0].re, r1 = y[1].re, r2 = y[2].re, r3 = y[3].re;
        __m128 i0 = y[0].im, i1 = y[1].im, i2 = y[2].im, i3 = y[3].im;
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
        storeBlock(w + 4 * index[b], {r0, i0});
        storeBlock(w + 4 * index[b + 1], {r1, i1});
        storeBlock(w + 4 * index[b + 2], {r2, i2});
        storeBlock(w + 4 * index[b + 3], {r3, i3});
    }
    laterStages<Inverse>(w, d, count, tw, Out::Interleaved);
}

// Permuted kernel: bit-reversed input in place; each run of four values is (y0, y2, y1, y3) of one
// first-stage butterfly. Four runs go side by side, one per lane, through the same butterfly as the fused
// kernel's, so both give the same bits.
template <bool Inverse>
void permuted(VpComplexF32* data, int32_t count, const float* tw, void* work, int32_t layout)
{
    auto* d = reinterpret_cast<float*>(data);
    const bool inPlace = aligned16(d);
    float* w = inPlace ? d : static_cast<float*>(work);
    for (int32_t m = 0; m < count; m += 16)
    {
        Cv v0 = loadInterleaved(d + 2 * m), v1 = loadInterleaved(d + 2 * m + 8),
           v2 = loadInterleaved(d + 2 * m + 16), v3 = loadInterleaved(d + 2 * m + 24);
        _MM_TRANSPOSE4_PS(v0.re, v1.re, v2.re, v3.re);
        _MM_TRANSPOSE4_PS(v0.im, v1.im, v2.im, v3.im);
        Cv y[4];
        dft4<Inverse>(v0, v2, v1, v3, y);
        _MM_TRANSPOSE4_PS(y[0].re, y[1].re, y[2].re, y[3].re);
        _MM_TRANSPOSE4_PS(y[0].im, y[1].im, y[2].im, y[3].im);
        for (int r = 0; r < 4; ++r)
            storeBlock(w + 2 * m + 8 * r, y[r]);
    }
    laterStages<Inverse>(w, d, count, tw,
                         layout == 1 ? Out::Interleaved : (inPlace ? Out::Split : Out::SplitU));
}
} // namespace
} // namespace vpk::VP_CLASS_NS::medium
