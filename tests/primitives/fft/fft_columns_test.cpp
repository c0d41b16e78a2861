// Class-4 kernels on separate real and imaginary arrays and the eight-column transform: each returns the
// interleaved mixed-radix kernel's bits.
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
// offset in floats; no slack behind the array.
struct Buf : vptest::AlignedFloats
{
    // The base class takes its offset in bytes, hence the factor 4: offset 1 puts data() 4 bytes
    // past the start an offset of 0 would give.
    explicit Buf(size_t count, size_t offset = 0) : AlignedFloats(count, 4 * offset, 0) {}
};

using TwiddleBuilder = float* (*)(int32_t, const float*, int32_t, float*);

// Bit-reversal index and mixed-radix twiddle tables of order n (class 4's unless another builder is given).
struct Tables
{
    // Everything a kernel of 2^n points reads besides its input. The builder must belong to the
    // class whose kernels will read tw, which is why kClasses pairs the two; the default suits the
    // class-4 tests.
    explicit Tables(int n, TwiddleBuilder builder = vpk_fft_mixed_radix_twiddles_ssse3)
    {
        // The builder is told the order of the sine table separately from n. Orders up to 10 share
        // the constant table of order 10, so n = 6 passes (6, 10); larger orders compute their own
        // table, so n = 12 passes (12, 12).
        const int sineOrder = n > 10 ? n : 10;
        const float* sine = vp_tab_fft_quarter_sine;
        if (n > 10)
        {
            // A quarter period is 2^n / 4 floats; the extra 64 leave room for nextBoundary to move
            // the start forward. For n = 12 that is 1024 + 64.
            sineStore.resize((size_t{1} << n) / 4 + 64);
            float* s = vpk::nextBoundary(sineStore.data());
            vpk_fft_sine_table_sse41(n, s);
            sine = s;
        }
        index.resize((size_t{1} << n) / 4 + 16);
        vpk_fft_bitrev_index_table_sse2(n, index.data());
        // Two floats for each of the 2^n points, plus 16 floats so that moving tw up to the
        // boundary still leaves the full table inside the vector.
        twStore.resize(2 * (size_t{1} << n) + 16);
        tw = vpk::nextBoundary(twStore.data());
        builder(n, sine, sineOrder, tw);
    }
    std::vector<float> sineStore, twStore;
    std::vector<int32_t> index;
    // Points into twStore and owns nothing. A copied Tables would keep the source's address here,
    // so each test builds its tables in place and keeps them alive through the kernel calls.
    float* tw;
};

using Full = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const float*, const int32_t*, void*);
using FullArrays = void (*)(const float*, const float*, float*, float*, int32_t, const float*, const int32_t*,
                            void*);
using Permuted = void (*)(VpComplexF32*, int32_t, const float*, void*, int32_t);
using PermutedArrays = void (*)(float*, float*, uint64_t, const float*, void*);

// The separate-array kernels of a class beside the interleaved ones they must match.
struct ClassKernels
{
    // Given to canRun before a row is used, so one list can hold classes the processor lacks.
    int cls;
    TwiddleBuilder twiddles;
    Full full[2]; // forward, inverse
    FullArrays fullArrays[2];
    Permuted permuted[2];
    PermutedArrays permutedArrays[2];
    // Base-2 logarithms of the lengths to run. They are kept apart because the two kernel families
    // are exercised over different ranges.
    std::vector<int> fullOrders, permutedOrders;
};

