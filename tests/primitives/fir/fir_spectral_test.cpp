// The FIR's packed spectral routines: the packed transforms give the bits of the real FFT of the same
// FFT copy (bin N/2 moved into element 1), invert each other, allocate a work buffer only when none is
// given; the spectrum and pair multiplies match the scalar formulas bit for bit.
#include <cmath>
#include <vector>

#include "core/dispatch_tables.h"
#include "fir/fir_copies.h"
#include "primitives/fir/fir_model.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace firtest;
using vptest::bitsOf;
using vptest::HeapRecorder;

using Transform = VpStatus (*)(const float*, float*, const VpFftSpec*, void*);
using SpectrumMul = VpStatus (*)(const float*, float*, int32_t);
using PairMul = void (*)(const VpComplexF32*, VpComplexF32*, uint32_t);
using PairMul3 = void (*)(const VpComplexF32*, const VpComplexF32*, VpComplexF32*, uint32_t);

struct Routines
{
    Transform forward, inverse;
    SpectrumMul mul;
    PairMul pairs;
    PairMul3 pairs3;
    // The real FFT operations of the FFT copy the routines drive, and its create (whose records they read).
    Transform fftForward, fftInverse;
    VpStatus (*create)(VpFftSpec**, int32_t, int32_t, uint32_t);
};

Routines routinesOf(int cls)
{
    // Classes 2 and 3 share one FIR copy, which makes and runs class 3's FFT records.
    const int fft = cls == 2 ? 3 : cls;
    return {vpk_fir_fft_forward_packed_f32_copies[cls],
            vpk_fir_fft_inverse_packed_f32_copies[cls],
            vpk_fir_mul_packed_spectrum_f32_copies[cls],
            vpk_fir_mul_inplace_c32_copies[cls],
            vpk_fir_mul_c32_copies[cls],
            vp_dispatch_fft_real_forward_f32[fft],
            vp_dispatch_fft_real_inverse_f32[fft],
            vp_dispatch_fft_real_create_f32[fft]};
}

class FirSpectral : public vptest::PerClass
{
  protected:
    Routines r() const { return routinesOf(cls()); }
};

struct Spec
{
    VpFftSpec* s = nullptr;
    Spec(const Routines& r, int order, int flag = VP_FFT_SCALE_INVERSE)
    {
        EXPECT_EQ(r.create(&s, order, flag, 0), VP_OK);
    }
    ~Spec() { vp_fft_real_free_f32(s); }
    Spec(const Spec&) = delete;
    Spec& operator=(const Spec&) = delete;
    std::vector<unsigned char> work() const
    {
        int32_t size = 0;
        vp_fft_real_get_buffer_size_f32(s, &size);
        return std::vector<unsigned char>(static_cast<size_t>(size) + 1);
    }
};

void mulRef(const float* a, const float* b, float* out)
{
    const float re = a[0] * b[0] - a[1] * b[1];
    const float im = a[1] * b[0] + a[0] * b[1];
    out[0] = re;
    out[1] = im;
}

TEST_P(FirSpectral, PairMultipliesMatchTheFormula)
{
    for (uint32_t count = 0; count < 12; ++count)
    {
        const std::vector<float> a = vptest::randomFloats(2 * count + 2, count);
        const std::vector<float> b = vptest::randomFloats(2 * count + 2, count + 50);
        std::vector<float> inPlace(b), out(2 * count + 2, 7.0f), expect(2 * count + 2);
        for (uint32_t k = 0; k < count; ++k)
            mulRef(&a[2 * k], &b[2 * k], &expect[2 * k]);
        // Offset by one pair so the vector steps see unaligned data.
        r().pairs(reinterpret_cast<const VpComplexF32*>(a.data() + 2),
                  reinterpret_cast<VpComplexF32*>(&inPlace[2]), 0);
        r().pairs(reinterpret_cast<const VpComplexF32*>(a.data()),
                  reinterpret_cast<VpComplexF32*>(inPlace.data()), count);
        r().pairs3(reinterpret_cast<const VpComplexF32*>(a.data()),
                   reinterpret_cast<const VpComplexF32*>(b.data()),
                   reinterpret_cast<VpComplexF32*>(out.data()), count);
        for (uint32_t i = 0; i < 2 * count; ++i)
        {
            ASSERT_EQ(bitsOf(inPlace[i]), bitsOf(expect[i])) << "count " << count << " element " << i;
            ASSERT_EQ(bitsOf(out[i]), bitsOf(expect[i])) << "count " << count << " element " << i;
        }
        ASSERT_EQ(out[2 * count], 7.0f);
    }
}

