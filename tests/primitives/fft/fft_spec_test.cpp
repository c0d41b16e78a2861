// Spec records of the class-2 and class-3 FFT kernel sets: sizes, layouts and table values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fft/ssse3/fft_ssse3_kernels.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using Sizes = VpStatus (*)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*);
using Init = VpStatus (*)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*);

// Checks the spec records of two FFT kernel sets at three stages: the byte counts a size query
// reports, the errors for bad arguments, and the tables an init call lays out. The function
// pointers let the same test body run on both sets. Most layout and table tests go through Built,
// which queries sizes, fills a marked block, runs the init and keeps the resulting spec; the tests
// then read table pointers from that spec or count the words that lost the mark. Expected values
// are recomputed from formulas, or taken from the order-10 quarter-sine table.
struct SsseClass
{
    const char* name;
    Sizes complexSizes, realSizes;
    Init complexInit, realInit;
};
// Position matters: the tests index this array with 0 for class 2 and 1 for class 3, and derive
// thresholds from that index, such as where the two-level real tables begin.
const SsseClass kClasses[2] = {
    {"class 2", vpk_fft_complex_spec_sizes_c32_ssse3, vpk_fft_real_spec_sizes_f32_ssse3,
     vpk_fft_complex_spec_init_c32_ssse3, vpk_fft_real_spec_init_f32_ssse3},
    {"class 3", vpk_fft_complex_spec_sizes_c32_movbe, vpk_fft_real_spec_sizes_f32_movbe,
     vpk_fft_complex_spec_init_c32_movbe, vpk_fft_real_spec_init_f32_movbe}};

constexpr uint32_t kUntouched = 0x7FBADBADu; // a signalling NaN no builder writes

// A spec built in a block filled with kUntouched, sized by the class's own query.
struct Built
{
    // The spec and its table pointers refer to memory inside block, so block must not be resized
    // after the constructor, and a copy of a Built would still point into the source object's
    // block.
    std::vector<uint32_t> block, init;
    VpFftSpec* spec = nullptr;
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;

    Built(const SsseClass& c, bool real, int32_t order, int32_t flag = VP_FFT_SCALE_NONE)
    {
        const Sizes sizes = real ? c.realSizes : c.complexSizes;
        // EXPECT rather than ASSERT, because ASSERT's early return does not compile in a
        // constructor. A failure therefore does not stop the caller, which has to check spec
        // itself before using it.
        EXPECT_EQ(sizes(order, flag, 0, &specBytes, &initBytes, &workBytes), VP_OK);
        // The one extra word lies past the reported size. It keeps its mark unless the builder
        // overruns, so usedBytes can see an overrun into it.
        block.assign(specBytes / 4 + 1, kUntouched);
        init.assign(initBytes / 4 + 1, 0);
        const Init fill = real ? c.realInit : c.complexInit;
        // When the query reports no init bytes, null is passed on purpose: the builder has to
        // accept it for such orders.
        EXPECT_EQ(fill(&spec, order, flag, 0, block.data(), initBytes > 0 ? init.data() : nullptr), VP_OK);
    }
    const char* base() const { return reinterpret_cast<const char*>(spec); }
    // Bytes from the spec's base to the end of the last word any builder wrote.
    int64_t usedBytes() const
    {
        const auto* words = reinterpret_cast<const uint32_t*>(spec);
        const int64_t count = (reinterpret_cast<const char*>(block.data() + block.size()) - base()) / 4;
        int64_t last = 0;
        // Words are compared as integers, since a float NaN would not compare equal even to
        // itself. Gaps left by alignment keep the mark and are skipped, because only the last
        // changed word counts.
        for (int64_t i = 0; i < count; ++i)
            if (words[i] != kUntouched)
                last = i + 1;
        return 4 * last;
    }
    int64_t writtenWords(const void* from, int64_t bytes) const
    {
        // Counts words, not bytes, so callers multiply by 4. The range must lie inside the block,
        // as no bound is checked here.
        const auto* w = static_cast<const uint32_t*>(from);
        int64_t n = 0;
        for (int64_t i = 0; i < bytes / 4; ++i)
            n += w[i] != kUntouched;
        return n;
    }
};