// In each pair, element 0 is forward and element 1 inverse. The tests index all pairs and
// kDirection with the same dir, so a swapped pair would compare opposite transforms.
const ClassKernels kClasses[] = {
    {4,
     vpk_fft_mixed_radix_twiddles_ssse3,
     {vpk_fft_mixed_radix_forward_c32_sse41, vpk_fft_mixed_radix_inverse_c32_sse41},
     {vpk_fft_mixed_radix_forward_real_imag_f32_sse41, vpk_fft_mixed_radix_inverse_real_imag_f32_sse41},
     {vpk_fft_mixed_radix_forward_permuted_c32_sse41, vpk_fft_mixed_radix_inverse_permuted_c32_sse41},
     {vpk_fft_mixed_radix_forward_permuted_real_imag_f32_sse41,
      vpk_fft_mixed_radix_inverse_permuted_real_imag_f32_sse41},
     {3, 4, 5, 6, 10, 13},
     {6, 9, 12}},
    // Both ends of class 5's ranges, and both sides of its 2048-value block schedule.
    {5,
     vpk_fft_mixed_radix_twiddles_avx,
     {vpk_fft_mixed_radix_forward_c32_avx, vpk_fft_mixed_radix_inverse_c32_avx},
     {vpk_fft_mixed_radix_forward_real_imag_f32_avx, vpk_fft_mixed_radix_inverse_real_imag_f32_avx},
     {vpk_fft_mixed_radix_forward_permuted_c32_avx, vpk_fft_mixed_radix_inverse_permuted_c32_avx},
     {vpk_fft_mixed_radix_forward_permuted_real_imag_f32_avx,
      vpk_fft_mixed_radix_inverse_permuted_real_imag_f32_avx},
     {6, 11, 12, 18},
     {12, 13, 18}},
};
// The class-4 reference for the eight-column tests, which run outside the kClasses loop.
const Full kFull[2] = {vpk_fft_mixed_radix_forward_c32_sse41, vpk_fft_mixed_radix_inverse_c32_sse41};
const char* const kDirection[2] = {"forward", "inverse"};

// The interleaved kernel's result for count values, out of place into aligned memory.
std::vector<float> interleavedResult(Full full, const std::vector<float>& in, const Tables& t)
{
    // Two floats make one complex value, so the length follows from the input, and 8 * count below
    // is its size in bytes.
    const size_t count = in.size() / 2;
    Buf src(2 * count), dst(2 * count), work(2 * count);
    std::memcpy(src.data(), in.data(), 8 * count);
    full(src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw, t.index.data(), work.data());
    // The result is copied out because dst releases its memory on return.
    return std::vector<float>(dst.data(), dst.data() + 2 * count);
}

// Both destinations need room for in.size() / 2 floats; nothing is written past that, so buffers
// without slack are enough.
void split(const std::vector<float>& in, float* re, float* im)
{
    for (size_t i = 0; i < in.size() / 2; ++i)
    {
        re[i] = in[2 * i];
        im[i] = in[2 * i + 1];
    }
}

// Compares bit patterns, not values: +0 and -0 count as different, and a NaN equals only a NaN
// with the same bits. The == operator would decide both cases the other way.
bool matches(const std::vector<float>& want, const float* re, const float* im)
{
    for (size_t i = 0; i < want.size() / 2; ++i)
        if (std::memcmp(&want[2 * i], re + i, 4) != 0 || std::memcmp(&want[2 * i + 1], im + i, 4) != 0)
            return false;
    return true;
}

class FftWideColumns : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no class-4 instruction
        // is reached on a processor without them.
        if (!vptest::canRun(4))
            GTEST_SKIP() << "processor cannot run class 4";
    }
};
} // namespace