// Element 0 is real; with even n element 1 is the real bin N/2, with odd n it starts the first pair.
TEST_P(FirSpectral, PackedSpectrumMultiply)
{
    for (int n : {1, 2, 3, 4, 5, 9, 10, 17, 18, 64})
    {
        const std::vector<float> f = vptest::randomFloats(n, n);
        const std::vector<float> g0 = vptest::randomFloats(n, n + 9);
        std::vector<float> g(g0), expect(g0);
        expect[0] = g0[0] * f[0];
        int first = 1;
        if (n % 2 == 0)
        {
            expect[1] = g0[1] * f[1];
            first = 2;
        }
        for (int k = first; k + 1 < n; k += 2)
            mulRef(&f[k], &g0[k], &expect[k]);
        ASSERT_EQ(r().mul(f.data(), g.data(), n), VP_OK);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(bitsOf(g[i]), bitsOf(expect[i])) << "n " << n << " element " << i;
    }
    float x[2] = {1, 2};
    EXPECT_EQ(r().mul(nullptr, x, 2), VP_ERR_NULL_PTR);
    EXPECT_EQ(r().mul(x, nullptr, 2), VP_ERR_NULL_PTR);
    EXPECT_EQ(r().mul(x, x, 0), VP_ERR_SIZE);
}

// Every order path of each FFT copy (unrolled real, unrolled complex, fused mixed radix, separate bit
// reversal, large driver; class 5 starts it at 20): the packed forward equals the copy's real forward with
// bins 0 and N/2 packed, the packed inverse its real inverse, in place and out of place.
TEST_P(FirSpectral, SameBitsAsTheRealFft)
{
    for (int order : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 16, 17, 18, 19, 20})
    {
        SCOPED_TRACE(order);
        for (int flag : {VP_FFT_SCALE_INVERSE, VP_FFT_SCALE_FORWARD})
        {
            if (order > 10 && flag == VP_FFT_SCALE_FORWARD)
                continue;
            Spec spec(r(), order, flag);
            std::vector<unsigned char> work = spec.work();
            const int n = 1 << order;
            const std::vector<float> x = vptest::randomFloats(n, order);
            std::vector<float> packed(n), half(n + 2), back(n), ref(n);
            ASSERT_EQ(r().forward(x.data(), packed.data(), spec.s, work.data() + 1), VP_OK);
            ASSERT_EQ(r().fftForward(x.data(), half.data(), spec.s, nullptr), VP_OK);
            ASSERT_EQ(bitsOf(packed[0]), bitsOf(half[0]));
            if (n > 1)
            {
                ASSERT_EQ(bitsOf(packed[1]), bitsOf(half[n]));
            }
            for (int i = 2; i < n; ++i)
                ASSERT_EQ(bitsOf(packed[i]), bitsOf(half[i])) << "element " << i;

            std::vector<float> inPlace(x);
            ASSERT_EQ(r().forward(inPlace.data(), inPlace.data(), spec.s, work.data()), VP_OK);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bitsOf(inPlace[i]), bitsOf(packed[i])) << "in place, element " << i;

            ASSERT_EQ(r().inverse(packed.data(), back.data(), spec.s, work.data()), VP_OK);
            ASSERT_EQ(r().fftInverse(half.data(), ref.data(), spec.s, nullptr), VP_OK);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bitsOf(back[i]), bitsOf(ref[i])) << "inverse, element " << i;
            ASSERT_EQ(r().inverse(packed.data(), packed.data(), spec.s, work.data()), VP_OK);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bitsOf(packed[i]), bitsOf(ref[i])) << "inverse in place, element " << i;
        }
    }
}

