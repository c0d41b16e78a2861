// Mixed-radix kernels on separate real and imaginary arrays (classes 0-1, 2 and 3): the same bits as the
// class's interleaved kernels for every order, in place or not, at any 4-byte alignment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fft/fft_kernels.h"
#include "fft/fft_split_kernels.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_ssse3_kernels.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using Fused = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const float*, const int32_t*, void*);
using Permuted = void (*)(VpComplexF32*, int32_t, const float*, void*, int32_t);
using SplitFused = void (*)(const float*, const float*, float*, float*, int32_t, const float*, const int32_t*,
                            void*);
using SplitPermuted = void (*)(float*, float*, int32_t, const float*, void*);
using TwiddleBuilder = float* (*)(int32_t, const float*, int32_t, float*);

// Runs each split-array FFT kernel beside its interleaved counterpart on the same random input and
// requires bit-identical results. Tables prepares the twiddles and index table for one class and
// order; checkFused and checkPermuted run the reference kernel first, then the split one, and hand
// both results to expectSameBits. Fused kernels take input in natural order with an index table,
// while permuted ones take input already bit-reversed and work in place. Two further tests cover
// the table-free eight-point path and the agreement of classes 2 and 3.
struct KernelClass
{
    const char* name;
    TwiddleBuilder twiddles;
    // In the four kernel arrays, the index is the dir argument of the checkers: 0 forward, 1
    // inverse.
    Fused fused[2]; // forward, inverse
    Permuted permuted[2];
    SplitFused splitFused[2];
    SplitPermuted splitPermuted[2];
};

// The order is relied on below: entry 0 gives the eight-point reference, and entries 1 and 2 are
// the pair compared with each other.
const KernelClass kClasses[] = {
    {"class 0-1",
     vpk_fft_mixed_radix_twiddles_sse2,
     {vpk_fft_mixed_radix_forward_c32_sse2, vpk_fft_mixed_radix_inverse_c32_sse2},
     {vpk_fft_mixed_radix_forward_permuted_c32_sse2, vpk_fft_mixed_radix_inverse_permuted_c32_sse2},
     {vpk_fft_mixed_radix_forward_split_c32_sse2, vpk_fft_mixed_radix_inverse_split_c32_sse2},
     {vpk_fft_mixed_radix_forward_permuted_split_c32_sse2,
      vpk_fft_mixed_radix_inverse_permuted_split_c32_sse2}},
    {"class 2",
     vpk_fft_mixed_radix_twiddles_ssse3,
     {vpk_fft_mixed_radix_forward_c32_ssse3, vpk_fft_mixed_radix_inverse_c32_ssse3},
     {vpk_fft_mixed_radix_forward_permuted_c32_ssse3, vpk_fft_mixed_radix_inverse_permuted_c32_ssse3},
     {vpk_fft_mixed_radix_forward_split_c32_ssse3, vpk_fft_mixed_radix_inverse_split_c32_ssse3},
     {vpk_fft_mixed_radix_forward_permuted_split_c32_ssse3,
      vpk_fft_mixed_radix_inverse_permuted_split_c32_ssse3}},
    {"class 3",
     vpk_fft_mixed_radix_twiddles_movbe,
     {vpk_fft_mixed_radix_forward_c32_movbe, vpk_fft_mixed_radix_inverse_c32_movbe},
     {vpk_fft_mixed_radix_forward_permuted_c32_movbe, vpk_fft_mixed_radix_inverse_permuted_c32_movbe},
     {vpk_fft_mixed_radix_forward_split_c32_movbe, vpk_fft_mixed_radix_inverse_split_c32_movbe},
     {vpk_fft_mixed_radix_forward_permuted_split_c32_movbe,
      vpk_fft_mixed_radix_inverse_permuted_split_c32_movbe}},
};

using Block = vptest::AlignedFloats;

