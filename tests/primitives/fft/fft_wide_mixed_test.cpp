// Mixed-radix FFT kernels of classes 4 and 5, called directly with tables from their builders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fft/sse41_avx/fft_wide_kernels.h"
#include "support/processor_class.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CLD;

using Full = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const float*, const int32_t*, void*);
using Permuted = void (*)(VpComplexF32*, int32_t, const float*, void*, int32_t);
using TwiddleBuilder = float* (*)(int32_t, const float*, int32_t, float*);

struct MixedSet
{
    int cls;
    int lanes;    // V of the split layout, and the alignment (4·V bytes) that keeps work unused
    int minOrder; // full kernels
    int maxOrder;
    int minPermuted;
    Full full[2]; // forward, inverse
    Permuted permuted[2];
    TwiddleBuilder twiddles;
};

const MixedSet kSets[] = {
    {4,
     4,
     3,
     17,
     6,
     {vpk_fft_mixed_radix_forward_c32_sse41, vpk_fft_mixed_radix_inverse_c32_sse41},
     {vpk_fft_mixed_radix_forward_permuted_c32_sse41, vpk_fft_mixed_radix_inverse_permuted_c32_sse41},
     vpk_fft_mixed_radix_twiddles_ssse3},
    {5,
     8,
     6,
     18,
     12,
     {vpk_fft_mixed_radix_forward_c32_avx, vpk_fft_mixed_radix_inverse_c32_avx},
     {vpk_fft_mixed_radix_forward_permuted_c32_avx, vpk_fft_mixed_radix_inverse_permuted_c32_avx},
     vpk_fft_mixed_radix_twiddles_avx},
};

using Buf = vptest::AlignedFloats;

// The spec tables a kernel of order n reads: bit-reversal index table and the class's twiddle table.
struct Tables
{
    Tables(const MixedSet& set, int n)
    {
        const int sineOrder = n > 10 ? n : 10;
        const float* sine = vp_tab_fft_quarter_sine;
        if (n > 10)
        {
            sineStore.resize((size_t{1} << n) / 4 + 64);
            float* s = vpk::nextBoundary(sineStore.data());
            vpk_fft_sine_table_avx(n, s);
            sine = s;
        }
        indexStore.resize((size_t{1} << n) / 4 + 16);
        vpk_fft_bitrev_index_table_sse2(n, indexStore.data());
        twStore.resize(2 * (size_t{1} << n) + 16);
        tw = vpk::nextBoundary(twStore.data());
        set.twiddles(n, sine, sineOrder, tw);
    }
    const int32_t* index() const { return indexStore.data(); }
    std::vector<float> sineStore, twStore;
    std::vector<int32_t> indexStore;
    float* tw;
};

class FftWideMixed : public ::testing::TestWithParam<int>
{
  protected:
    const MixedSet& set() const { return kSets[GetParam()]; }
    void SetUp() override
    {
        if (!vptest::canRun(set().cls))
            GTEST_SKIP() << "processor cannot run class " << set().cls;
    }

    // Forward and inverse of random data against the long-double transform.
    void checkAgainstReference(int n)
    {
        SCOPED_TRACE(n);
        const size_t count = size_t{1} << n;
        const Tables t(set(), n);
        const auto in = vptest::randomFloats(2 * count, 40u + static_cast<uint32_t>(n));
        std::vector<CLD> x(count);
        for (size_t i = 0; i < count; ++i)
            x[i] = CLD(in[2 * i], in[2 * i + 1]);
        for (int dir = 0; dir < 2; ++dir)
        {
            Buf src(2 * count), dst(2 * count);
            std::memcpy(src.data(), in.data(), 8 * count);
            // Out of place into an aligned destination: no work buffer needed.
            set().full[dir](src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw, t.index(),
                            nullptr);
            EXPECT_LT(vptest::relativeRms(dst.data(), vptest::referenceDft(x, dir == 0 ? -1 : 1)),
                      vptest::fftBound(n))
                << (dir == 0 ? "forward" : "inverse");
            EXPECT_EQ(std::memcmp(src.data(), in.data(), 8 * count), 0);
        }
    }