int32_t align32(int32_t x)
{
    // Rounds up to a multiple of 32 by adding 31 and clearing the low five bits: 2052 becomes
    // 2083, then 2080, while 64 stays 64. The argument must leave room for the added 31.
    return (x + 31) & ~31;
}

TEST(FftSsse3Records, WorkedSizes)
{
    // A value of -1 in spec, init or work means that number is not checked for the case; 0 is a
    // real expectation.
    struct Case
    {
        int cls;
        bool real;
        int32_t order, spec, init, work;
    };
    // Complex order 6 shows how the terms add up: 192 fixed bytes, 17 index entries (68 bytes,
    // rounded to 96) and 8 * 64 + 8 twiddle bytes (520, rounded to 544) give 832. Real order 7
    // holds those same tables for its half-length transform, plus two recombination tables of 256
    // bytes each.
    const Case cases[] = {
        {0, false, 0, 168, 0, 0},
        {0, false, 5, 168, 0, 0},
        {0, true, 4, 168, 0, 0},
        {0, false, 6, 832, 0, 544},
        {1, false, 6, 832, 0, 544},
        {0, true, 5, 192 + 2 * 64, 0, 0},
        {0, true, 6, 192 + 2 * 128, 0, 0},
        {0, true, 7, 192 + 96 + 544 + 2 * 256, 0, 544},
        {0, false, 11, 192 + align32(2052) + align32(16392), align32(2052) + 32, 16384 + 32},
        {0, false, 18, -1, align32((1 << 18) + 4) + 32, 131072 + 32},
        {0, false, 19, -1, align32((1 << 19) + 4) + 32, 262144 + 32},
        {0, false, 20, -1, align32((1 << 20) + 4) + 32, 131072 + 32},
        {1, false, 16, -1, align32((1 << 16) + 4) + 32, 32768 + 32},
        {1, false, 17, -1, align32((1 << 17) + 4) + 32, 65536 + 32},
        // Real order 18 of class 2 still has N/4 single-level entries; order 19 is two-level.
        {0, true, 18, 192 + align32((1 << 17) + 4) + align32(4 * (1 << 18) + 8) + 2 * 2 * (1 << 18), -1, -1},
        {0, true, 19, -1, -1, 131072 + 32},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << kClasses[k.cls].name << (k.real ? " real " : " complex ") << k.order);
        int32_t spec = 0, init = 0, work = 0;
        const Sizes sizes = k.real ? kClasses[k.cls].realSizes : kClasses[k.cls].complexSizes;
        ASSERT_EQ(sizes(k.order, VP_FFT_SCALE_NONE, 0, &spec, &init, &work), VP_OK);
        if (k.spec >= 0)
        {
            EXPECT_EQ(spec, k.spec);
        }
        if (k.init >= 0)
        {
            EXPECT_EQ(init, k.init);
        }
        if (k.work >= 0)
        {
            EXPECT_EQ(work, k.work);
        }
    }
}

TEST(FftSsse3Records, LargeSizeFormula)
{
    // Class 2 order 19: leaf order 15 (two levels: 19 -> 15), depth table 4 * 2^19, tile tables.
    int32_t g = 0, init = 0, w = 0;
    vpk_fft_large_sizes_ssse3(19, &g, &init, &w);
    // The last two terms are the bit-reversal tables: 2^(19 - 12) coarse entries, then the
    // order-12 swap table of 1025 entries, whose 4100 bytes round up to 4128. Class 3 uses
    // order-10 tiles, hence 2^(19 - 10) entries and 257 * 4 = 1028 bytes rounded to 1056.
    EXPECT_EQ(g, align32(8 * (1 << 15) + 8) + 4 * (1 << 19) + 4 * (1 << 7) + 4128);
    EXPECT_EQ(w, 262144);
    EXPECT_EQ(init, 0);
    // Class 2 order 28: 28 -> 20 -> 12, two depth tables.
    vpk_fft_large_sizes_ssse3(28, &g, &init, &w);
    // The sum is 1078235200, which still fits in int32_t at this largest complex order.
    EXPECT_EQ(g, align32(8 * (1 << 12) + 8) + 4 * (1 << 20) + 4 * (1 << 28) + 4 * (1 << 16) + 4128);
    EXPECT_EQ(w, 131072);
    // Class 3 order 19: split 6, leaf 13, 32 x 32 tiles.
    vpk_fft_large_sizes_movbe(19, &g, &init, &w);
    EXPECT_EQ(g, align32(8 * (1 << 13) + 8) + 4 * (1 << 19) + 4 * (1 << 9) + 1056);
    EXPECT_EQ(w, 131072);
}