// Against a double DFT, and back: a FIR spec (inverse scaled by 1/N) returns the input.
TEST_P(FirSpectral, ForwardIsTheDftAndInverseUndoesIt)
{
    for (int order : {3, 6, 8, 11})
    {
        Spec spec(r(), order);
        const int n = 1 << order;
        const std::vector<float> x = vptest::randomFloats(n, 40 + order);
        std::vector<float> y(n), z(n);
        ASSERT_EQ(r().forward(x.data(), y.data(), spec.s, nullptr), VP_OK);
        for (int k = 0; k <= n / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < n; ++j)
            {
                const double a = -2.0 * M_PI * static_cast<double>((static_cast<int64_t>(k) * j) % n) / n;
                re += x[j] * std::cos(a);
                im += x[j] * std::sin(a);
            }
            const double tol = 2e-6 * n;
            const float gotRe = k == 0 ? y[0] : k == n / 2 ? y[1] : y[2 * k];
            ASSERT_NEAR(gotRe, re, tol) << "order " << order << " bin " << k;
            if (k != 0 && k != n / 2)
            {
                ASSERT_NEAR(y[2 * k + 1], im, tol) << "order " << order << " bin " << k;
            }
        }
        ASSERT_EQ(r().inverse(y.data(), z.data(), spec.s, nullptr), VP_OK);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(z[i], x[i], 1e-5) << "order " << order;
    }
}

TEST_P(FirSpectral, WorkBufferAllocatedOnlyWhenNoneIsGiven)
{
    Spec spec(r(), 10);
    ASSERT_GT(spec.s->work_buffer_size, 0);
    std::vector<unsigned char> work = spec.work();
    std::vector<float> x = vptest::randomFloats(1024, 1), y(1024);
    {
        HeapRecorder heap;
        ASSERT_EQ(r().forward(x.data(), y.data(), spec.s, work.data()), VP_OK);
        ASSERT_EQ(r().inverse(y.data(), y.data(), spec.s, work.data()), VP_OK);
        EXPECT_EQ(heap.mallocCalls, 0);
    }
    for (Transform t : {r().forward, r().inverse})
    {
        HeapRecorder heap;
        ASSERT_EQ(t(x.data(), y.data(), spec.s, nullptr), VP_OK);
        EXPECT_EQ(heap.mallocCalls, 1);
        EXPECT_EQ(heap.freeCalls, 1);
        heap.failAll = true;
        EXPECT_EQ(t(x.data(), y.data(), spec.s, nullptr), VP_ERR_MEMORY);
    }
    // The unrolled real kernels of small orders need no buffer.
    Spec small(r(), 4);
    HeapRecorder heap;
    ASSERT_EQ(r().forward(x.data(), y.data(), small.s, nullptr), VP_OK);
    EXPECT_EQ(heap.mallocCalls, 0);
}

TEST_P(FirSpectral, Checks)
{
    Spec spec(r(), 8);
    VpFftSpec* complex = nullptr;
    ASSERT_EQ(vp_fft_complex_create_c32(&complex, 7, VP_FFT_SCALE_INVERSE, 0), VP_OK);
    std::vector<float> x(256), y(256);
    for (Transform t : {r().forward, r().inverse})
    {
        EXPECT_EQ(t(nullptr, nullptr, nullptr, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(t(nullptr, y.data(), complex, nullptr), VP_ERR_CONTEXT) << "the kind before the arrays";
        EXPECT_EQ(t(nullptr, y.data(), spec.s, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(t(x.data(), nullptr, spec.s, nullptr), VP_ERR_NULL_PTR);
    }
    vp_fft_complex_free_c32(complex);
}

VP_INSTANTIATE_PER_CLASS(FirSpectral);
} // namespace
} // namespace KQ_UNITY_ID
