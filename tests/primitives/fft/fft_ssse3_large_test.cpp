// Large-order drivers of the class 2 and class 3 FFT kernel sets, called directly on specs their spec
// init builds: against the long-double FFT, in place equal to out of place, the source left unchanged;
// and the helpers they call (column gather and scatter, copy, scaling).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "fft/ssse3/fft_large_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CLD;

// No slack behind the array.
struct Aligned : vptest::AlignedFloats
{
    explicit Aligned(size_t count) : AlignedFloats(count, 0, 0) {}
};

using SizesFn = VpStatus (*)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*);
using InitFn = VpStatus (*)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*);
using DriverFn = void (*)(const VpFftSpec*, const VpComplexF32*, VpComplexF32*, int32_t, void*);

struct KernelClass
{
    const char* name;
    int firstLarge;
    SizesFn sizes;
    InitFn init;
    DriverFn forward, inverse;
};

const KernelClass kClass2 = {"class 2",
                             18,
                             vpk_fft_complex_spec_sizes_c32_ssse3,
                             vpk_fft_complex_spec_init_c32_ssse3,
                             vpk_fft_large_forward_c32_ssse3,
                             vpk_fft_large_inverse_c32_ssse3};
const KernelClass kClass3 = {"class 3",
                             16,
                             vpk_fft_complex_spec_sizes_c32_movbe,
                             vpk_fft_complex_spec_init_c32_movbe,
                             vpk_fft_large_forward_c32_movbe,
                             vpk_fft_large_inverse_c32_movbe};

// A complex spec of the class with its work buffer.
struct Spec
{
    Spec(const KernelClass& k, int order, int flag)
    {
        int32_t specBytes = 0, initBytes = 0, workBytes = 0;
        EXPECT_EQ(VP_OK, k.sizes(order, flag, 0, &specBytes, &initBytes, &workBytes));
        block.resize(static_cast<size_t>(specBytes));
        initBuffer.resize(static_cast<size_t>(initBytes) + 1);
        work.resize(static_cast<size_t>(workBytes) + 1);
        EXPECT_EQ(VP_OK, k.init(&spec, order, flag, 0, block.data(), initBuffer.data()));
    }
    void* workBuffer()
    {
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(work.data()) + 31) & ~uintptr_t{31});
    }
    std::vector<unsigned char> block, initBuffer, work;
    VpFftSpec* spec = nullptr;
};

std::vector<CLD> asComplex(const std::vector<float>& x)
{
    std::vector<CLD> c(x.size() / 2);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = CLD(x[2 * i], x[2 * i + 1]);
    return c;
}

// One direction of one order: out of place from an aligned source, then in place; both against the
// long-double FFT (times the spec's factor when this direction is scaled), bit-identical to each other,
// the source unchanged.
void checkDriver(const KernelClass& k, int order, int flag, bool inverse)
{
    SCOPED_TRACE(std::string(k.name) + " order " + std::to_string(order) + " flag " + std::to_string(flag) +
                 (inverse ? " inverse" : " forward"));
    const size_t n = size_t{1} << order;
    Spec s(k, order, flag);
    ASSERT_NE(s.spec, nullptr);
    const std::vector<float> x = vptest::randomFloats(2 * n, 17u + static_cast<uint32_t>(order));
    Aligned src(2 * n), dst(2 * n), inPlace(2 * n);
    std::memcpy(src.data(), x.data(), 8 * n);
    std::memcpy(inPlace.data(), x.data(), 8 * n);
    const DriverFn run = inverse ? k.inverse : k.forward;
    run(s.spec, src.complex(), dst.complex(), order, s.workBuffer());
    EXPECT_EQ(0, std::memcmp(src.data(), x.data(), 8 * n)) << "source changed";
    run(s.spec, inPlace.complex(), inPlace.complex(), order, s.workBuffer());
    EXPECT_EQ(0, std::memcmp(inPlace.data(), dst.data(), 8 * n)) << "in place differs from out of place";

    std::vector<CLD> want = vptest::referenceDft(asComplex(x), inverse ? 1 : -1);
    const bool scaled = inverse ? s.spec->scale_inverse != 0 : s.spec->scale_forward != 0;
    if (scaled)
        for (CLD& v : want)
            v *= static_cast<long double>(s.spec->scale);
    EXPECT_LT(vptest::relativeRms(dst.data(), want), vptest::fftBound(order));
}