TEST(FftSsse3Records, ArgumentChecks)
{
    for (const SsseClass& c : kClasses)
    {
        int32_t a = 0, b = 0, d = 0;
        EXPECT_EQ(c.complexSizes(29, VP_FFT_SCALE_NONE, 0, &a, &b, &d), VP_ERR_FFT_ORDER);
        // Real order 29 is accepted because it runs a complex transform of half the length, order
        // 28, which is the highest complex order allowed.
        EXPECT_EQ(c.realSizes(29, VP_FFT_SCALE_NONE, 0, &a, &b, &d), VP_OK);
        EXPECT_EQ(c.realSizes(-1, VP_FFT_SCALE_NONE, 0, &a, &b, &d), VP_ERR_FFT_ORDER);
        EXPECT_EQ(c.realSizes(8, 7, 0, &a, &b, &d), VP_ERR_FFT_FLAG);
        EXPECT_EQ(c.realSizes(8, VP_FFT_SCALE_NONE, 0, nullptr, &b, &d), VP_ERR_NULL_PTR);
        std::vector<uint32_t> block(4096);
        VpFftSpec* spec = nullptr;
        // A computed sine table needs the init buffer.
        EXPECT_EQ(c.complexInit(&spec, 11, VP_FFT_SCALE_NONE, 0, block.data(), nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(c.realInit(&spec, 6, 9, 0, block.data(), nullptr), VP_ERR_FFT_FLAG);
        // Rounding the block address up to 32 bytes finds where the spec header would sit. The
        // vector starts zeroed, so kind still being 0 shows that the rejected calls did not mark
        // the block as a built spec.
        EXPECT_EQ(
            reinterpret_cast<VpFftSpec*>((reinterpret_cast<uintptr_t>(block.data()) + 31) & ~uintptr_t{31})
                ->kind,
            0);
    }
}

TEST(FftSsse3Records, LayoutStaysInsideTheReportedSize)
{
    for (const SsseClass& c : kClasses)
        for (const bool real : {false, true})
            for (int32_t order = 0; order <= (real ? 21 : 20); ++order)
            {
                SCOPED_TRACE(testing::Message() << c.name << (real ? " real " : " complex ") << order);
                const Built b(c, real, order);
                ASSERT_NE(b.spec, nullptr);
                // Compares end addresses rather than lengths, because the spec's base may lie up
                // to 31 bytes into the block and the reported size has to cover that shift too.
                EXPECT_LE(b.base() + b.usedBytes(),
                          reinterpret_cast<const char*>(b.block.data()) + b.specBytes);
                EXPECT_EQ(b.workBytes, b.spec->work_buffer_size > 0 ? b.spec->work_buffer_size + 32 : 0);
                // Order of the inner complex transform. For real order 0 this is -1, which falls
                // below the table threshold like the other small orders.
                const int32_t n = real ? order - 1 : order;
                if (n >= 6)
                {
                    EXPECT_EQ(reinterpret_cast<const char*>(b.spec->bitrev_table), b.base() + 136);
                }
                if (real && order >= 5)
                {
                    const char* fwd = reinterpret_cast<const char*>(b.spec->real_forward_twiddles);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(fwd) % 32, 0u);
                    // Real orders 5 and 6 have an inner order of at most 5, which has no tables of
                    // its own, so the forward twiddles follow the 136-byte header directly, at the
                    // next multiple of 32: 160.
                    if (order <= 6)
                    {
                        EXPECT_EQ(fwd, b.base() + 160);
                    }
                }
            }
}

TEST(FftSsse3Records, IndexAndTileTables)
{
    const Built c2(kClasses[0], false, 6);
    // Entry i is i reversed over four bits, times 2: i = 1 gives 8 * 2 = 16 and i = 3 gives 12 * 2
    // = 24. A closing 0 follows the 16 entries. The 68 bytes start at 136 and end at 204, so the
    // twiddles begin at 224.
    const int32_t want[17] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30, 0};
    EXPECT_EQ(std::memcmp(c2.spec->bitrev_table, want, sizeof want), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(c2.spec->twiddles), c2.base() + 224);

    // Class 3 order 16 reads the index table; order 17 the 32 x 32 tile tables.
    const Built c3a(kClasses[1], false, 16);
    EXPECT_EQ(c3a.spec->bitrev_table[1], 2 << 13);
    EXPECT_EQ(c3a.spec->bitrev_table[1 << 14], 0);
    const Built c3b(kClasses[1], false, 17);
    const int32_t* pairs = c3b.spec->bitrev_table;
    // Ten of the 17 index bits belong to the 32 x 32 tile, leaving seven to reverse here. The
    // shift by 5 scales the result: i = 1 reverses to 64 and is stored as 2048.
    for (int32_t i = 0; i < 128; ++i)
    {
        int32_t r = 0;
        for (int b = 0; b < 7; ++b)
            r |= ((i >> b) & 1) << (6 - b);
        ASSERT_EQ(pairs[i], r << 5) << i;
    }
    // The swap table of order 10 follows directly: 257 entries, the last a closing 0.
    const int32_t* swap = pairs + 128;
    int32_t zeros = 0;
    for (int32_t i = 0; i < 257; ++i)
        zeros += swap[i] == 0;
    EXPECT_EQ(zeros, 2);
    EXPECT_EQ(swap[256], 0);
    // The first pair exchanges 1 with 128, its reversal over eight bits, both stored times 4.
    EXPECT_EQ(swap[0], 4);
    EXPECT_EQ(swap[1], 4 * 128);
    // Class 2 order 18 still has the index table.
    const Built c2l(kClasses[0], false, 18);
    EXPECT_EQ(c2l.spec->bitrev_table[1], 2 << 15);
}

