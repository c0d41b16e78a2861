// FFT transforms on every processor class: accuracy against a long-double reference for every order and
// scaling flag, and the bit-identities (in place, offsets, allocated work buffer).
// Classes 4 and 5 also around the borders of their order plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "core/dispatch_tables.h"
#include "fft/fft_kernels.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::CLD;

using Floats = vptest::AlignedFloats;

class Spec
{
  public:
    Spec(bool real, int order, int flag) : real_(real)
    {
        status = real ? vp_fft_real_create_f32(&spec, order, flag, 0)
                      : vp_fft_complex_create_c32(&spec, order, flag, 0);
        int32_t size = 0;
        if (status == VP_OK)
            (real ? vp_fft_real_get_buffer_size_f32 : vp_fft_complex_get_buffer_size_c32)(spec, &size);
        work.resize(static_cast<size_t>(size) + 1);
    }
    ~Spec()
    {
        if (spec != nullptr)
            (real_ ? vp_fft_real_free_f32 : vp_fft_complex_free_c32)(spec);
    }
    Spec(const Spec&) = delete;
    Spec& operator=(const Spec&) = delete;
    // An odd address: the transforms must move it up to a 32-byte boundary themselves.
    void* workBuffer() { return work.data() + 1; }

    VpFftSpec* spec = nullptr;
    VpStatus status;
    std::vector<unsigned char> work;

  private:
    bool real_;
};

VpStatus forward(bool real, const float* s, float* d, VpFftSpec* spec, void* work)
{
    return real ? vp_fft_real_forward_f32(s, d, spec, work)
                : vp_fft_complex_forward_c32(reinterpret_cast<const VpComplexF32*>(s),
                                             reinterpret_cast<VpComplexF32*>(d), spec, work);
}
VpStatus inverse(bool real, const float* s, float* d, VpFftSpec* spec, void* work)
{
    return real ? vp_fft_real_inverse_f32(s, d, spec, work)
                : vp_fft_complex_inverse_c32(reinterpret_cast<const VpComplexF32*>(s),
                                             reinterpret_cast<VpComplexF32*>(d), spec, work);
}

// Inputs and long-double results, computed once per (kind, order) and shared by every class and flag.
struct Case
{
    std::vector<float> fwdIn, invIn;
    std::vector<CLD> fwdOut, invOut; // real: bins 0..N/2 of the forward; samples of the inverse (as re)
};

const Case& referenceCase(bool real, int order)
{
    static std::map<std::pair<bool, int>, Case> cache;
    auto it = cache.find({real, order});
    if (it != cache.end())
        return it->second;
    Case c;
    const size_t n = size_t{1} << order;
    const uint32_t seed = static_cast<uint32_t>(order * 2 + (real ? 1 : 0));
    if (real)
    {
        c.fwdIn = vptest::randomFloats(n, seed);
        c.fwdOut = vptest::referenceRealForward(c.fwdIn);
        // A half spectrum whose bin 0 and bin N/2 carry imaginary parts the inverse must ignore.
        c.invIn = vptest::randomFloats(n + 2, seed + 1000);
        c.invIn[1] = 1e3f;
        c.invIn[n + 1] = -1e3f;
        c.invOut = vptest::referenceRealInverse(c.invIn);
    }
    else
    {
        c.fwdIn = vptest::randomFloats(2 * n, seed);
        c.invIn = vptest::randomFloats(2 * n, seed + 1000);
        std::vector<CLD> x(n), y(n);
        for (size_t i = 0; i < n; ++i)
        {
            x[i] = CLD(c.fwdIn[2 * i], c.fwdIn[2 * i + 1]);
            y[i] = CLD(c.invIn[2 * i], c.invIn[2 * i + 1]);
        }
        c.fwdOut = vptest::referenceDft(x, -1);
        c.invOut = vptest::referenceDft(y, +1);
    }
    return cache.emplace(std::make_pair(real, order), std::move(c)).first->second;
}

