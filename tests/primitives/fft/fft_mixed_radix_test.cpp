// Mixed-radix FFT kernels called directly: classes 4 and 5 with tables from their builders; classes 2 and 3
// (the same four-lane body as class 4) on their own records, with their recombination and small-kernel
// table entries.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_ssse3_kernels.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"
#include "support/processor_class.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CLD;

using Full = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const float*, const int32_t*, void*);
using Permuted = void (*)(VpComplexF32*, int32_t, const float*, void*, int32_t);
using TwiddleBuilder = float* (*)(int32_t, const float*, int32_t, float*);

// One kernel family described as data, so that a single set of test bodies can run against either
// class. Adding a family means adding a row to kSets, an index to the Values list and a name in
// the suite's naming lambda.
struct MixedSet
{
    // Handed to vptest::canRun; this is the class number, not the position of the set in kSets.
    int cls;
    int lanes;    // V of the split layout, and the alignment (4·V bytes) that keeps work unused
    int minOrder; // full kernels
    int maxOrder;
    // Lowest order at which the permuted kernels are called. It is higher than minOrder in both
    // rows, so the two kernel forms cannot share one range of orders.
    int minPermuted;
    // Indexed by the loop variable dir: 0 pairs with exponent sign -1 in the reference, 1 with +1.
    // Swapping the two entries would make the reference checks fail.
    Full full[2]; // forward, inverse
    Permuted permuted[2];
    // Arguments are the order, a quarter-wave sine table, the order that table was made for, and
    // the destination.
    TwiddleBuilder twiddles;
};

// The position in this array is the test parameter: 0 is the class-4 set and 1 the class-5 set.
// The suite's name generator relies on the same order.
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
    // Builds the tables in the order they depend on each other: the sine table first, since the
    // twiddle builder reads it, and the bit-reversal index on its own.
    Tables(const MixedSet& set, int n)
    {
        // Orders up to 10 share the ready-made sine table, so the builder is told 10 even when n
        // is 3. From 11 on a table of exactly order n is built, and sineOrder equals n.
        const int sineOrder = n > 10 ? n : 10;
        const float* sine = vp_tab_fft_quarter_sine;
        if (n > 10)
        {
            // A quarter wave takes 2^n / 4 floats; the other 64 leave room for nextBoundary to
            // move the start forward. For n = 13 that is 2048 + 64 = 2112 floats.
            sineStore.resize((size_t{1} << n) / 4 + 64);
            float* s = vpk::nextBoundary(sineStore.data());
            vpk_fft_sine_table_avx(n, s);
            sine = s;
        }
        // A quarter of the transform length plus 16 spare entries: for n = 3 this is 8 / 4 + 16 =
        // 18.
        indexStore.resize((size_t{1} << n) / 4 + 16);
        vpk_fft_bitrev_index_table_sse2(n, indexStore.data());
        // Two floats for each of the 2^n points, with 16 more so that the table can start at a
        // boundary inside the vector.
        twStore.resize(2 * (size_t{1} << n) + 16);
        tw = vpk::nextBoundary(twStore.data());
        set.twiddles(n, sine, sineOrder, tw);
    }
    const int32_t* index() const { return indexStore.data(); }
    std::vector<float> sineStore, twStore;
    std::vector<int32_t> indexStore;
    // Points into twStore, not necessarily at its first element. Resizing twStore would leave it
    // dangling, and a copied Tables would still point at the storage of the object it was copied
    // from, so keep these objects local and uncopied.
    float* tw;
};

