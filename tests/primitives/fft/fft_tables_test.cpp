// Spec-table builders of the class-4 and class-5 FFT kernel sets: sizes, layouts and values.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "fft/sse41_avx/fft_wide_kernels.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using Mixed = float* (*)(int32_t, const float*, int32_t, float*);
using LargeInit = void* (*)(VpFftSpec*, int32_t, const float*, int32_t, void*);
using LargeSizes = void (*)(int32_t, int32_t*, int32_t*, int32_t*);
using Sine = float* (*)(int32_t, float*);
using RealTw = float* (*)(int32_t, const float*, int32_t, float*);

// Everything the checks need to treat both kernel sets alike. The builders are reached through
// function pointers, so one test body covers four-lane and eight-lane tables, and lanes also
// decides which layout a check expects.
struct WideClass
{
    const char* name;
    // twoLevelRealOrder is the first real order whose twiddles take the two-level form, so the
    // order just below it is the last with a single table.
    int32_t lanes, mixedMax, twoLevelRealOrder;
    Sine sine;
    RealTw realForward, realInverse;
    Mixed mixed;
    LargeSizes largeSizes;
    LargeInit largeInit;
    // split gives the number of order bits one level takes off: 4 means 16 rows per column and 8
    // means 256. The sub-transform then has order n - split(n).
    int32_t (*split)(int32_t);
    int32_t (*blockOrder)(int32_t);
};
const WideClass kClass4{"class 4",
                        4,
                        17,
                        21,
                        vpk_fft_sine_table_sse41,
                        vpk_fft_real_forward_twiddles_sse41,
                        vpk_fft_real_inverse_twiddles_sse41,
                        vpk_fft_mixed_radix_twiddles_ssse3,
                        vpk_fft_large_sizes_sse41,
                        vpk_fft_large_init_sse41,
                        vpk::Class4Plan::split,
                        vpk::Class4Plan::blockOrder};
const WideClass kClass5{"class 5",
                        8,
                        18,
                        19,
                        vpk_fft_sine_table_avx,
                        vpk_fft_real_forward_twiddles_avx,
                        vpk_fft_real_inverse_twiddles_avx,
                        vpk_fft_mixed_radix_twiddles_avx,
                        vpk_fft_large_sizes_avx,
                        vpk_fft_large_init_avx,
                        vpk::Class5Plan::split,
                        vpk::Class5Plan::blockOrder};

// Builders execute vector instructions, so tests skip a class the processor lacks instead of
// stopping with an illegal instruction. The lane count stands in for the class.
bool runnable(const WideClass& c)
{
    return c.lanes == 4 ? __builtin_cpu_supports("sse4.1") : __builtin_cpu_supports("avx");
}

// Storage for `bytes` bytes of tables.
struct Aligned : vptest::AlignedFloats
{
    // The size is given in bytes but the base counts floats, so a byte count that is not a
    // multiple of 4 is rounded down.
    explicit Aligned(size_t bytes) : AlignedFloats(bytes / 4) {}
};

// exp(-2 pi i idx / 2^logLen) in double.
std::complex<double> root(int64_t idx, int32_t logLen)
{
    // ldexp yields 2^logLen exactly, and an index beyond one turn needs no reduction because
    // cosine and sine are periodic. For example, root(1, 2) is a quarter turn clockwise, about (0,
    // -1).
    const double a = -6.283185307179586 * static_cast<double>(idx) / std::ldexp(1.0, logLen);
    return {std::cos(a), std::sin(a)};
}

// The tolerance is about one float epsilon at 1 (2^-23). A failed ASSERT leaves only this helper,
// so the caller's loop goes on to the next entry.
void expectNear(const float* re, const float* im, std::complex<double> want, const char* what, int64_t at)
{
    ASSERT_NEAR(*re, want.real(), 1.2e-7) << what << " entry " << at;
    ASSERT_NEAR(*im, want.imag(), 1.2e-7) << what << " entry " << at;
}
void expectNear(const float* got, std::complex<double> want, const char* what, int64_t at)
{
    expectNear(got, got + 1, want, what, at);
}

// The difference is unsigned: an end pointer that lies before the start wraps to a huge value and
// fails the size comparison.
uintptr_t bytesBetween(const void* a, const void* b)
{
    return reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a);
}