// Checks forward and inverse of one record against the reference.
void checkAccuracy(bool real, int order, int flag)
{
    SCOPED_TRACE(testing::Message() << (real ? "real" : "complex") << " order " << order << " flag " << flag);
    Spec s(real, order, flag);
    ASSERT_EQ(s.status, VP_OK);
    const Case& c = referenceCase(real, order);
    const size_t n = size_t{1} << order;
    const long double fScale = s.spec->scale_forward ? s.spec->scale : 1.0f;
    const long double iScale = s.spec->scale_inverse ? s.spec->scale : 1.0f;

    Floats out(real ? n + 2 : 2 * n);
    ASSERT_EQ(forward(real, c.fwdIn.data(), out.data(), s.spec, s.workBuffer()), VP_OK);
    EXPECT_LT(vptest::relativeRms(out.data(), c.fwdOut, fScale), vptest::fftBound(order));
    if (real)
    {
        EXPECT_EQ(vptest::bitsOf(out[1]), 0u);
        EXPECT_EQ(vptest::bitsOf(out[n + 1]), 0u);
    }

    Floats back(real ? n + 2 : 2 * n);
    ASSERT_EQ(inverse(real, c.invIn.data(), back.data(), s.spec, s.workBuffer()), VP_OK);
    if (real)
    {
        // Real samples compared as (x, 0) pairs.
        std::vector<float> pairs(2 * n);
        for (size_t i = 0; i < n; ++i)
            pairs[2 * i] = back[i];
        EXPECT_LT(vptest::relativeRms(pairs.data(), c.invOut, iScale), vptest::fftBound(order));
    }
    else
        EXPECT_LT(vptest::relativeRms(back.data(), c.invOut, iScale), vptest::fftBound(order));
}

constexpr int kFlags[4] = {VP_FFT_SCALE_FORWARD, VP_FFT_SCALE_INVERSE, VP_FFT_SCALE_SQRT, VP_FFT_SCALE_NONE};

class FftAccuracy : public vptest::PerClass
{
};

TEST_P(FftAccuracy, RealOrdersUpTo20EveryFlag)
{
    for (int order = 0; order <= 20; ++order)
        for (int flag : kFlags)
            if (order <= 16 || flag == VP_FFT_SCALE_SQRT)
                checkAccuracy(true, order, flag);
}

TEST_P(FftAccuracy, ComplexOrdersUpTo19EveryFlag)
{
    for (int order = 0; order <= 19; ++order)
        for (int flag : kFlags)
            if (order <= 16 || flag == VP_FFT_SCALE_SQRT)
                checkAccuracy(false, order, flag);
}

// The scaling flags left out above at the large orders, and the orders above 20.
TEST_P(FftAccuracy, SlowLargeOrders)
{
    VP_SKIP_UNLESS_SLOW();
    for (int order = 17; order <= 20; ++order)
        for (int flag : kFlags)
        {
            checkAccuracy(true, order, flag);
            checkAccuracy(false, order - 1, flag);
        }
    for (int order = 21; order <= 23; ++order)
    {
        checkAccuracy(true, order, VP_FFT_SCALE_INVERSE);
        checkAccuracy(false, order, VP_FFT_SCALE_FORWARD);
    }
}