// The parameter is an index into kSets. The two check functions live in the fixture so that each
// test can choose its own orders while sharing the comparison code.
class FftWideMixed : public ::testing::TestWithParam<int>
{
  protected:
    const MixedSet& set() const { return kSets[GetParam()]; }
    void SetUp() override
    {
        // A skip raised in SetUp keeps googletest from running the test body, so the kernels and
        // the class's twiddle builder are not reached on a processor that lacks the instructions.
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
            // Eight bytes per point: one complex value is two 4-byte floats. The same 8 * count
            // appears in the memcmp calls.
            std::memcpy(src.data(), in.data(), 8 * count);
            // Out of place into an aligned destination: no work buffer needed.
            set().full[dir](src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw, t.index(),
                            nullptr);
            // The exponent sign follows dir, and the permitted error depends on the order n.
            // Neither direction is scaled here, so the kernel output is compared with the plain
            // sum.
            EXPECT_LT(vptest::relativeRms(dst.data(), vptest::referenceDft(x, dir == 0 ? -1 : 1)),
                      vptest::fftBound(n))
                << (dir == 0 ? "forward" : "inverse");
            // An out-of-place call must leave its input untouched, down to the last bit.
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
        // One work buffer serves both directions and all the offsets; nothing may depend on what
        // an earlier call left in it.
        Buf src(2 * count), work(2 * count);
        std::memcpy(src.data(), in.data(), 8 * count);
        for (int dir = 0; dir < 2; ++dir)
        {
            // The full kernel's output is the yardstick for this direction. Its accuracy is
            // checked elsewhere, so here equality of bits is enough.
            Buf full(2 * count);
            set().full[dir](src.complex(), full.complex(), static_cast<int32_t>(count), t.tw, t.index(),
                            work.data());
            // Offsets are in bytes. 4 splits a complex value across an 8-byte boundary, while 16
            // is a whole vector for the four-lane set but only half a vector for the eight-lane
            // one.
            for (size_t offset : {size_t{0}, size_t{4}, size_t{16}})
            {
                for (int32_t natural : {1, 0})
                {
                    Buf data(2 * count, offset);
                    // The permuted kernel overwrites its data, so each combination of offset and
                    // layout starts from a freshly reordered copy of src.
                    vpk_fft_bitrev_c32_sse2(src.complex(), data.complex(), static_cast<int32_t>(count),
                                            t.index());
                    set().permuted[dir](data.complex(), static_cast<int32_t>(count), t.tw, work.data(),
                                        natural);
                    if (natural == 1)
                    {
                        // A byte comparison is stricter than comparing floats: +0 and -0 would
                        // count as different here.
                        ASSERT_EQ(std::memcmp(data.data(), full.data(), 8 * count), 0) << "offset " << offset;
                        continue;
                    }
                    // In the split layout each block holds lanes real parts followed by lanes
                    // imaginary parts. With 4 lanes, value k = 6 is b = 1, l = 2: its real part is
                    // float 10 and its imaginary part float 14, against floats 12 and 13 of the
                    // interleaved result.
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
    // Both ends are included: orders 3 to 17 for the class-4 set and 6 to 18 for the class-5 set.
    for (int n = set().minOrder; n <= set().maxOrder; ++n)
        checkAgainstReference(n);
}

// In place, destination off the vector alignment (both use the work buffer) and sources at 4- and 8-byte
// offsets all give the bits of the plain out-of-place call.
TEST_P(FftWideMixed, InPlaceAndUnalignedPointersGiveTheSameBits)
{
    // 16 bytes for four lanes, 32 for eight. Half of it is therefore an offset that is off the
    // vector alignment for either set.
    const size_t vectorBytes = 4 * static_cast<size_t>(set().lanes);
    // 9 and 10 sit on the two sides of the 512/1024 switch, 11 and 12 on those of 2048/4096. The
    // set's smallest order is added because it leaves the fewest stages.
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

            // Input and output are the same array, so the kernel has to go through the work
            // buffer; passing null here would break its contract.
            Buf same(2 * count);
            std::memcpy(same.data(), in.data(), 8 * count);
            set().full[dir](same.complex(), same.complex(), cnt, t.tw, t.index(), work.data());
            EXPECT_EQ(std::memcmp(same.data(), want.data(), 8 * count), 0) << "in place";

            // Bytes again. For four lanes both entries are 8, so that case simply runs twice; for
            // eight lanes they are 8 and 16.
            for (size_t offset : {size_t{8}, vectorBytes / 2})
            {
                Buf dst(2 * count, offset);
                set().full[dir](src.complex(), dst.complex(), cnt, t.tw, t.index(), work.data());
                EXPECT_EQ(std::memcmp(dst.data(), want.data(), 8 * count), 0) << "dst offset " << offset;
            }
            // Here only the source is shifted. The destination is aligned and separate, which is
            // why the work pointer can be null.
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
    // Gives orders 6, 7, 14 and 17 for the class-4 set and 12, 13, 14 and 18 for the class-5 set.
    // Taking two neighbouring orders covers both an even and an odd one.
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
            // Only the real part of point 0 is written, so the test relies on a new Buf holding
            // zeros everywhere else.
            src.data()[0] = 1.0f;
            set().full[dir](src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw, t.index(),
                            nullptr);
            // Comparing with == accepts -0 as well as +0, which a byte comparison would not.
            for (size_t k = 0; k < count; ++k)
                ASSERT_TRUE(dst.data()[2 * k] == 1.0f && dst.data()[2 * k + 1] == 0.0f)
                    << "impulse, bin " << k;
            for (size_t k = 0; k < count; ++k)
            {
                // 0.75 and -0.5 have very short mantissas, so their partial sums are exact in
                // float. For n = 13 bin 0 must be exactly 6144 and -4096.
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

// The names follow the order of kSets, so a third set needs both a new value here and a new branch
// in the lambda.
INSTANTIATE_TEST_SUITE_P(Classes, FftWideMixed, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 0 ? std::string("sse41") : std::string("avx"); });

// Eight points (class 4 only) need neither table nor work buffer, also in place at odd float offsets.
TEST(FftWideMixedEight, NoTablesInPlaceOrNot)
{
    // This test stands outside the fixture and so has to check the processor itself before calling
    // a class-4 kernel.
    if (!vptest::canRun(4))
        GTEST_SKIP();
    const auto in = vptest::randomFloats(16, 9u);
    std::vector<CLD> x(8);
    for (size_t i = 0; i < 8; ++i)
        x[i] = CLD(in[2 * i], in[2 * i + 1]);
    const Full kernels[2] = {vpk_fft_mixed_radix_forward_c32_sse41, vpk_fft_mixed_radix_inverse_c32_sse41};
    for (int dir = 0; dir < 2; ++dir)
    {
        // The offsets are 4 and 12 bytes, one and three floats, so neither array starts on an
        // 8-byte boundary.
        Buf src(16, 4), dst(16, 12);
        std::memcpy(src.data(), in.data(), 64);
        kernels[dir](src.complex(), dst.complex(), 8, nullptr, nullptr, nullptr);
        EXPECT_LT(vptest::relativeRms(dst.data(), vptest::referenceDft(x, dir == 0 ? -1 : 1)),
                  vptest::fftBound(3));
        // The out-of-place result serves as the expected value for the in-place run. This call
        // destroys src, which is why both buffers are created and filled anew for each direction.
        kernels[dir](src.complex(), src.complex(), 8, nullptr, nullptr, nullptr);
        EXPECT_EQ(std::memcmp(src.data(), dst.data(), 64), 0);
    }
}
} // namespace
} // namespace KQ_UNITY_ID

// The class-2 and class-3 kernel sets, on their own records against the long-double reference: the
// mixed-radix kernels, the real-spectrum recombination and the small-kernel table entries.
namespace KQ_UNITY_ID::classTwoThree
{
namespace
{
using vptest::CLD;

bool canRunSsse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

// A record made by a class's own size query and init.
struct Record
{
    // Storage handed to the init function. The record is built in caller memory, so a Record has
    // to outlive every use of its spec pointer.
    std::vector<float> block, init;
    VpFftSpec* spec = nullptr;
    // Size query and init are picked by the same two flags, because a block sized by one class
    // must be filled by that same class. The work size w is queried but not used; the tests bring
    // their own work buffers.
    Record(bool real, int32_t order, bool class3 = false)
    {
        int32_t s = 0, i = 0, w = 0;
        auto sizes =
            real ? (class3 ? vpk_fft_real_spec_sizes_f32_movbe : vpk_fft_real_spec_sizes_f32_ssse3)
                 : (class3 ? vpk_fft_complex_spec_sizes_c32_movbe : vpk_fft_complex_spec_sizes_c32_ssse3);
        auto fill =
            real ? (class3 ? vpk_fft_real_spec_init_f32_movbe : vpk_fft_real_spec_init_f32_ssse3)
                 : (class3 ? vpk_fft_complex_spec_init_c32_movbe : vpk_fft_complex_spec_init_c32_ssse3);
        // EXPECT rather than ASSERT, because a fatal googletest assertion returns from the
        // function and cannot be used in a constructor.
        EXPECT_EQ(sizes(order, VP_FFT_SCALE_NONE, 0, &s, &i, &w), VP_OK);
        // Sizes come in bytes, the vectors hold floats. The division rounds down, and the 8 extra
        // floats (32 bytes) more than make up for the lost remainder.
        block.resize(s / 4 + 8);
        init.resize(i / 4 + 8);
        EXPECT_EQ(fill(&spec, order, VP_FFT_SCALE_NONE, 0, block.data(), init.data()), VP_OK);
    }
};

using vptest::randomFloats;

// offset in floats.
struct Buffer : vptest::AlignedFloats
{
    // AlignedFloats takes its offset in bytes, hence the factor 4: offset 1 shifts the data by one
    // float.
    Buffer(size_t count, int offset) : AlignedFloats(count, 4 * static_cast<size_t>(offset)) {}
};

// Moves bit b to position bits - 1 - b. With 6 bits, 3 (000011) becomes 48 (110000). It is written
// as a plain loop so that the input order for the permuted kernels does not come from the library
// under test.
uint32_t reverse(uint32_t i, int bits)
{
    uint32_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((i >> b) & 1u) << (bits - 1 - b);
    return r;
}

using Fused = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const float*, const int32_t*, void*);
using Permuted = void (*)(VpComplexF32*, int32_t, const float*, void*, int32_t);

// The digit in a field name is the class: 2 holds the _ssse3 functions and 3 the _movbe ones.
struct Direction
{
    Fused fused2, fused3;
    Permuted permuted2, permuted3;
    // Sign of the exponent given to the reference transform; it must agree with the four functions
    // in the same row.
    int sign;
};
const Direction kDirections[2] = {
    {vpk_fft_mixed_radix_forward_c32_ssse3, vpk_fft_mixed_radix_forward_c32_movbe,
     vpk_fft_mixed_radix_forward_permuted_c32_ssse3, vpk_fft_mixed_radix_forward_permuted_c32_movbe, -1},
    {vpk_fft_mixed_radix_inverse_c32_ssse3, vpk_fft_mixed_radix_inverse_c32_movbe,
     vpk_fft_mixed_radix_inverse_permuted_c32_ssse3, vpk_fft_mixed_radix_inverse_permuted_c32_movbe, +1}};

class FftSsse3Mixed : public testing::TestWithParam<int>
{
};

// One class-2 out-of-place result is measured against the reference; the other forms then only
// have to reproduce its bits. A failure in the first check therefore points at accuracy, one in
// the later checks at alignment, in-place handling or layout.
TEST_P(FftSsse3Mixed, AgreesWithTheReferenceInEveryForm)
{
    if (!canRunSsse3())
        GTEST_SKIP() << "no SSSE3";
    const int n = GetParam();
    const int32_t count = 1 << n;
    // A class-2 record, whose tables are passed to the class-3 functions too. Equal bits below
    // thus show that both kernels read the same table layout.
    const Record rec(false, n);
    const auto input = randomFloats(2 * count, 1000 + n);
    std::vector<CLD> x(count);
    for (int32_t i = 0; i < count; ++i)
        x[i] = CLD(input[2 * i], input[2 * i + 1]);
    std::vector<float> work(2 * count + 16);
    // Rounds up to a multiple of 32: an address ending in 0x44 moves to 0x60. The move is at most
    // 28 bytes for float storage, and the 16 spare floats give 64.
    auto* w = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(work.data()) + 31) & ~uintptr_t{31});
    for (const Direction& dir : kDirections)
    {
        SCOPED_TRACE(testing::Message() << "order " << n << (dir.sign < 0 ? " forward" : " inverse"));
        const auto want = vptest::referenceDft(x, dir.sign);
        const auto asC = [](float* p) { return reinterpret_cast<VpComplexF32*>(p); };

        // Out of place, aligned: the reference.
        Buffer src(2 * count, 0), dst(2 * count, 0);
        std::memcpy(src.data(), input.data(), 8 * count);
        dir.fused2(asC(src.data()), asC(dst.data()), count, rec.spec->twiddles, rec.spec->bitrev_table, w);
        EXPECT_LT(vptest::relativeRms(dst.data(), want), vptest::fftBound(n));
        EXPECT_EQ(std::memcmp(src.data(), input.data(), 8 * count), 0) << "source changed";
        const std::vector<float> got(dst.data(), dst.data() + 2 * count);

        // Class 3's name, in place, misaligned arrays: the same bits.
        for (const int offset : {0, 1, 2})
        {
            // The destination is always one float further off than the source, at 1, 2 and 3
            // floats, so the two arrays never share an alignment.
            Buffer s(2 * count, offset), d(2 * count, (offset + 1) % 4);
            std::memcpy(s.data(), input.data(), 8 * count);
            dir.fused3(asC(s.data()), asC(d.data()), count, rec.spec->twiddles, rec.spec->bitrev_table, w);
            EXPECT_EQ(std::memcmp(d.data(), got.data(), 8 * count), 0) << "offset " << offset;
            // The call before this one was out of place and left s as loaded, so it can serve as
            // input again. This call overwrites it.
            dir.fused2(asC(s.data()), asC(s.data()), count, rec.spec->twiddles, rec.spec->bitrev_table, w);
            EXPECT_EQ(std::memcmp(s.data(), got.data(), 8 * count), 0) << "in place, offset " << offset;
        }

        // Bit reversal, then the permuted kernel: the same bits, interleaved or split.
        for (const int offset : {0, 2})
            for (const int32_t layout : {1, 0})
            {
                // The layout also selects the class: layout 1 runs the class-2 permuted kernel and
                // layout 0 the class-3 one. Offsets are 0 or 2 floats, that is 0 or 8 bytes.
                Buffer data(2 * count, offset);
                for (int32_t i = 0; i < count; ++i)
                {
                    // Position i receives the input point whose index is i with its n bits
                    // reversed, the order the permuted kernels expect.
                    const uint32_t r = reverse(i, n);
                    data.data()[2 * i] = input[2 * r];
                    data.data()[2 * i + 1] = input[2 * r + 1];
                }
                (layout == 1 ? dir.permuted2 : dir.permuted3)(asC(data.data()), count, rec.spec->twiddles, w,
                                                              layout);
                // Brings either layout into interleaved order so that a single comparison with got
                // is enough.
                std::vector<float> inter(2 * count);
                if (layout == 1)
                    std::memcpy(inter.data(), data.data(), 8 * count);
                else
                    for (int32_t q = 0; q < count / 4; ++q)
                        for (int l = 0; l < 4; ++l)
                        {
                            // Groups of four real parts are followed by their four imaginary
                            // parts. For q = 2, l = 1, which is point 9, data floats 17 and 21 go
                            // to floats 18 and 19.
                            inter[8 * q + 2 * l] = data.data()[8 * q + l];
                            inter[8 * q + 2 * l + 1] = data.data()[8 * q + 4 + l];
                        }
                EXPECT_EQ(std::memcmp(inter.data(), got.data(), 8 * count), 0)
                    << "permuted, layout " << layout << ", offset " << offset;
            }
    }
}

// The end of Range is excluded, so the orders run from 6 to 16.
INSTANTIATE_TEST_SUITE_P(Orders, FftSsse3Mixed, testing::Range(6, 17));

// A plain test may share the name of the parameterised suite, since googletest registers the
// latter under the prefix Orders/.
TEST(FftSsse3Mixed, ImpulseAndTone)
{
    if (!canRunSsse3())
        GTEST_SKIP() << "no SSSE3";
    const int n = 8;
    const int32_t count = 1 << n;
    const Record rec(false, n, true);
    std::vector<float> x(2 * count, 0.0f), y(2 * count), work(2 * count + 8);
    x[0] = 1.0f;
    // The last argument steps to the next 32-byte boundary, counted in floats. If the address is
    // 16 past a boundary, (8 - 4) % 8 = 4 floats; if it is already on one, 8 % 8 = 0. At most 7 of
    // the 8 spare floats are used.
    vpk_fft_mixed_radix_forward_c32_movbe(
        reinterpret_cast<VpComplexF32*>(x.data()), reinterpret_cast<VpComplexF32*>(y.data()), count,
        rec.spec->twiddles, rec.spec->bitrev_table,
        work.data() + (8 - (reinterpret_cast<uintptr_t>(work.data()) & 31) / 4) % 8);
    for (int32_t k = 0; k < count; ++k)
    {
        ASSERT_EQ(y[2 * k], 1.0f);
        ASSERT_EQ(y[2 * k + 1], 0.0f);
    }
    // A tone of frequency 5 has its whole energy in bin 5.
    for (int32_t j = 0; j < count; ++j)
    {
        // The loop rewrites every element of x, so nothing of the impulse remains. The positive
        // exponent cancels against the forward transform's negative one, and bin 5 sums to 256.
        x[2 * j] = static_cast<float>(std::cos(6.283185307179586 * 5 * j / count));
        x[2 * j + 1] = static_cast<float>(std::sin(6.283185307179586 * 5 * j / count));
    }
    vpk_fft_mixed_radix_forward_c32_movbe(
        reinterpret_cast<VpComplexF32*>(x.data()), reinterpret_cast<VpComplexF32*>(y.data()), count,
        rec.spec->twiddles, rec.spec->bitrev_table,
        work.data() + (8 - (reinterpret_cast<uintptr_t>(work.data()) & 31) / 4) % 8);
    for (int32_t k = 0; k < count; ++k)
    {
        // The cosines and sines are rounded to float, so unlike the impulse this cannot be exact.
        // Floats just above 256 are about 3e-5 apart, which makes 1e-4 a tolerance of roughly
        // three steps there.
        EXPECT_NEAR(y[2 * k], k == 5 ? count : 0.0f, 1e-4) << k;
        EXPECT_NEAR(y[2 * k + 1], 0.0f, 1e-4) << k;
    }
}

// The recombination on its own: the complex spectrum is given, the real one expected by the formula.
struct RecombinationCase
{
    // Order of the real transform. The complex spectrum has 2^(m-1) bins: m = 5 means 32 real
    // values and 16 bins.
    int32_t m;
    bool class3;
};

class FftSsse3Recombination : public testing::TestWithParam<RecombinationCase>
{
};

TEST_P(FftSsse3Recombination, MatchesTheFormula)
{
    const auto [m, class3] = GetParam();
    const Record rec(true, m, class3);
    const int64_t half = int64_t{1} << (m - 1);
    // Random values stand in for a spectrum. The formulas hold for any complex input, so no
    // transform has to run first and errors in one cannot hide here.
    const auto z = randomFloats(2 * half, 77 + m);
    const long double twoPi = 6.283185307179586476925286766559L;
    auto bin = [&](const std::vector<float>& v, int64_t k) { return CLD(v[2 * k], v[2 * k + 1]); };
    auto post = class3 ? vpk_fft_real_forward_post_f32_movbe : vpk_fft_real_forward_post_f32_ssse3;
    auto pre = class3 ? vpk_fft_real_inverse_pre_f32_movbe : vpk_fft_real_inverse_pre_f32_ssse3;

    // Forward: floats 0 and 1 stay the caller's.
    Buffer data(2 * half, 2);
    std::memcpy(data.data(), z.data(), 8 * half);
    // Markers in bin 0, which the function must not write. The formula below does not need them
    // either, since both k and half - k stay between 1 and half - 1.
    data.data()[0] = 123.0f;
    data.data()[1] = -7.0f;
    post(data.data(), static_cast<int32_t>(half), rec.spec->real_forward_twiddles);
    EXPECT_EQ(data.data()[0], 123.0f);
    EXPECT_EQ(data.data()[1], -7.0f);
    long double num = 0, den = 0;
    // Bins k and half - k are combined with each other. At k = half / 2 a bin meets itself, the
    // angle is -pi/2, and the formula reduces to the conjugate of z[k], an easy value to check by
    // hand.
    for (int64_t k = 1; k < half; ++k)
    {
        const CLD f = bin(z, k), b = std::conj(bin(z, half - k));
        const long double a = -twoPi * k / (2 * half);
        const CLD want = 0.5L * (f + b) - 0.5L * CLD(0, 1) * CLD(std::cos(a), std::sin(a)) * (f - b);
        const CLD got(data.data()[2 * k], data.data()[2 * k + 1]);
        num += std::norm(got - want);
        den += std::norm(want);
    }
    // Root of error energy over expected energy, so this bounds the relative error over all bins
    // together, not that of each single bin.
    EXPECT_LT(std::sqrt(num / den), 2e-7L) << "forward";

    // Inverse: in place gives the bits of out of place; the formula holds.
    Buffer out(2 * half, 0), inPlace(2 * half, 0);
    std::memcpy(inPlace.data(), z.data(), 8 * half);
    out.data()[0] = 5.0f;
    out.data()[1] = 6.0f;
    // The source is separate and constant here, while the next call passes one array as both.
    // Running both on the same z makes the results comparable.
    pre(z.data(), out.data(), static_cast<int32_t>(half), rec.spec->real_inverse_twiddles);
    pre(inPlace.data(), inPlace.data(), static_cast<int32_t>(half), rec.spec->real_inverse_twiddles);
    EXPECT_EQ(out.data()[0], 5.0f);
    EXPECT_EQ(out.data()[1], 6.0f);
    // Starts at float 2 because bin 0 differs by design: out holds the markers and inPlace still
    // holds z. That leaves half - 1 bins of 8 bytes.
    EXPECT_EQ(std::memcmp(out.data() + 2, inPlace.data() + 2, 8 * (half - 1)), 0);
    // The sums still hold the forward totals and must be cleared before they are used again.
    num = den = 0;
    for (int64_t k = 1; k < half; ++k)
    {
        const CLD f = bin(z, k), b = std::conj(bin(z, half - k));
        const long double a = twoPi * k / (2 * half);
        // The forward formula halves both terms and this one does not, so post followed by pre
        // returns twice the original bins. At k = half / 2 it gives 2 * conj(z[k]).
        const CLD want = (f + b) + CLD(0, 1) * CLD(std::cos(a), std::sin(a)) * (f - b);
        const CLD got(out.data()[2 * k], out.data()[2 * k + 1]);
        num += std::norm(got - want);
        den += std::norm(want);
    }
    EXPECT_LT(std::sqrt(num / den), 2e-7L) << "inverse";
}

// Each class on both sides of its two-level threshold.
INSTANTIATE_TEST_SUITE_P(Sizes, FftSsse3Recombination,
                         testing::Values(RecombinationCase{5, false}, RecombinationCase{5, true},
                                         RecombinationCase{11, false}, RecombinationCase{11, true},
                                         RecombinationCase{17, true}, RecombinationCase{18, true},
                                         RecombinationCase{18, false}, RecombinationCase{19, false}));

TEST(FftSsse3Recombination, ClassesAgreeBitForBit)
{
    for (const int32_t m : {5, 9, 14})
    {
        // Each class uses tables from its own init, so the comparison covers the table builders as
        // well as the kernels.
        const Record r2(true, m), r3(true, m, true);
        const int32_t half = 1 << (m - 1);
        const auto z = randomFloats(2 * half, 5 + m);
        // The functions leave floats 0 and 1 alone, so these must already match for whole vectors
        // to compare equal: a and b both copy z, while c and d both start as zeros.
        std::vector<float> a = z, b = z, c(2 * half), d(2 * half);
        vpk_fft_real_forward_post_f32_ssse3(a.data(), half, r2.spec->real_forward_twiddles);
        vpk_fft_real_forward_post_f32_movbe(b.data(), half, r3.spec->real_forward_twiddles);
        EXPECT_EQ(a, b) << m;
        vpk_fft_real_inverse_pre_f32_ssse3(z.data(), c.data(), half, r2.spec->real_inverse_twiddles);
        vpk_fft_real_inverse_pre_f32_movbe(z.data(), d.data(), half, r3.spec->real_inverse_twiddles);
        EXPECT_EQ(c, d) << m;
    }
}
} // namespace

namespace
{
// Every complex entry of the class-2 and class-3 groups of the small-kernel table.
TEST(FftSsse3Small, TableEntriesAgreeWithTheReference)
{
    // Lengths 1 to 32; the entries are indexed by order, so order 0 is the one-point transform.
    for (int order = 0; order <= 5; ++order)
    {
        const int32_t count = 1 << order;
        const auto input = randomFloats(2 * count, 300 + order);
        std::vector<CLD> x(count);
        for (int32_t i = 0; i < count; ++i)
            x[i] = CLD(input[2 * i], input[2 * i + 1]);
        for (const bool inverse : {false, true})
        {
            const auto want = vptest::referenceDft(x, inverse ? 1 : -1);
            // Cleared for each direction: group 1 fills it and group 2 has to match it.
            std::vector<float> reference;
            for (int group = 1; group <= 2; ++group)
            {
                SCOPED_TRACE(testing::Message() << "order " << order << (inverse ? " inverse" : " forward")
                                                << " group " << group);
                // Groups 1 and 2 belong to classes 2 and 3, so the index is the class number minus
                // one.
                const VpFftComplexGroup& g =
                    (inverse ? vp_tab_fft_kernels.complexInverse : vp_tab_fft_kernels.complexForward)[group];
                const VpFftRealGroup& r =
                    (inverse ? vp_tab_fft_kernels.realInverse : vp_tab_fft_kernels.realForward)[group];
                // The real group repeats the complex entries. Comparing the function pointers is
                // enough to cover them without calling each kernel a second time.
                EXPECT_EQ(g.plain[order], r.complex[order]);
                EXPECT_EQ(g.scaled[order], r.complexScaled[order]);
                Buffer out(2 * count, 0);
                g.plain[order](input.data(), out.data());
                EXPECT_LT(vptest::relativeRms(out.data(), want), vptest::fftBound(order));
                const std::vector<float> got(out.data(), out.data() + 2 * count);
                if (reference.empty())
                    reference = got;
                EXPECT_EQ(got, reference) << "class 2 and class 3 differ";
                // In place, misaligned, scaled by 1: the same bits; scaled by 0.5: half the values.
                Buffer in(2 * count, 1);
                // The buffer is shifted by one float, so the in-place call also runs on data that
                // is not 8-byte aligned.
                std::memcpy(in.data(), input.data(), 8 * count);
                g.plain[order](in.data(), in.data());
                EXPECT_EQ(std::memcmp(in.data(), got.data(), 8 * count), 0);
                g.scaled[order](input.data(), out.data(), 1.0f);
                EXPECT_EQ(std::memcmp(out.data(), got.data(), 8 * count), 0);
                g.scaled[order](input.data(), out.data(), 0.5f);
                for (int32_t i = 0; i < 2 * count; ++i)
                    ASSERT_NEAR(out.data()[i], 0.5f * got[i], 1e-6f) << i;
            }
        }
    }
}
} // namespace

namespace
{
// The real entries of orders 3 to 5 (the own kernels) of the class-2 and class-3 groups.
TEST(FftSsse3Small, RealEntriesAgreeWithTheReference)
{
    for (int order = 3; order <= 5; ++order)
    {
        const int32_t n = 1 << order;
        const auto x = randomFloats(n, 900 + order);
        // The reference has n / 2 + 1 complex bins, while the kernels return the same information
        // packed into n floats; the copy into pairs bridges the two.
        const auto want = vptest::referenceRealForward(x);
        std::vector<float> first;
        for (int group = 1; group <= 2; ++group)
        {
            SCOPED_TRACE(testing::Message() << "order " << order << " group " << group);
            const VpFftRealGroup& fwd = vp_tab_fft_kernels.realForward[group];
            const VpFftRealGroup& inv = vp_tab_fft_kernels.realInverse[group];
            // Two floats longer than the packed form and zeroed, because the imaginary parts of
            // the first and last bins are not stored in packed but are zero for real input.
            std::vector<float> packed(n), back(n), pairs(n + 2, 0.0f);
            fwd.real[order](x.data(), packed.data());
            // Packed to (re, im) pairs for the reference measure.
            pairs[0] = packed[0];
            // Slot 1 of the packed form carries the real part of bin n / 2. For n = 8 it goes to
            // pairs[8], while floats 2 to 7 are bins 1 to 3 and keep their places.
            pairs[n] = packed[1];
            for (int32_t i = 2; i < n; ++i)
                pairs[i] = packed[i];
            EXPECT_LT(vptest::relativeRms(pairs.data(), want), vptest::fftBound(order));
            if (first.empty())
                first = packed;
            EXPECT_EQ(packed, first) << "class 2 and class 3 differ";
            std::vector<float> same(x);
            // The same array is input and output; the scaled call below then reuses it as a plain
            // destination.
            fwd.real[order](same.data(), same.data());
            EXPECT_EQ(same, packed) << "in place";
            fwd.realScaled[order](x.data(), same.data(), 1.0f);
            EXPECT_EQ(same, packed) << "scaled by 1";
            inv.real[order](packed.data(), back.data());
            // Without scaling, forward followed by inverse returns n times the input, so the
            // tolerance grows with n too.
            for (int32_t i = 0; i < n; ++i)
                ASSERT_NEAR(back[i], n * x[i], 1e-5f * n) << i;
            // Must stay the last use of packed, since it overwrites the spectrum with the signal.
            // n is a power of two, so 1 / n is exact in float and adds no error of its own.
            inv.realScaled[order](packed.data(), packed.data(), 1.0f / n);
            for (int32_t i = 0; i < n; ++i)
                ASSERT_NEAR(packed[i], x[i], 1e-6f) << "scaled in place " << i;
        }
    }
}
} // namespace
} // namespace KQ_UNITY_ID::classTwoThree