void checkOrders(const KernelClass& k, std::initializer_list<int> orders)
{
    for (int order : orders)
    {
        checkDriver(k, order, VP_FFT_SCALE_NONE, false);
        checkDriver(k, order, order % 2 ? VP_FFT_SCALE_INVERSE : VP_FFT_SCALE_SQRT, true);
    }
}

// Class 2: index-table bit reversal at 18, tiles gathered from the source at 19..21 (split 4, then 8 from
// 20), the input copied in chunks from 22. Class 3: the whole input copied first at 16, tiles from 17
// (gathered from the source up to 18), split 6 and the input copied in chunks at 19 and 20, split 8 above.
TEST(FftSsse3Large, DriversAgreeWithTheReferenceInPlaceAndOutOfPlace)
{
    checkOrders(kClass2, {18, 19});
    checkOrders(kClass3, {16, 17, 19});
}

TEST(FftSsse3Large, SlowDriversUpToOrder22)
{
    VP_SKIP_UNLESS_SLOW();
    checkOrders(kClass2, {20, 21, 22});
    checkOrders(kClass3, {18, 20, 21, 22});
}

// The first orders whose sub-transforms are split again (depth tables 0 and 1 both read): class 3 from 24
// (sub-transforms of order 16), class 2 from 26 (order 18). Scaled forward, compared with an impulse.
TEST(FftSsse3Large, SlowSecondSplitLevel)
{
    VP_SKIP_UNLESS_SLOW();
    for (const auto& [k, order] : {std::pair{&kClass3, 24}, std::pair{&kClass2, 26}})
    {
        SCOPED_TRACE(k->name);
        const size_t n = size_t{1} << order;
        Spec s(*k, order, VP_FFT_SCALE_NONE);
        Aligned a(2 * n);
        std::memset(a.data(), 0, 8 * n);
        a.data()[2] = 1.0f; // x[1] = 1: X[k] = e^(-2 pi i k / N)
        k->forward(s.spec, a.complex(), a.complex(), order, s.workBuffer());
        double worst = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double angle = -6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
            worst = std::max(
                worst, std::hypot(a.data()[2 * i] - std::cos(angle), a.data()[2 * i + 1] - std::sin(angle)));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

TEST(FftSsse3Large, SplitGatherAndScatterUseTheBlockSplitLayout)
{
    // Two rows of 16 columns from separate real and imaginary arrays with a row stride of 24 floats.
    std::vector<float> re(48), im(48);
    for (int i = 0; i < 48; ++i)
        re[i] = static_cast<float>(i), im[i] = static_cast<float>(-i - 1);
    Aligned buffer(64);
    for (auto gatherFn : {vpk_fft_gather_split_c32_ssse3, vpk_fft_gather_split_c32_movbe})
    {
        gatherFn(re.data(), im.data(), buffer.data(), 24, 2, 16);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 16; ++c)
            {
                const float* group = buffer.data() + 2 * (r * 16 + c / 4 * 4);
                ASSERT_EQ(group[c % 4], re[r * 24 + c]);
                ASSERT_EQ(group[4 + c % 4], im[r * 24 + c]);
            }
        std::vector<float> re2(48, 7.0f), im2(48, 7.0f);
        vpk_fft_scatter_split_c32_ssse3(re2.data(), im2.data(), buffer.data(), 24, 2, 16);
        for (int i = 0; i < 48; ++i)
        {
            const bool inside = i % 24 < 16;
            EXPECT_EQ(re2[i], inside ? re[i] : 7.0f) << i;
            EXPECT_EQ(im2[i], inside ? im[i] : 7.0f) << i;
        }
    }
}

TEST(FftSsse3Large, ScatterTurnsBlocksIntoPairsOnlyWhenFinal)
{
    Aligned buffer(16), out(40);
    for (int i = 0; i < 16; ++i)
        buffer.data()[i] = static_cast<float>(i);
    // One row of eight values to a destination at an odd complex offset (unaligned stores).
    vpk_fft_scatter_columns_c32_ssse3(reinterpret_cast<VpComplexF32*>(out.data() + 2), buffer.complex(), 0, 1,
                                      8, 1);
    const float pairs[16] = {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15};
    EXPECT_EQ(0, std::memcmp(out.data() + 2, pairs, sizeof pairs));
    vpk_fft_scatter_columns_c32_ssse3(reinterpret_cast<VpComplexF32*>(out.data() + 2), buffer.complex(), 0, 1,
                                      8, 0);
    EXPECT_EQ(0, std::memcmp(out.data() + 2, buffer.data(), 64));
}

TEST(FftSsse3Large, CopyAndScalingHelpers)
{
    float data[5] = {1.0f, -2.0f, NAN, INFINITY, -0.0f};
    float copy[5] = {};
    EXPECT_EQ(VP_ERR_NULL_PTR, vpk_fft_copy_bytes_ssse3(nullptr, copy, 4));
    EXPECT_EQ(VP_ERR_SIZE, vpk_fft_copy_bytes_ssse3(data, copy, 0));
    EXPECT_EQ(VP_OK, vpk_fft_copy_bytes_ssse3(data, copy, sizeof data));
    EXPECT_EQ(0, std::memcmp(data, copy, sizeof data));
    // An input beyond a small reported cache takes the streaming copy: the same bytes, at any offsets.
    {
        vptest::FakeCpu cpu;
        cpu.setVendor("GenuineIntel", 4);
        cpu.set(2, 0, {0x4301, 0, 0, 0});                          // leaf 2: one 512 KiB cache
        cpu.set(4, 0, {3 | (1u << 26), (7u << 22) | 63, 1023, 0}); // leaf 4: 512 KiB unified, 2 cores
        const size_t n = 0x280000 + 24;                            // 2.5 MiB of complex values
        std::vector<unsigned char> in(n + 16), out(n + 32, 0xA5);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
        for (size_t so : {0, 8})
            for (size_t dOff : {0, 8, 24})
            {
                std::fill(out.begin(), out.end(), 0xA5);
                ASSERT_EQ(VP_OK, vpk_fft_copy_bytes_ssse3(in.data() + so, out.data() + dOff,
                                                          static_cast<int32_t>(n)));
                ASSERT_EQ(0, std::memcmp(out.data() + dOff, in.data() + so, n)) << so << " " << dOff;
                ASSERT_TRUE(vptest::bytesAre(out.data(), dOff, 0xA5) &&
                            vptest::bytesAre(out.data() + dOff + n, out.size() - dOff - n, 0xA5));
            }
    }

    EXPECT_EQ(VP_ERR_NULL_PTR, vpk_fft_mul_scalar_inplace_f32_ssse3(2.0f, nullptr, 5));
    EXPECT_EQ(VP_ERR_SIZE, vpk_fft_mul_scalar_inplace_f32_ssse3(2.0f, copy, 0));
    // 1 leaves every bit alone (the NaN keeps its payload, -0 its sign).
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(1.0f, copy, 5));
    EXPECT_EQ(0, std::memcmp(data, copy, sizeof data));
    // Any other value multiplies, NaN included.
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(-0.5f, copy, 5));
    EXPECT_EQ(copy[0], -0.5f);
    EXPECT_EQ(copy[1], 1.0f);
    EXPECT_TRUE(std::isnan(copy[2]));
    EXPECT_EQ(copy[3], -INFINITY);
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(NAN, copy, 5));
    EXPECT_TRUE(std::isnan(copy[0]) && std::isnan(copy[4]));
    // 0 clears, even infinities and NaNs, to +0.
    std::memcpy(copy, data, sizeof data);
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(0.0f, copy, 5));
    const float zeros[5] = {};
    EXPECT_EQ(0, std::memcmp(copy, zeros, sizeof zeros));
}
} // namespace
} // namespace KQ_UNITY_ID