// Complex order 25 is the first with a second split level: an impulse at index 1 must give every twiddle
// e^(-2πik/N), and the inverse with flag 2 must bring random data back.
TEST_P(FftAccuracy, SlowRecursionLevel)
{
    VP_SKIP_UNLESS_SLOW();
    const int order = 25;
    const size_t n = size_t{1} << order;
    Spec s(false, order, VP_FFT_SCALE_INVERSE);
    ASSERT_EQ(s.status, VP_OK);
    Floats a(2 * n), b(2 * n);
    a[2] = 1.0f;
    ASSERT_EQ(forward(false, a.data(), b.data(), s.spec, s.workBuffer()), VP_OK);
    double worst = 0;
    for (size_t k = 0; k < n; ++k)
    {
        const double angle = -6.283185307179586 * static_cast<double>(k) / static_cast<double>(n);
        worst = std::max(worst, std::hypot(b[2 * k] - std::cos(angle), b[2 * k + 1] - std::sin(angle)));
    }
    EXPECT_LT(worst, 1e-6);
    const auto x = vptest::randomFloats(2 * n, 99u);
    a.assign(x);
    ASSERT_EQ(forward(false, a.data(), a.data(), s.spec, s.workBuffer()), VP_OK);
    ASSERT_EQ(inverse(false, a.data(), b.data(), s.spec, s.workBuffer()), VP_OK);
    double num = 0, den = 0;
    for (size_t i = 0; i < 2 * n; ++i)
    {
        num += (b[i] - x[i]) * (b[i] - x[i]);
        den += x[i] * x[i];
    }
    EXPECT_LT(std::sqrt(num / den), 2 * vptest::fftBound(order));
}

VP_INSTANTIATE_PER_CLASS(FftAccuracy);

// In place, offsets of 8 and 16 bytes and a work buffer allocated per call all give the bits of the
// aligned out-of-place transform.
class FftIdentity : public vptest::PerClass
{
};

void checkIdentities(bool real, int order, int flag)
{
    SCOPED_TRACE(testing::Message() << (real ? "real" : "complex") << " order " << order << " flag " << flag);
    Spec s(real, order, flag);
    ASSERT_EQ(s.status, VP_OK);
    const size_t n = size_t{1} << order;
    const size_t len = real ? n + 2 : 2 * n;
    const auto in = vptest::randomFloats(len, 77u + static_cast<uint32_t>(order));
    for (int dir = 0; dir < 2; ++dir)
    {
        auto run = dir == 0 ? forward : inverse;
        Floats src(len), ref(len);
        src.assign(in);
        ASSERT_EQ(run(real, src.data(), ref.data(), s.spec, s.workBuffer()), VP_OK);
        // Real forward: N + 2 floats (2 for N = 1); real inverse: N samples.
        const size_t outLen = real ? (dir == 1 ? n : (n == 1 ? 2 : n + 2)) : len;

        Floats same(len);
        same.assign(in);
        ASSERT_EQ(run(real, same.data(), same.data(), s.spec, s.workBuffer()), VP_OK);
        EXPECT_EQ(std::memcmp(same.data(), ref.data(), outLen * 4), 0) << "in place, direction " << dir;

        Floats own(len);
        ASSERT_EQ(run(real, src.data(), own.data(), s.spec, nullptr), VP_OK);
        EXPECT_EQ(std::memcmp(own.data(), ref.data(), outLen * 4), 0) << "allocated work, direction " << dir;
        EXPECT_EQ(std::memcmp(src.data(), in.data(), len * 4), 0) << "source changed, direction " << dir;

        for (size_t offset : {8u, 16u})
        {
            Floats s2(len, offset), d2(len, offset + 8);
            s2.assign(in);
            ASSERT_EQ(run(real, s2.data(), d2.data(), s.spec, s.workBuffer()), VP_OK);
            EXPECT_EQ(std::memcmp(d2.data(), ref.data(), outLen * 4), 0) << "offset " << offset;
            Floats inPlace(len, offset);
            inPlace.assign(in);
            ASSERT_EQ(run(real, inPlace.data(), inPlace.data(), s.spec, s.workBuffer()), VP_OK);
            EXPECT_EQ(std::memcmp(inPlace.data(), ref.data(), outLen * 4), 0)
                << "in place, offset " << offset;
        }
    }
}