TEST(FftSsse3Records, SineTable)
{
    std::vector<float> s(300);
    for (int32_t a = 2; a <= 10; ++a)
    {
        vpk_fft_sine_table_ssse3(a, s.data());
        // For a = 8 the table has q = 64 steps and takes each fourth entry of the order-10 table.
        // Entry q is the closing value, the sine of a quarter turn.
        const int32_t q = (1 << a) / 4;
        for (int32_t j = 0; j < q; ++j)
            ASSERT_EQ(s[j], vp_tab_fft_quarter_sine[j << (10 - a)]) << a << " " << j;
        EXPECT_EQ(s[q], 1.0f);
    }
    std::vector<float> big((1 << 12) / 4 + 40);
    vpk_fft_sine_table_movbe(12, big.data());
    for (int32_t j = 0; j <= 1024; ++j)
    {
        // Past 45 degrees (j = 512) the reference uses the cosine of the complement, so j = 1024
        // gives cos(0), exactly 1. The comparison is exact, so the way the reference is computed
        // matters.
        const double want = j <= 512 ? std::sin(j * (6.283185307179586 / 4096))
                                     : std::cos((1024 - j) * (6.283185307179586 / 4096));
        ASSERT_EQ(big[j], static_cast<float>(want)) << j;
    }
}

// Entry of slot s of a recombination table (blocks of four real parts, then four imaginary parts).
std::pair<float, float> slot(const float* t, int32_t s)
{
    // Slot 5 is in block 1 at position 1: real part t[9], imaginary part t[13].
    return {t[8 * (s / 4) + s % 4], t[8 * (s / 4) + 4 + s % 4]};
}