// The sine source a spec of this (complex or real) order uses: the fixed order-10 table or its own.
struct SineSource
{
    // Up to order 10 no storage is needed and the member defaults stand. Above that a quarter wave
    // of N/4 + 1 floats is built, plus 64 bytes of room for the rounded-up end: order 11 has 513
    // entries, 2052 bytes, which the builder pads to 2080.
    SineSource(const WideClass& c, int32_t order)
        : storage(order > 10 ? 4 * ((size_t{1} << order) / 4 + 1) + 64 : 0)
    {
        if (order <= 10)
            return;
        c.sine(order, storage.data());
        table = storage.data();
        sineOrder = order;
    }
    Aligned storage;
    // Points either to the shared table or into storage, so it must not be used after this object
    // is gone. sineOrder has to travel with it, since it tells a builder how finely the table is
    // sampled.
    const float* table = vp_tab_fft_quarter_sine;
    int32_t sineOrder = 10;
};
} // namespace

TEST(FftWideTables, SineTableOfOwnOrder)
{
    for (const WideClass* c : {&kClass4, &kClass5})
    {
        if (!runnable(*c))
            continue;
        // 11 is the smallest order for which SineSource builds a table of its own.
        for (int32_t a : {11, 14})
        {
            // A quarter wave with both ends included: 513 entries for order 11.
            const int32_t count = (1 << a) / 4 + 1;
            Aligned buf(4 * count + 64);
            float* end = c->sine(a, buf.data());
            EXPECT_EQ(bytesBetween(buf.data(), end), static_cast<uintptr_t>((4 * count + 31) & ~31))
                << c->name;
            for (int32_t k = 0; k < count; ++k)
                ASSERT_NEAR(buf.data()[k], std::sin(6.283185307179586 * k / (1 << a)), 6e-8)
                    << c->name << " " << k;
            // The end points are compared exactly, without the tolerance of the loop above.
            EXPECT_EQ(buf.data()[count - 1], 1.0f);
            EXPECT_EQ(buf.data()[0], 0.0f);
        }
    }
}

TEST(FftWideTables, RealTwiddlesSingleAndTwoLevel)
{
    for (const WideClass* c : {&kClass4, &kClass5})
    {
        if (!runnable(*c))
            continue;
        // Class 4 keeps the fine slots in blocks of four real parts, then four imaginary parts; class 5 and
        // the coarse steps of the two-level form keep (re, im) pairs.
        const bool blocked = c->lanes == 4;
        // Slot 5, for example, has its real part at float 9 and its imaginary part at 13 when
        // blocked, but at 10 and 11 as pairs.
        const auto re = [&](const float* t, int64_t i)
        { return blocked ? t + 8 * (i / 4) + i % 4 : t + 2 * i; };
        const auto im = [&](const float* t, int64_t i) { return blocked ? re(t, i) + 4 : t + 2 * i + 1; };
        // The worked values of real order 6, bins k = 2 then k = 1.
        {
            // With N = 64, k = 2 gives 0.5 cos(2 pi 2/64) = 0.4903926 and 0.5 - 0.5 sin(2 pi 2/64)
            // = 0.4024549. The larger k comes first because slots are swapped in pairs.
            Aligned buf(4096);
            c->realForward(6, vp_tab_fft_quarter_sine, 10, buf.data());
            EXPECT_NEAR(*re(buf.data(), 0), 0.4903926f, 1e-7);
            EXPECT_NEAR(*im(buf.data(), 0), 0.4024549f, 1e-7);
            EXPECT_NEAR(*re(buf.data(), 1), 0.4975924f, 1e-7);
            EXPECT_NEAR(*im(buf.data(), 1), 0.4509914f, 1e-7);
        }
        // Orders 5 and 9 read the fixed sine table and 12 its own. The last two stand on either
        // side of the switch to two levels.
        for (int32_t m : {5, 9, 12, c->twoLevelRealOrder - 1, c->twoLevelRealOrder})
        {
            const int64_t n = int64_t{1} << m;
            const bool twoLevel = m >= c->twoLevelRealOrder;
            // Two levels replace N/4 entries by 1024 fine ones and N/4096 coarse ones: order 21
            // needs 1536 instead of 524,288.
            const int64_t entries = twoLevel ? n / 4096 + 1024 : n / 4;
            SineSource sine(*c, m);
            for (bool forward : {true, false})
            {
                Aligned buf(8 * entries + 64);
                float* end =
                    (forward ? c->realForward : c->realInverse)(m, sine.table, sine.sineOrder, buf.data());
                EXPECT_EQ(bytesBetween(buf.data(), end), static_cast<uintptr_t>((8 * entries + 31) & ~31))
                    << c->name << " order " << m;
                const float* t = buf.data();
                for (int64_t i = 0; i < entries; ++i)
                {
                    // Even slots hold k = i + 2 and odd slots k = i, so slots 0, 1, 2, 3 hold bins
                    // 2, 1, 4, 3. The 1024 fine slots thus cover k = 1..1024, and coarse steps of
                    // 1024 starting at 0 extend the sums to N/4.
                    const int64_t fine = i < (twoLevel ? 1024 : entries) ? ((i & 1) == 0 ? i + 2 : i) : -1;
                    const int64_t k = fine >= 0 ? fine : 1024 * (i - 1024);
                    std::complex<double> want = root(k, m); // (cos, -sin)
                    // Only the single-level forward table has the half and the offset folded in;
                    // the inverse and both two-level tables hold the plain root.
                    if (forward && !twoLevel)
                        want = {0.5 * want.real(), 0.5 + 0.5 * want.imag()};
                    if (fine >= 0)
                        expectNear(re(t, i), im(t, i), want, c->name, i);
                    else
                        expectNear(t + 2 * i, want, c->name, i);
                }
            }
        }
    }
}