// The tables a spec of complex order `order` would hold (sine table of order 10 up to order 10).
struct Tables
{
    // Sizes are in elements, with 64 spare in each non-empty table. For order 12 that is 1024 + 64
    // sine values, 8192 + 64 twiddle floats (two per point) and 1024 + 64 index entries. Up to
    // order 10 the sine vector stays empty.
    Tables(const KernelClass& k, int order)
        : sine(order > 10 ? (size_t{1} << order) / 4 + 64 : 0), twiddles((size_t{8} << order) / 4 + 64),
          index((size_t{1} << order) / 4 + 64)
    {
        // Small orders read the fixed order-10 table, which is finer than they need, so the
        // builder is also told the order of the sine table it receives. Above 10 a table of
        // exactly the wanted order is computed first, as the twiddles are derived from it.
        const float* s = vp_tab_fft_quarter_sine;
        int sineOrder = 10;
        if (order > 10)
        {
            vpk_fft_sine_table_sse2(order, sine.data());
            s = sine.data(), sineOrder = order;
        }
        k.twiddles(order, s, sineOrder, twiddles.data());
        // The sine and index tables come from the same builders for each class; only the twiddles
        // use the class's own builder.
        vpk_fft_bitrev_index_table_sse2(order, index.data());
    }
    std::vector<float> sine;
    Block twiddles;
    std::vector<int32_t> index;
};

std::vector<float> bitReversedPairs(const std::vector<float>& x, int order)
{
    // Whole complex values move, so real and imaginary parts stay together: at order 6, i = 1
    // reverses to 32 and x[2], x[3] land in out[64], out[65]. The input must hold 2 << order
    // floats.
    std::vector<float> out(x.size());
    for (uint32_t i = 0; i < (1u << order); ++i)
    {
        uint32_t r = 0;
        for (int b = 0; b < order; ++b)
            r |= ((i >> b) & 1u) << (order - 1 - b);
        out[2 * r] = x[2 * i], out[2 * r + 1] = x[2 * i + 1];
    }
    return out;
}

void expectSameBits(const float* pairs, const float* re, const float* im, size_t n, const std::string& where)
{
    // Comparing bytes tells -0 from +0 and accepts equal NaN patterns, neither of which == would
    // do. Only the first difference is reported, so one bad kernel does not flood the log.
    for (size_t k = 0; k < n; ++k)
        if (std::memcmp(&pairs[2 * k], &re[k], 4) != 0 || std::memcmp(&pairs[2 * k + 1], &im[k], 4) != 0)
        {
            ADD_FAILURE() << where << ": value " << k << " differs";
            return;
        }
}

// Fused: out of place at a 4-byte offset and in place aligned, against the interleaved fused kernel.
void checkFused(const KernelClass& k, int order, int dir)
{
    const size_t n = size_t{1} << order;
    const std::string where =
        std::string(k.name) + (dir ? " inverse" : " forward") + " fused N=" + std::to_string(n);
    Tables t(k, order);
    // The seed depends on the order alone, so the classes and directions are tested on the same
    // data.
    const std::vector<float> x = vptest::randomFloats(2 * n, 5u + static_cast<uint32_t>(order));
    Block src(2 * n), dst(2 * n), work(2 * n), re(n), im(n), outRe(n), outIm(n);
    std::memcpy(src.data(), x.data(), 8 * n);
    // This interleaved result stays in dst and serves as the reference for both split runs below.
    k.fused[dir](reinterpret_cast<VpComplexF32*>(src.data()), reinterpret_cast<VpComplexF32*>(dst.data()),
                 static_cast<int32_t>(n), t.twiddles.data(), t.index.data(), work.data());
    // The four split arrays use offsets 4, 8, 4 and 12, so inputs and outputs do not all share one
    // alignment.
    float* r = re.at(4);
    float* i = im.at(8);
    for (size_t j = 0; j < n; ++j)
        r[j] = x[2 * j], i[j] = x[2 * j + 1];
    k.splitFused[dir](r, i, outRe.at(4), outIm.at(12), static_cast<int32_t>(n), t.twiddles.data(),
                      t.index.data(), work.data());
    expectSameBits(dst.data(), outRe.at(4), outIm.at(12), n, where + " out of place");
    // The inputs are loaded again because this run starts at the beginning of the arrays, not at
    // the offsets used before. The work buffer is not cleared, so leftovers from earlier calls
    // must not affect the result.
    for (size_t j = 0; j < n; ++j)
        re.data()[j] = x[2 * j], im.data()[j] = x[2 * j + 1];
    k.splitFused[dir](re.data(), im.data(), re.data(), im.data(), static_cast<int32_t>(n), t.twiddles.data(),
                      t.index.data(), work.data());
    expectSameBits(dst.data(), re.data(), im.data(), n, where + " in place");
}