TEST(FftSsse3Records, RecombinationTwiddles)
{
    // Order 18 is the one where the classes differ: class 2 still has a single level there, class
    // 3 already has two. At 19 both have two.
    for (const int32_t m : {5, 8, 12, 17, 18, 19})
    {
        const Built c2(kClasses[0], true, m), c3(kClasses[1], true, m);
        const int32_t n = 1 << m;
        for (const bool forward : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "order " << m << (forward ? " forward" : " inverse"));
            const float* t2 = forward ? c2.spec->real_forward_twiddles : c2.spec->real_inverse_twiddles;
            const float* t3 = forward ? c3.spec->real_forward_twiddles : c3.spec->real_inverse_twiddles;
            for (int cls = 0; cls < 2; ++cls)
            {
                const bool twoLevel = m >= (cls == 0 ? 19 : 18);
                const float* t = cls == 0 ? t2 : t3;
                const int32_t fine = twoLevel ? 1024 : n / 4;
                for (int32_t s = 0; s < fine; ++s)
                {
                    // Neighbouring bins are stored swapped, so slots 0, 1, 2, 3 hold bins 2, 1, 4,
                    // 3. Bin 0 has no slot, and the last bin, n / 4, sits in slot n / 4 - 2.
                    const int32_t k = (s & 1) == 0 ? s + 2 : s;
                    const double a = 6.283185307179586 * k / n;
                    const auto [re, im] = slot(t, s);
                    // Only single-level forward tables hold the halved form; inverse and two-level
                    // tables hold the plain cosine and negated sine.
                    const bool half = forward && !twoLevel;
                    ASSERT_NEAR(re, (half ? 0.5 : 1.0) * std::cos(a), 1e-7) << cls << " slot " << s;
                    ASSERT_NEAR(im, half ? 0.5 - 0.5 * std::sin(a) : -std::sin(a), 1e-7)
                        << cls << " slot " << s;
                }
                // The coarse level follows the 1024 fine slots (2048 floats) as plain real,
                // imaginary pairs. It advances 1024 bins per entry, so order 19 has 128 entries.
                if (twoLevel)
                    for (int32_t j = 0; j < n / 4096; ++j)
                    {
                        const double a = 6.283185307179586 * 1024.0 * j / n;
                        ASSERT_NEAR(t[2048 + 2 * j], std::cos(a), 1e-7);
                        ASSERT_NEAR(t[2048 + 2 * j + 1], -std::sin(a), 1e-7);
                    }
                else if (forward)
                {
                    // The middle bin's factor vanishes exactly.
                    const auto [re, im] = slot(t, n / 4 - 2);
                    EXPECT_EQ(re, 0.0f);
                    EXPECT_EQ(im, 0.0f);
                }
            }
            // The same values in both classes while both are single-level.
            if (m < 18)
            {
                for (int32_t s = 0; s < n / 4; ++s)
                    ASSERT_EQ(slot(t2, s), slot(t3, s)) << s;
            }
        }
    }
}

TEST(FftSsse3Records, DepthTableFill)
{
    // Class 2 order 18: 256 blocks x (16 groups x 3 twiddles + 2 x 16 groups x 2 twiddles) x 32 bytes.
    const Built a(kClasses[0], false, 18);
    // The reserved area is 4 << 18 = 1048576 bytes, so 131072 of them must still carry the mark.
    EXPECT_EQ(4 * a.writtenWords(a.spec->depth_twiddles[0], 4 << 18), 917504);
    EXPECT_EQ(a.spec->depth_twiddles[1], nullptr);
    const Built b(kClasses[0], false, 20);
    EXPECT_EQ(4 * b.writtenWords(b.spec->depth_twiddles[0], 4 << 20), 4161536);
    // Leaf twiddles come first; the depth table follows the leaf's 8 * 2^12 reserved bytes.
    EXPECT_EQ(reinterpret_cast<const char*>(b.spec->depth_twiddles[0]),
              reinterpret_cast<const char*>(b.spec->twiddles) + align32(8 << 12));
    // A twiddle of depth 0, order 18: block 0, first pass (radix 4, M = 2^16 over L = 2^14 rows), k = 1,
    // columns 4 .. 7: entries cos/−sin(2 pi k p / M).
    const float* d0 = a.spec->depth_twiddles[0];
    // Index 3 * 8 skips the three twiddles of columns 0 to 3, each stored as four real and four
    // imaginary floats.
    for (int l = 0; l < 4; ++l)
    {
        const double angle = 6.283185307179586 * (4 + l) / 65536.0;
        EXPECT_NEAR(d0[3 * 8 + l], std::cos(angle), 1e-7);
        EXPECT_NEAR(d0[3 * 8 + 4 + l], -std::sin(angle), 1e-7);
    }
}
} // namespace
} // namespace KQ_UNITY_ID