TEST(FftWideTables, LargeSizesPerClass)
{
    struct Row
    {
        // Each tables value is a sum of the innermost mixed-radix table (8 bytes per value) with
        // 32 spare bytes, 8 * 2^(n-1) bytes for every split level, and the padded bit-reversal
        // table. For order 18 the first term, 131104, is 8 * 2^14 + 32.
        const WideClass* c;
        int32_t n, tables, work;
    } rows[] = {
        // Class 4, order 18: index table, one split-4 level, innermost order 14.
        {&kClass4, 18, 131104 + 1048576 + 262176, 131072},
        // Order 19: tiles; order 20: split 8 over order 12, block of 16,384 values.
        {&kClass4, 19, (8 << 15) + 32 + (8 << 18) + 4 * 128 + 4128, 262144},
        {&kClass4, 20, (8 << 12) + 32 + (8 << 19) + 4 * 256 + 4128, 131072},
        // Order 26: two levels (26 split 8, 18 split 4, innermost 14).
        {&kClass4, 26, (8 << 14) + 32 + (8 << 17) + (8 << 25) + 4 * (1 << 14) + 4128, 131072},
        {&kClass5, 19, (8 << 15) + 32 + (8 << 18) + 4 * 128 + 4128, 262144},
        {&kClass5, 22, (8 << 18) + 32 + (8 << 21) + 4 * 1024 + 4128, 2097152},
        {&kClass5, 23, (8 << 15) + 32 + (8 << 22) + 4 * 2048 + 4128, 262144},
        // Order 27: 27 split 8, 19 split 4, innermost 15.
        {&kClass5, 27, (8 << 15) + 32 + (8 << 18) + (8 << 26) + 4 * (1 << 15) + 4128, 262144},
    };
    for (const Row& r : rows)
    {
        // Starting from -1 exposes an output that is never written, which matters most for init,
        // where the expected value is 0.
        int32_t tables = -1, init = -1, work = -1;
        r.c->largeSizes(r.n, &tables, &init, &work);
        EXPECT_EQ(tables, r.tables) << r.c->name << " order " << r.n;
        EXPECT_EQ(init, 0) << r.c->name << " order " << r.n;
        EXPECT_EQ(work, r.work) << r.c->name << " order " << r.n;
    }
}

TEST(FftWideTables, Class5MixedRadixStagePlans)
{
    // Entry n - 7 is the plan of order n. The radices multiply to N/4, because a span of 4 exists
    // before the first listed stage: {4, 8} gives 4 * 4 * 8 = 128 for order 7. Order 10 ends in
    // two radix-8 stages, although its even order would also allow radix 4 throughout.
    const std::vector<std::vector<int32_t>> plans = {{4, 8},
                                                     {4, 4, 4},
                                                     {4, 8, 4},
                                                     {4, 8, 8},
                                                     {4, 8, 4, 4},
                                                     {4, 4, 4, 4, 4},
                                                     {4, 8, 4, 4, 4},
                                                     {4, 4, 4, 4, 4, 4},
                                                     {4, 8, 4, 4, 4, 4},
                                                     {4, 4, 4, 4, 4, 4, 4},
                                                     {4, 8, 4, 4, 4, 4, 4},
                                                     {4, 4, 4, 4, 4, 4, 4, 4}};
    for (int32_t n = 7; n <= 18; ++n)
    {
        int32_t radix[16];
        const int count = vpk::class5StagePlan(n, radix);
        EXPECT_EQ(std::vector<int32_t>(radix, radix + count), plans[n - 7]) << "order " << n;
    }
}