// Uses no fixture because the classes have different requirements: each row asks canRun for
// itself, and one that cannot run is passed over without skipping the others.
TEST(FftWideSplitArrays, FullKernelsGiveTheInterleavedBits)
{
    for (const ClassKernels& k : kClasses)
    {
        if (!vptest::canRun(k.cls))
            continue;
        for (int n : k.fullOrders)
        {
            const size_t count = size_t{1} << n;
            const Tables t(n, k.twiddles);
            // The seed depends on the order alone, so a failure can be repeated, and both
            // directions transform the same values.
            const auto in = vptest::randomFloats(2 * count, 17u + static_cast<uint32_t>(n));
            for (int dir = 0; dir < 2; ++dir)
            {
                SCOPED_TRACE(std::string(kDirection[dir]) + " class " + std::to_string(k.cls) + " order " +
                             std::to_string(n));
                // The reference comes from the same class and the same tables as the kernel under
                // test. Bits are not compared between classes.
                const auto want = interleavedResult(k.full[dir], in, t);
                // Shared by all the calls below, so later ones find the leftovers of earlier ones
                // in it; the result must not depend on its initial contents.
                Buf work(2 * count);
                // Out of place at several float offsets of the four arrays, then in place.
                for (size_t off : {0, 1, 2})
                {
                    // The offsets give re, im, outRe and outIm different relative alignments: 0,
                    // 2, 0, 1 floats for off = 0, then 1, 1, 1, 1, then 2, 0, 2, 1.
                    Buf re(count, off), im(count, 2 - off), outRe(count, off), outIm(count, 1);
                    split(in, re.data(), im.data());
                    k.fullArrays[dir](re.data(), im.data(), outRe.data(), outIm.data(),
                                      static_cast<int32_t>(count), t.tw, t.index.data(), work.data());
                    EXPECT_TRUE(matches(want, outRe.data(), outIm.data())) << "offset " << off;
                    // Reuses re and im as input without filling them again, so this check also
                    // fails if the out-of-place call changed its source arrays.
                    k.fullArrays[dir](re.data(), im.data(), re.data(), im.data(), static_cast<int32_t>(count),
                                      t.tw, t.index.data(), work.data());
                    EXPECT_TRUE(matches(want, re.data(), im.data())) << "in place, offset " << off;
                }
                if (n == 3)
                {
                    // Eight points read no table and no work buffer.
                    Buf re(count), im(count);
                    // Fresh arrays are needed because the in-place calls above have overwritten
                    // theirs with the spectrum.
                    split(in, re.data(), im.data());
                    k.fullArrays[dir](re.data(), im.data(), re.data(), im.data(), 8, nullptr, nullptr,
                                      nullptr);
                    EXPECT_TRUE(matches(want, re.data(), im.data())) << "without tables";
                }
            }
        }
    }
}

// Both kernels get the same values in the same sequence, so the test compares them without
// reordering anything itself.
TEST(FftWideSplitArrays, PermutedKernelsGiveTheInterleavedBits)
{
    for (const ClassKernels& k : kClasses)
    {
        if (!vptest::canRun(k.cls))
            continue;
        for (int n : k.permutedOrders)
        {
            const size_t count = size_t{1} << n;
            const Tables t(n, k.twiddles);
            const auto in = vptest::randomFloats(2 * count, 5u + static_cast<uint32_t>(n));
            for (int dir = 0; dir < 2; ++dir)
            {
                SCOPED_TRACE(std::string(kDirection[dir]) + " class " + std::to_string(k.cls) + " order " +
                             std::to_string(n));
                Buf data(2 * count), work(2 * count);
                // The permuted kernels work in place, so the input is copied first; in stays
                // intact for the split arrays of every later offset.
                std::memcpy(data.data(), in.data(), 8 * count);
                k.permuted[dir](data.complex(), static_cast<int32_t>(count), t.tw, work.data(), 1);
                const std::vector<float> want(data.data(), data.data() + 2 * count);
                for (size_t off : {0, 1})
                {
                    // im stays 3 floats off, so at least one of the two arrays is off a 16-byte
                    // boundary in both rounds.
                    Buf re(count, off), im(count, 3);
                    split(in, re.data(), im.data());
                    k.permutedArrays[dir](re.data(), im.data(), count, t.tw, work.data());
                    EXPECT_TRUE(matches(want, re.data(), im.data())) << "offset " << off;
                }
            }
        }
    }
}