TEST_P(FftIdentity, InPlaceOffsetsAndAllocatedWorkGiveTheSameBits)
{
    // Every order of the small, medium and separate-bit-reversal paths, then one order of each large-order
    // feature: the first large driver (complex 17), the two-level recombination (real 19) and the tiled bit
    // reversal (complex 20).
    for (int order = 0; order <= 17; ++order)
    {
        const int flag = order % 2 == 0 ? VP_FFT_SCALE_SQRT : VP_FFT_SCALE_NONE;
        checkIdentities(true, order, flag);
        checkIdentities(false, order, flag);
    }
    checkIdentities(true, 19, VP_FFT_SCALE_FORWARD);
    checkIdentities(false, 20, VP_FFT_SCALE_INVERSE);
}

// Classes 2 and 3 reach their large-order features at other orders: class 2's first large order
// (index-table bit reversal) and its first tiled one under a real spectrum (tiles gathered from the
// source, two-level recombination); class 3's tiles with the input copied first.
TEST_P(FftIdentity, OwnLargeOrdersOfClassesTwoAndThree)
{
    if (cls() != 2 && cls() != 3)
        GTEST_SKIP() << "classes 2 and 3 only";
    checkIdentities(false, 18, VP_FFT_SCALE_SQRT);
    checkIdentities(true, 20, VP_FFT_SCALE_NONE);
}

VP_INSTANTIATE_PER_CLASS(FftIdentity);

class FftEdges : public vptest::PerClass
{
};

TEST_P(FftEdges, OrdersZeroAndOne)
{
    for (int flag : kFlags)
    {
        SCOPED_TRACE(flag);
        Spec one(true, 0, flag);
        const float f = one.spec->scale;
        const bool sf = one.spec->scale_forward != 0, si = one.spec->scale_inverse != 0;
        float x0[1] = {3.0f}, spec0[2] = {-1.0f, -1.0f}, back0[1] = {0.0f};
        ASSERT_EQ(vp_fft_real_forward_f32(x0, spec0, one.spec, nullptr), VP_OK);
        EXPECT_EQ(spec0[0], sf ? 3.0f * f : 3.0f);
        EXPECT_EQ(bitsOf(spec0[1]), 0u);
        const float in0[2] = {5.0f, 99.0f}; // the imaginary part is ignored
        ASSERT_EQ(vp_fft_real_inverse_f32(in0, back0, one.spec, nullptr), VP_OK);
        EXPECT_EQ(back0[0], si ? 5.0f * f : 5.0f);

        Spec two(true, 1, flag);
        const float g = two.spec->scale;
        float x1[2] = {3.0f, 1.0f}, spec1[4] = {-1, -1, -1, -1}, back1[2];
        ASSERT_EQ(vp_fft_real_forward_f32(x1, spec1, two.spec, nullptr), VP_OK);
        const float want1[4] = {sf ? 4.0f * g : 4.0f, 0.0f, sf ? 2.0f * g : 2.0f, 0.0f};
        EXPECT_EQ(std::memcmp(spec1, want1, sizeof want1), 0);
        const float in1[4] = {4.0f, 7.0f, 2.0f, -7.0f};
        ASSERT_EQ(vp_fft_real_inverse_f32(in1, back1, two.spec, nullptr), VP_OK);
        EXPECT_EQ(back1[0], si ? 6.0f * g : 6.0f);
        EXPECT_EQ(back1[1], si ? 2.0f * g : 2.0f);
    }
}