    // The permuted kernels on the bit-reversed input give the full kernel's bits: interleaved with natural
    // order 1, the same values in the split layout otherwise; at aligned and unaligned data.
    void checkPermuted(int n)
    {
        SCOPED_TRACE(n);
        const size_t count = size_t{1} << n;
        const size_t lanes = static_cast<size_t>(set().lanes);
        const Tables t(set(), n);
        const auto in = vptest::randomFloats(2 * count, 7u);
        Buf src(2 * count), work(2 * count);
        std::memcpy(src.data(), in.data(), 8 * count);
        for (int dir = 0; dir < 2; ++dir)
        {
            Buf full(2 * count);
            set().full[dir](src.complex(), full.complex(), static_cast<int32_t>(count), t.tw, t.index(),
                            work.data());
            for (size_t offset : {size_t{0}, size_t{4}, size_t{16}})
            {
                for (int32_t natural : {1, 0})
                {
                    Buf data(2 * count, offset);
                    vpk_fft_bitrev_c32_sse2(src.complex(), data.complex(), static_cast<int32_t>(count),
                                            t.index());
                    set().permuted[dir](data.complex(), static_cast<int32_t>(count), t.tw, work.data(),
                                        natural);
                    if (natural == 1)
                    {
                        ASSERT_EQ(std::memcmp(data.data(), full.data(), 8 * count), 0) << "offset " << offset;
                        continue;
                    }
                    for (size_t b = 0; b < count / lanes; ++b)
                        for (size_t l = 0; l < lanes; ++l)
                        {
                            const size_t k = b * lanes + l;
                            ASSERT_EQ(vptest::bitsOf(data.data()[2 * lanes * b + l]),
                                      vptest::bitsOf(full.data()[2 * k]))
                                << "offset " << offset << " value " << k;
                            ASSERT_EQ(vptest::bitsOf(data.data()[2 * lanes * b + lanes + l]),
                                      vptest::bitsOf(full.data()[2 * k + 1]))
                                << "offset " << offset << " value " << k;
                        }
                }
            }
        }
    }
};

// Every order of the full kernels; both sides of the class-4 switch to the wide first stage (512/1024) and
// of the class-5 blocked schedule (2048/4096) lie inside.
TEST_P(FftWideMixed, FullKernelsAgainstTheReference)
{
    for (int n = set().minOrder; n <= set().maxOrder; ++n)
        checkAgainstReference(n);
}

// In place, destination off the vector alignment (both use the work buffer) and sources at 4- and 8-byte
// offsets all give the bits of the plain out-of-place call.
TEST_P(FftWideMixed, InPlaceAndUnalignedPointersGiveTheSameBits)
{
    const size_t vectorBytes = 4 * static_cast<size_t>(set().lanes);
    for (int n : {set().minOrder, 7, 9, 10, 11, 12, 13})
    {
        SCOPED_TRACE(n);
        const size_t count = size_t{1} << n;
        const auto cnt = static_cast<int32_t>(count);
        const Tables t(set(), n);
        const auto in = vptest::randomFloats(2 * count, 3u);
        for (int dir = 0; dir < 2; ++dir)
        {
            Buf src(2 * count), want(2 * count), work(2 * count);
            std::memcpy(src.data(), in.data(), 8 * count);
            set().full[dir](src.complex(), want.complex(), cnt, t.tw, t.index(), nullptr);

            Buf same(2 * count);
            std::memcpy(same.data(), in.data(), 8 * count);
            set().full[dir](same.complex(), same.complex(), cnt, t.tw, t.index(), work.data());
            EXPECT_EQ(std::memcmp(same.data(), want.data(), 8 * count), 0) << "in place";

            for (size_t offset : {size_t{8}, vectorBytes / 2})
            {
                Buf dst(2 * count, offset);
                set().full[dir](src.complex(), dst.complex(), cnt, t.tw, t.index(), work.data());
                EXPECT_EQ(std::memcmp(dst.data(), want.data(), 8 * count), 0) << "dst offset " << offset;
            }
            for (size_t offset : {size_t{4}, size_t{8}})
            {
                Buf shifted(2 * count, offset), dst(2 * count);
                std::memcpy(shifted.data(), in.data(), 8 * count);
                set().full[dir](shifted.complex(), dst.complex(), cnt, t.tw, t.index(), nullptr);
                EXPECT_EQ(std::memcmp(dst.data(), want.data(), 8 * count), 0) << "src offset " << offset;
            }
        }
    }
}