// Two four-column calls and one combine pass against the interleaved kernel of 8N points, in the four
// combinations of interleaved or separate input and output.
TEST_F(FftWideColumns, EightColumnsGiveTheFullKernelBits)
{
    using Columns = void (*)(const float*, float*, uint64_t, const float*, const int32_t*, void*);
    using ColumnsArrays =
        void (*)(const float*, const float*, float*, uint64_t, const float*, const int32_t*);
    using Combine = void (*)(float*, float*, uint64_t, uint64_t, const float*);
    using CombineArrays = void (*)(const float*, float*, float*, uint64_t, int32_t, const float*);
    const Columns columns[2] = {vpk_fft_four_columns_forward_c32_sse41,
                                vpk_fft_four_columns_inverse_c32_sse41};
    const ColumnsArrays columnsArrays[2] = {vpk_fft_four_columns_forward_real_imag_f32_sse41,
                                            vpk_fft_four_columns_inverse_real_imag_f32_sse41};
    const Combine combine[2] = {vpk_fft_combine_columns_forward_c32_sse41,
                                vpk_fft_combine_columns_inverse_c32_sse41};
    const CombineArrays combineArrays[2] = {vpk_fft_combine_columns_forward_real_imag_f32_sse41,
                                            vpk_fft_combine_columns_inverse_real_imag_f32_sse41};
    for (int total : {9, 10, 11, 12})
    {
        // With 8N = 2^total, each column has N = 2^(total - 3) points. Total 9 gives n = 6, N = 64
        // and 512 values in all.
        const int n = total - 3;
        const size_t count = size_t{1} << n, all = 8 * count;
        // The four-column calls need tables for N points, while the combine pass needs twiddles of
        // the full length 8N.
        const Tables column(n), whole(total);
        // The combine table is the whole table's last radix-8 section, from byte 8N - 32 on.
        const float* combineTw = whole.tw + 2 * count - 8;
        const auto in = vptest::randomFloats(2 * all, 31u + static_cast<uint32_t>(total));
        for (int dir = 0; dir < 2; ++dir)
        {
            const auto want = interleavedResult(kFull[dir], in, whole);
            for (int form = 0; form < 4; ++form)
            {
                SCOPED_TRACE(std::string(kDirection[dir]) + " 8N = 2^" + std::to_string(total) + " form " +
                             std::to_string(form));
                // Bit 0 of form selects separate input arrays and bit 1 separate output arrays:
                // form 1 is split in and interleaved out, form 2 the reverse.
                const bool arraysIn = (form & 1) != 0, arraysOut = (form & 2) != 0;
                // work8 receives the output of both four-column calls, 8N complex values together.
                // buf has the size of one call's output, 4N complex values.
                Buf src(2 * all), re(all), im(all), work8(2 * all), buf(8 * count);
                std::memcpy(src.data(), in.data(), 8 * all);
                split(in, re.data(), im.data());
                for (int half = 0; half < 2; ++half)
                {
                    // Four columns of N complex values are 8N floats, so for N = 64 the second
                    // call writes from float 512 on, directly behind the first. The combine pass
                    // reads both as one array.
                    float* out = work8.data() + 8 * count * half; // 4N complex values per call
                    // The second call starts at column 4. That is 4 floats into each separate
                    // array but 8 floats into interleaved data, where a value takes two.
                    if (arraysIn)
                        columnsArrays[dir](re.data() + 4 * half, im.data() + 4 * half, out, count, column.tw,
                                           column.index.data());
                    else
                        columns[dir](src.data() + 8 * half, out, count, column.tw, column.index.data(),
                                     buf.data());
                }
                if (arraysOut)
                {
                    // The output starts one float off while work8 stays aligned, so the pass has
                    // to store to an unaligned address; the interleaved branch does the same.
                    Buf outRe(all, 1), outIm(all);
                    combineArrays[dir](work8.data(), outRe.data(), outIm.data(), count,
                                       static_cast<int32_t>(count), combineTw);
                    EXPECT_TRUE(matches(want, outRe.data(), outIm.data()));
                }
                else
                {
                    Buf out(2 * all, 1);
                    combine[dir](work8.data(), out.data(), count, count, combineTw);
                    EXPECT_EQ(std::memcmp(out.data(), want.data(), 8 * all), 0);
                }
            }
        }
    }
}