// Walks a mixed-radix table stage by stage and compares every value with the root it stands for.
void checkMixedTable(const WideClass& c, int32_t n)
{
    // The builder's end covers N complex values, 32 bytes more than the walk below consumes.
    const int64_t count = int64_t{1} << n;
    SineSource sine(c, n);
    Aligned buf(8 * count + 64);
    float* end = c.mixed(n, sine.table, sine.sineOrder, buf.data());
    ASSERT_EQ(bytesBetween(buf.data(), end), static_cast<uintptr_t>(8 * count)) << c.name << " order " << n;
    int32_t radix[16];
    const int stages = c.lanes == 8 ? vpk::class5StagePlan(n, radix) : vpk::class4StagePlan(n, radix);
    const float* t = buf.data();
    // The listed stages start at span 4, so no twiddles are expected for the spans below it.
    int64_t span = 4;
    for (int s = 0; s < stages; ++s)
    {
        const int32_t r = radix[s];
        // A span of 4 cannot fill eight lanes, so the first stage keeps groups of four even in
        // class 5.
        const int32_t lanes = c.lanes == 8 && span > 4 ? 8 : 4;
        const int32_t logLen = static_cast<int32_t>(std::log2(static_cast<double>(r * span)));
        // Storage runs by group of positions, then by exponent 1..r-1, each step holding all real
        // lanes followed by all imaginary lanes.
        for (int64_t g = 0; g < span; g += lanes)
            for (int32_t e = 1; e < r; ++e)
            {
                for (int32_t l = 0; l < lanes; ++l)
                {
                    const std::complex<double> want = root(e * (g + l), logLen);
                    ASSERT_NEAR(t[l], want.real(), 1.2e-7) << c.name << " order " << n << " stage " << s;
                    ASSERT_NEAR(t[lanes + l], want.imag(), 1.2e-7)
                        << c.name << " order " << n << " stage " << s;
                }
                t += 2 * lanes;
            }
        // Each stage holds (r - 1) * span values, which is the growth of the span, so the sum
        // telescopes to N - 4. For order 7 that is 3 * 4 + 7 * 16 = 124.
        span *= r;
    }
    // Class 5 uses N - 4 complex values, classes 2 and 4 2N - 8 floats: the same room.
    EXPECT_EQ(t - buf.data(), 2 * count - 8) << c.name << " order " << n;
}

TEST(FftWideTables, MixedRadixTwiddles)
{
    for (const WideClass* c : {&kClass4, &kClass5})
    {
        if (!runnable(*c))
            continue;
        for (int32_t n : {4, 5, 7, 9, 10, 11, 12, 13, 18})
            checkMixedTable(*c, n);
        // Order 3 has no twiddled stage, so the builder must hand back the start pointer.
        Aligned buf(64);
        EXPECT_EQ(c->mixed(3, vp_tab_fft_quarter_sine, 10, buf.data()), buf.data());
    }
    // Classes 2 and 4: for N = 8M, M >= 64, the last stage is radix 8 of span M, starting at byte 8M - 32.
    Aligned buf(8 * 512 + 64);
    vpk_fft_mixed_radix_twiddles_ssse3(9, vp_tab_fft_quarter_sine, 10, buf.data());
    // For M = 64 the byte offset is 480, or float 120, which equals the 2 * 64 - 8 floats taken by
    // the earlier stages.
    const float* last = buf.data() + (8 * 64 - 32) / 4;
    const std::complex<double> w = root(1, 9); // position 1, exponent 1, radix 8 over span 64
    EXPECT_NEAR(last[1], w.real(), 1e-7);
    EXPECT_NEAR(last[4 + 1], w.imag(), 1e-7);
}