// Unscaled forward then unscaled inverse gives N·x; flag 2 gives x; flag 4 gives x within the precision
// of the approximate 1/sqrt(N) applied twice.
TEST_P(FftEdges, RoundTrips)
{
    for (int order : {3, 5, 6, 7, 12, 16, 17})
    {
        const size_t n = size_t{1} << order;
        const auto x = vptest::randomFloats(n, 5u);
        for (int flag : {VP_FFT_SCALE_NONE, VP_FFT_SCALE_INVERSE, VP_FFT_SCALE_SQRT})
        {
            SCOPED_TRACE(testing::Message() << "order " << order << " flag " << flag);
            Spec s(true, order, flag);
            std::vector<float> spec(n + 2), back(n);
            ASSERT_EQ(vp_fft_real_forward_f32(x.data(), spec.data(), s.spec, s.workBuffer()), VP_OK);
            ASSERT_EQ(vp_fft_real_inverse_f32(spec.data(), back.data(), s.spec, s.workBuffer()), VP_OK);
            const double gain = flag == VP_FFT_SCALE_NONE ? static_cast<double>(n) : 1.0;
            const double tol = flag == VP_FFT_SCALE_SQRT ? 2e-6 : 4e-7 * order;
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR(back[i] / gain, x[i], tol) << i;
        }
    }
}

VP_INSTANTIATE_PER_CLASS(FftEdges);
} // namespace
} // namespace KQ_UNITY_ID