// A four-column call whose destination is off alignment works through the work buffer; the combine pass
// over k in pieces gives the one-call result.
TEST_F(FftWideColumns, UnalignedColumnsAndCombineInPieces)
{
    const int n = 6;
    const size_t count = 64, all = 8 * count;
    const Tables column(n), whole(n + 3);
    const float* combineTw = whole.tw + 2 * count - 8;
    const auto in = vptest::randomFloats(2 * all, 3u);
    const auto want = interleavedResult(kFull[0], in, whole);
    Buf src(2 * all), aligned(2 * all), shifted(2 * all, 1), buf(8 * count);
    std::memcpy(src.data(), in.data(), 8 * all);
    for (int half = 0; half < 2; ++half)
    {
        // Both calls of a pair read the same columns and differ only in the destination, so a
        // mismatch below can come only from how the output is written.
        vpk_fft_four_columns_forward_c32_sse41(src.data() + 8 * half, aligned.data() + 8 * count * half,
                                               count, column.tw, column.index.data(), buf.data());
        vpk_fft_four_columns_forward_c32_sse41(src.data() + 8 * half, shifted.data() + 8 * count * half,
                                               count, column.tw, column.index.data(), buf.data());
    }
    EXPECT_EQ(std::memcmp(aligned.data(), shifted.data(), 8 * all), 0);
    Buf out(2 * all);
    size_t k0 = 0;
    // The pieces add up to N = 64, and k0 takes the values 0, 8 and 28. Each piece is a multiple
    // of four.
    for (size_t piece : {8, 20, 36})
    {
        // Source and destination move by 2 floats per k and the twiddles by 14, so k0 = 8 skips 16
        // and 112 floats. The third argument stays N because the distance between columns does not
        // shrink with the piece.
        vpk_fft_combine_columns_forward_c32_sse41(aligned.data() + 2 * k0, out.data() + 2 * k0, count, piece,
                                                  combineTw + 14 * k0);
        k0 += piece;
    }
    EXPECT_EQ(std::memcmp(out.data(), want.data(), 8 * all), 0);
}

// The largest columns: two four-column calls of 2^17 points and one combine pass give the transform of
// 2^20 points, beyond the interleaved kernel's range, so the long-double reference is the judge.
TEST_F(FftWideColumns, SlowLargestEightColumns)
{
    // Comes before the tables and buffers for 2^20 points are built, so a skipped run costs
    // nothing.
    VP_SKIP_UNLESS_SLOW();
    const int n = 17, total = 20;
    const size_t count = size_t{1} << n, all = 8 * count;
    const Tables column(n), whole(total);
    const float* combineTw = whole.tw + 2 * count - 8;
    const auto in = vptest::randomFloats(2 * all, 9u);
    std::vector<vptest::CLD> x(all);
    // Widens the same float input, so the reference starts from exactly the values the kernels
    // read.
    for (size_t i = 0; i < all; ++i)
        x[i] = {in[2 * i], in[2 * i + 1]};
    Buf src(2 * all), work8(2 * all), out(2 * all);
    std::memcpy(src.data(), in.data(), 8 * all);
    for (int dir = 0; dir < 2; ++dir)
    {
        SCOPED_TRACE(kDirection[dir]);
        // The work buffer can be null here because work8 is aligned and the second half starts
        // 2^20 floats further on, which keeps that alignment.
        for (int half = 0; half < 2; ++half)
            (dir == 0 ? vpk_fft_four_columns_forward_c32_sse41 : vpk_fft_four_columns_inverse_c32_sse41)(
                src.data() + 8 * half, work8.data() + 8 * count * half, count, column.tw, column.index.data(),
                nullptr);
        (dir == 0 ? vpk_fft_combine_columns_forward_c32_sse41 : vpk_fft_combine_columns_inverse_c32_sse41)(
            work8.data(), out.data(), count, count, combineTw);
        // A different algorithm in higher precision rounds differently, so the check is a bound on
        // the relative RMS error and not equality of bits. The sign passed to the reference is -1
        // for forward and +1 for inverse, and neither direction is scaled by 1/N here.
        EXPECT_LT(vptest::relativeRms(out.data(), vptest::referenceDft(x, dir == 0 ? -1 : 1)),
                  vptest::fftBound(total));
    }
}
} // namespace KQ_UNITY_ID
