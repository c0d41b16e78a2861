// The class-4 and class-5 transforms around the borders of their order plans: the last mixed-radix order
// and the first large ones (index-table and tiled bit reversal, copy-then-permute out of place), with the
// public operation under a forced class against the class's own variant. Accuracy at every order is
// checked for every class in fft_transform_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/dispatch_tables.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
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
} // namespace KQ_UNITY_ID