// The whole table area of a large spec: bit-reversal table, innermost mixed-radix table, then the pass
// twiddles of every column block in the order the passes read them.
TEST(FftWideTables, LargeInitLayoutAndValues)
{
    // These cover the index table with split 4, tiles with split 8, and tiles with split 4 in
    // eight lanes.
    for (const auto& [c, n] : {std::pair{&kClass4, 18}, std::pair{&kClass4, 20}, std::pair{&kClass5, 19}})
    {
        if (!runnable(*c))
            continue;
        int32_t tables = 0, init = 0, work = 0;
        c->largeSizes(n, &tables, &init, &work);
        SineSource sine(*c, n);
        Aligned area(static_cast<size_t>(tables) + 64);
        VpFftSpec spec{};
        void* end = c->largeInit(&spec, n, sine.table, sine.sineOrder, area.data());
        // The limit is not met exactly: the three sections checked below add up to tables less its
        // 32 spare bytes.
        EXPECT_LE(bytesBetween(area.data(), end), static_cast<uintptr_t>(tables))
            << c->name << " order " << n;
        EXPECT_EQ(spec.work_buffer_size, work) << c->name << " order " << n;

        const int32_t s = c->split(n), sub = n - s;
        const int32_t* bitrev = reinterpret_cast<const int32_t*>(area.data());
        // Both table forms are padded to 32 bytes: order 18 takes 262,148 bytes padded to 262,176,
        // and order 20 takes 5124 padded to 5152.
        const uintptr_t bitrevBytes =
            n < 19 ? (4 * ((1u << n) / 4 + 1) + 31) & ~31u : (4 * ((1u << n) / 4096 + 1025) + 31) & ~31u;
        EXPECT_EQ(bitrev[0], 0);
        if (n < 19)
            EXPECT_EQ(bitrev[1], 2 << (n - 3)); // 2 rev(1) over n - 2 bits
        else
            EXPECT_EQ(bitrev[1], 1 << (n - 12 - 1 + 6)); // tile pair of rev(1) over n - 12 bits, shifted by 6
        EXPECT_EQ(bytesBetween(area.data(), spec.twiddles), bitrevBytes) << c->name;
        EXPECT_EQ(bytesBetween(spec.twiddles, spec.depth_twiddles[0]), 8u << sub) << c->name;
        // The level takes up room for N/2 values, although the passes fill slightly less, as the
        // count at the end shows.
        EXPECT_EQ(bytesBetween(spec.depth_twiddles[0], end), 8u << (n - 1)) << c->name;
        // All of these orders split only once, so the second level stays null.
        EXPECT_EQ(spec.depth_twiddles[1], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(spec.depth_twiddles[0]) % 32, 0u);

        const int64_t rows = int64_t{1} << sub;
        // A block holds 2^split rows, so its column count is the block size divided by that:
        // 16,384 values at split 8 make 64 columns.
        const int32_t columns = 1 << (c->blockOrder(n) - s);
        // The radices multiply to the split size, 16 or 256, and the last pass is radix 4 either
        // way.
        const std::vector<int32_t> passes =
            s == 4 ? std::vector<int32_t>{4, 4} : std::vector<int32_t>{8, 8, 4};
        const float* t = spec.depth_twiddles[0];
        for (int64_t block = 0; block < rows; block += columns)
        {
            // Product of the radices already done in this block. It restarts for every block,
            // since each block has the twiddles of all passes stored together.
            int64_t earlier = 1;
            for (size_t p = 0; p < passes.size(); ++p)
            {
                const bool lastPass = p + 1 == passes.size();
                const int32_t r = passes[p];
                // The root length grows with each pass and reaches n at the last: order 18 has 4 *
                // 2^14 = 2^16, then 4 * 2^14 * 4 = 2^18.
                const int32_t logLen =
                    static_cast<int32_t>(std::log2(static_cast<double>(r * rows * earlier)));
                // The last pass stores only half of its rows and exponents 1 and 2. A row
                // earlier/2 further on differs by N/8 in the index, a fixed eighth turn for
                // exponent 1, and the third power is the product of the first two.
                for (int64_t row = 0; row < (lastPass ? earlier / 2 : earlier); ++row)
                    for (int32_t col = 0; col < columns; col += c->lanes)
                        for (int32_t e = 1; e < (lastPass ? 3 : r); ++e)
                        {
                            for (int32_t l = 0; l < c->lanes; ++l)
                            {
                                const std::complex<double> want =
                                    root(e * (block + col + l + rows * row), logLen);
                                ASSERT_NEAR(t[l], want.real(), 1.2e-7) << c->name << " block " << block;
                                ASSERT_NEAR(t[c->lanes + l], want.imag(), 1.2e-7)
                                    << c->name << " block " << block;
                            }
                            t += 2 * c->lanes;
                        }
                earlier *= r;
            }
        }
        // 7/16 of the level's values for split 4, 127/256 for split 8.
        const int64_t used = (t - spec.depth_twiddles[0]) / 2;
        EXPECT_EQ(used, s == 4 ? 7 * (int64_t{1} << n) / 16 : 127 * (int64_t{1} << n) / 256) << c->name;
    }
}
} // namespace KQ_UNITY_ID