TEST_P(FftWideMixed, PermutedKernelsGiveTheFullKernelsBits)
{
    for (int n : {set().minPermuted, set().minPermuted + 1, 14, set().maxOrder})
        checkPermuted(n);
}

// No rounding can enter these: an impulse at 0 gives exact ones, a constant c gives exactly N·c at bin 0
// and +-0 elsewhere (a stray twiddle or scale would show).
TEST_P(FftWideMixed, ImpulseAndConstantAreExact)
{
    for (int n : {set().minOrder, 10, 13})
    {
        SCOPED_TRACE(n);
        const size_t count = size_t{1} << n;
        const Tables t(set(), n);
        for (int dir = 0; dir < 2; ++dir)
        {
            Buf src(2 * count), dst(2 * count);
            src.data()[0] = 1.0f;
            set().full[dir](src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw, t.index(),
                            nullptr);
            for (size_t k = 0; k < count; ++k)
                ASSERT_TRUE(dst.data()[2 * k] == 1.0f && dst.data()[2 * k + 1] == 0.0f)
                    << "impulse, bin " << k;
            for (size_t k = 0; k < count; ++k)
            {
                src.data()[2 * k] = 0.75f;
                src.data()[2 * k + 1] = -0.5f;
            }
            set().full[dir](src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw, t.index(),
                            nullptr);
            EXPECT_EQ(dst.data()[0], 0.75f * static_cast<float>(count));
            EXPECT_EQ(dst.data()[1], -0.5f * static_cast<float>(count));
            for (size_t k = 1; k < count; ++k)
                ASSERT_TRUE(dst.data()[2 * k] == 0.0f && dst.data()[2 * k + 1] == 0.0f)
                    << "constant, bin " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, FftWideMixed, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 0 ? std::string("sse41") : std::string("avx"); });

// Eight points (class 4 only) need neither table nor work buffer, also in place at odd float offsets.
TEST(FftWideMixedEight, NoTablesInPlaceOrNot)
{
    if (!vptest::canRun(4))
        GTEST_SKIP();
    const auto in = vptest::randomFloats(16, 9u);
    std::vector<CLD> x(8);
    for (size_t i = 0; i < 8; ++i)
        x[i] = CLD(in[2 * i], in[2 * i + 1]);
    const Full kernels[2] = {vpk_fft_mixed_radix_forward_c32_sse41, vpk_fft_mixed_radix_inverse_c32_sse41};
    for (int dir = 0; dir < 2; ++dir)
    {
        Buf src(16, 4), dst(16, 12);
        std::memcpy(src.data(), in.data(), 64);
        kernels[dir](src.complex(), dst.complex(), 8, nullptr, nullptr, nullptr);
        EXPECT_LT(vptest::relativeRms(dst.data(), vptest::referenceDft(x, dir == 0 ? -1 : 1)),
                  vptest::fftBound(3));
        kernels[dir](src.complex(), src.complex(), 8, nullptr, nullptr, nullptr);
        EXPECT_EQ(std::memcmp(src.data(), dst.data(), 64), 0);
    }
}
} // namespace
} // namespace KQ_UNITY_ID