// Permuted: against the interleaved permuted kernel with interleaved output.
void checkPermuted(const KernelClass& k, int order, int dir)
{
    const size_t n = size_t{1} << order;
    const std::string where =
        std::string(k.name) + (dir ? " inverse" : " forward") + " permuted N=" + std::to_string(n);
    Tables t(k, order);
    // The permutation a fused kernel does through its index table is done here beforehand, which
    // is why neither permuted call receives that table.
    const std::vector<float> x =
        bitReversedPairs(vptest::randomFloats(2 * n, 9u + static_cast<uint32_t>(order)), order);
    Block data(2 * n), work(2 * n), re(n), im(n);
    std::memcpy(data.data(), x.data(), 8 * n);
    k.permuted[dir](reinterpret_cast<VpComplexF32*>(data.data()), static_cast<int32_t>(n), t.twiddles.data(),
                    work.data(), 1);
    // Odd orders shift the real array by 4 and even orders leave it aligned, so both situations
    // occur over the range of orders.
    float* r = re.at(order % 2 ? 4 : 0);
    float* i = im.at(8);
    for (size_t j = 0; j < n; ++j)
        r[j] = x[2 * j], i[j] = x[2 * j + 1];
    k.splitPermuted[dir](r, i, static_cast<int32_t>(n), t.twiddles.data(), work.data());
    // The split kernel has overwritten its inputs, so r and i now hold the output.
    expectSameBits(data.data(), r, i, n, where);
}

TEST(FftSplit, SameBitsAsTheInterleavedKernelsAtEveryOrder)
{
    // Orders 4 to 17 mean 16 to 131072 points; permuted kernels start at 64 points. A mismatch is
    // not fatal, so the remaining combinations still run.
    for (const KernelClass& k : kClasses)
        for (int dir = 0; dir < 2; ++dir)
        {
            for (int order = 4; order <= 17; ++order)
                checkFused(k, order, dir);
            for (int order = 6; order <= 17; ++order)
                checkPermuted(k, order, dir);
        }
}

TEST(FftSplit, EightPointsNeedNoTablesAndMatchTheInterleavedEightPoints)
{
    // The class 0-1 interleaved kernel has the eight-point path; the split kernels of every class share it.
    const std::vector<float> x = vptest::randomFloats(16, 3u);
    for (int dir = 0; dir < 2; ++dir)
    {
        float out[16];
        // Null tables and a null work buffer are passed deliberately: touching them at this size
        // would crash the test.
        kClasses[0].fused[dir](reinterpret_cast<const VpComplexF32*>(x.data()),
                               reinterpret_cast<VpComplexF32*>(out), 8, nullptr, nullptr, nullptr);
        for (const KernelClass& k : kClasses)
        {
            // Plain stack arrays promise only float alignment, and they are refilled for each
            // class because the kernel runs in place.
            float re[8], im[8];
            for (int j = 0; j < 8; ++j)
                re[j] = x[2 * j], im[j] = x[2 * j + 1];
            k.splitFused[dir](re, im, re, im, 8, nullptr, nullptr, nullptr);
            expectSameBits(out, re, im, 8, std::string(k.name) + (dir ? " inverse" : " forward"));
        }
    }
}

TEST(FftSplit, ClassTwoAndClassThreeCopiesAgree)
{
    const int order = 12;
    const size_t n = size_t{1} << order;
    // Both classes get the tables built by class 2, so a difference can come only from the kernels
    // and not from their twiddle builders.
    Tables t(kClasses[1], order);
    const std::vector<float> x = vptest::randomFloats(2 * n, 21u);
    Block work(2 * n);
    std::vector<float> re[2], im[2];
    for (int c = 0; c < 2; ++c)
    {
        re[c].resize(n), im[c].resize(n);
        for (size_t j = 0; j < n; ++j)
            re[c][j] = x[2 * j], im[c][j] = x[2 * j + 1];
        // Index 1 + c skips class 0-1. Only the forward direction is compared, in place, with each
        // class on its own copy of the input.
        kClasses[1 + c].splitFused[0](re[c].data(), im[c].data(), re[c].data(), im[c].data(),
                                      static_cast<int32_t>(n), t.twiddles.data(), t.index.data(),
                                      work.data());
    }
    EXPECT_EQ(0, std::memcmp(re[0].data(), re[1].data(), 4 * n));
    EXPECT_EQ(0, std::memcmp(im[0].data(), im[1].data(), 4 * n));
}
} // namespace
} // namespace KQ_UNITY_ID