// The class-4 and class-5 transforms around the borders of their order plans: the last mixed-radix order
// and the first large ones (index-table and tiled bit reversal, copy-then-permute out of place), with the
// public operation under a forced class against the class's own variant.
namespace KQ_UNITY_ID::wide
{
namespace
{
using Transform = VpStatus (*)(const float*, float*, const VpFftSpec*, void*);

struct ClassOps
{
    int cls;
    Transform realForward, realInverse, complexForward, complexInverse;
};

template <VpStatus (*F)(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*)>
VpStatus asFloats(const float* src, float* dst, const VpFftSpec* spec, void* work)
{
    return F(reinterpret_cast<const VpComplexF32*>(src), reinterpret_cast<VpComplexF32*>(dst), spec, work);
}

const ClassOps kClass4{4, vp_fft_real_forward_f32_sse41, vp_fft_real_inverse_f32_sse41,
                       asFloats<vp_fft_complex_forward_c32_sse41>,
                       asFloats<vp_fft_complex_inverse_c32_sse41>};
const ClassOps kClass5{5, vp_fft_real_forward_f32_avx, vp_fft_real_inverse_f32_avx,
                       asFloats<vp_fft_complex_forward_c32_avx>, asFloats<vp_fft_complex_inverse_c32_avx>};
const Transform kPublic[4] = {vp_fft_real_forward_f32, vp_fft_real_inverse_f32,
                              asFloats<vp_fft_complex_forward_c32>, asFloats<vp_fft_complex_inverse_c32>};

std::vector<float> randomData(size_t count, unsigned seed)
{
    std::vector<float> v(count);
    uint32_t x = seed * 2654435761u + 1;
    for (float& f : v)
    {
        x = x * 1664525u + 1013904223u;
        f = static_cast<float>(static_cast<int32_t>(x >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    }
    return v;
}

// One (kind, order) on one class: the public operation equals the class variant bit for bit, in place
// equals out of place, the source of an out-of-place call is untouched, and forward then inverse (the
// inverse scaled) returns the input.
void checkOrder(const ClassOps& c, bool real, int order)
{
    SCOPED_TRACE(testing::Message() << "class " << c.cls << (real ? " real" : " complex") << " order "
                                    << order);
    vptest::CpuClassGuard guard(c.cls);
    VpFftSpec* spec = nullptr;
    ASSERT_EQ(real ? vp_fft_real_create_f32(&spec, order, VP_FFT_SCALE_INVERSE, 0)
                   : vp_fft_complex_create_c32(&spec, order, VP_FFT_SCALE_INVERSE, 0),
              VP_OK);
    int32_t workBytes = 0;
    ASSERT_EQ(real ? vp_fft_real_get_buffer_size_f32(spec, &workBytes)
                   : vp_fft_complex_get_buffer_size_c32(spec, &workBytes),
              VP_OK);
    std::vector<unsigned char> work(static_cast<size_t>(workBytes) + 1);
    const size_t n = size_t{1} << order;
    const size_t len = real ? n + 2 : 2 * n;
    const std::vector<float> in = randomData(len, static_cast<unsigned>(order));
    const Transform own[2] = {real ? c.realForward : c.complexForward,
                              real ? c.realInverse : c.complexInverse};
    const Transform pub[2] = {kPublic[real ? 0 : 2], kPublic[real ? 1 : 3]};

    std::vector<float> src = in, spectrum(len), viaPublic(len), same = in;
    ASSERT_EQ(own[0](src.data(), spectrum.data(), spec, work.data()), VP_OK);
    EXPECT_EQ(src, in) << "source changed";
    ASSERT_EQ(pub[0](src.data(), viaPublic.data(), spec, nullptr), VP_OK);
    EXPECT_EQ(std::memcmp(viaPublic.data(), spectrum.data(), len * 4), 0) << "public forward";
    ASSERT_EQ(own[0](same.data(), same.data(), spec, work.data()), VP_OK);
    EXPECT_EQ(std::memcmp(same.data(), spectrum.data(), len * 4), 0) << "in place forward";

    const size_t outLen = real ? n : len;
    std::vector<float> back(len), backPublic(len);
    const std::vector<float> held = spectrum;
    ASSERT_EQ(own[1](spectrum.data(), back.data(), spec, work.data()), VP_OK);
    EXPECT_EQ(spectrum, held) << "spectrum changed";
    ASSERT_EQ(pub[1](spectrum.data(), backPublic.data(), spec, work.data()), VP_OK);
    EXPECT_EQ(std::memcmp(backPublic.data(), back.data(), outLen * 4), 0) << "public inverse";
    ASSERT_EQ(own[1](spectrum.data(), spectrum.data(), spec, nullptr), VP_OK);
    EXPECT_EQ(std::memcmp(spectrum.data(), back.data(), outLen * 4), 0) << "in place inverse";
    double num = 0, den = 0;
    for (size_t i = 0; i < outLen; ++i)
    {
        num += (back[i] - in[i]) * (back[i] - in[i]);
        den += in[i] * in[i];
    }
    EXPECT_LT(std::sqrt(num / den), 2 * 2e-7 * order);
    EXPECT_EQ(real ? vp_fft_real_free_f32(spec) : vp_fft_complex_free_c32(spec), VP_OK);
}

bool runnable(const ClassOps& c)
{
    return vptest::canRun(c.cls);
}
} // namespace

// Class 4: mixed radix up to complex order 17, the large driver from 18 (index-table bit reversal) and
// tiles from 19; class 5: mixed radix up to 18, the large driver (tiled) from 19.
TEST(FftWideTransforms, PlanBordersAndDispatch)
{
    struct Case
    {
        const ClassOps* ops;
        bool real;
        int order;
    };
    for (const Case& t : {Case{&kClass4, false, 17}, Case{&kClass4, false, 18}, Case{&kClass4, false, 19},
                          Case{&kClass4, true, 18}, Case{&kClass4, true, 19}, Case{&kClass5, false, 18},
                          Case{&kClass5, false, 19}, Case{&kClass5, true, 19}, Case{&kClass5, true, 20},
                          Case{&kClass4, true, 7}, Case{&kClass5, true, 7}, Case{&kClass5, true, 8},
                          Case{&kClass5, false, 6}, Case{&kClass5, false, 7}})
        if (runnable(*t.ops))
            checkOrder(*t.ops, t.real, t.order);
}

// The larger orders: both split widths, the copy before an out-of-place permutation (order 23 and up).
TEST(FftWideTransforms, SlowLargeOrders)
{
    VP_SKIP_UNLESS_SLOW();
    for (const ClassOps* c : {&kClass4, &kClass5})
        if (runnable(*c))
            for (int order = 20; order <= 23; ++order)
                checkOrder(*c, false, order);
}
} // namespace KQ_UNITY_ID::wide
