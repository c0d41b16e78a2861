// Up- and down-sampling move values bit for bit. Lengths, indices and phases are formed in 64 bits, so a
// product above INT32_MAX is refused rather than wrapped.
#include <sys/mman.h>

#include <cmath>
#include <limits>

#include "primitives/basic/stats_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::floatOf;
using vptest::PlacedFloats;

// Inputs whose bits a float operation would change: signalling NaNs, a NaN payload, negative zero.
std::vector<float> trickyValues(size_t n, uint32_t seed)
{
    std::vector<float> v = vptest::mixedValues(n, seed);
    const uint32_t specials[] = {0x7f800001u, 0xffa00123u, 0x7fc12345u, 0x80000000u, 0x00000001u};
    // Every third element is replaced, starting at seed % 3, so the specials move between
    // positions as the seed changes and the pattern list repeats after 15 elements. With seed 5
    // they go to 2, 5, 8 and so on.
    for (size_t i = seed % 3; i < n; i += 3)
        v[i] = floatOf(specials[(i / 3) % 5]);
    return v;
}

// Input i lands at i * f + p and everything else is +0. p must be below f, or the last write would
// pass the end. For three inputs with f = 3 and p = 1 the positions are 1, 4 and 7.
std::vector<float> modelUp(const std::vector<float>& x, size_t f, size_t p)
{
    std::vector<float> y(x.size() * f, 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        y[i * f + p] = x[i];
    return y;
}

struct Down
{
    std::vector<float> y;
    int32_t phase;
};
// The index runs on past the end, and the overshoot is the phase for the next block. Ten inputs
// with f = 3 and p = 2 give positions 2, 5 and 8; the index stops at 11, so the phase is 1. If p
// is already beyond the input, nothing is taken and the phase is p less the length.
Down modelDown(const std::vector<float>& x, size_t f, size_t p)
{
    Down d;
    size_t i = p;
    for (; i < x.size(); i += f)
        d.y.push_back(x[i]);
    d.phase = static_cast<int32_t>(i - x.size());
    return d;
}

// A NaN pattern used to mark destination elements. It has to be compared by bits, because a NaN
// never equals itself.
const float kGarbage = floatOf(0x7fbadbadu);

class StatsResample : public vptest::PerClass
{
  protected:
    // Up-samples through a destination placed at offsetBytes; the element after the output must stay.
    std::vector<float> up(const std::vector<float>& x, int32_t f, int32_t p, size_t offset)
    {
        const size_t out = x.size() * static_cast<size_t>(f);
        // Offsets are in bytes. The multiplier gives source and destination different alignments
        // for offsets 2, 4 and 12, and offset 2 is not even a multiple of the element size.
        PlacedFloats src(x.size(), (offset * 3) % 16);
        src.fill(x);
        PlacedFloats dst(out + 1, offset);
        dst.fill(std::vector<float>(out + 1, kGarbage));
        int32_t len = -1, phase = p;
        EXPECT_EQ(vp_upsample_f32(src.data(), static_cast<int32_t>(x.size()), dst.data(), &len, f, &phase),
                  VP_OK);
        EXPECT_EQ(len, static_cast<int32_t>(out));
        // Up-sampling leaves the phase as it was, since every input block fills a whole number of
        // output groups.
        EXPECT_EQ(phase, p);
        EXPECT_EQ(bitsOf(dst.get(out)), bitsOf(kGarbage));
        // The marker element is dropped so the result holds just the output.
        auto v = dst.values();
        v.pop_back();
        return v;
    }
    // Down-samples into a destination filled with markers and returns the elements reported as
    // written, with the updated phase. The checks are EXPECT ones because googletest's ASSERT
    // macros cannot be used in a function that returns a value.
    Down down(const std::vector<float>& x, int32_t f, int32_t p, size_t offset)
    {
        // At most n / f + 1 elements can be produced, so at least one marker always remains behind
        // the output. For n = 10 and f = 3 there is room for 5 and at most 4 are written.
        const size_t room = x.size() / static_cast<size_t>(f) + 2;
        PlacedFloats src(x.size(), (offset * 5) % 16);
        src.fill(x);
        PlacedFloats dst(room, offset);
        dst.fill(std::vector<float>(room, kGarbage));
        int32_t len = -1;
        Down d;
        d.phase = p;
        EXPECT_EQ(
            vp_downsample_f32(src.data(), static_cast<int32_t>(x.size()), dst.data(), &len, f, &d.phase),
            VP_OK);
        d.y = dst.values();
        EXPECT_GE(len, 0);
        for (size_t i = static_cast<size_t>(len); i < room; ++i)
            EXPECT_EQ(bitsOf(d.y[i]), bitsOf(kGarbage)) << "written past the output at " << i;
        d.y.resize(static_cast<size_t>(len));
        return d;
    }
};

TEST_P(StatsResample, WorkedExamples)
{
    EXPECT_EQ(up({1, 2, 3}, 3, 1, 0), (std::vector<float>{0, 1, 0, 0, 2, 0, 0, 3, 0}));

    std::vector<float> x(10);
    for (int i = 0; i < 10; ++i)
        x[i] = static_cast<float>(i);
    Down d = down(x, 3, 1, 0);
    EXPECT_EQ(d.y, (std::vector<float>{1, 4, 7}));
    EXPECT_EQ(d.phase, 0);
    d = down(x, 3, 2, 0);
    EXPECT_EQ(d.y, (std::vector<float>{2, 5, 8}));
    EXPECT_EQ(d.phase, 1);
    d = down(x, 3, d.phase, 0); // the next block of the stream: positions 11, 14, 17
    EXPECT_EQ(d.y, (std::vector<float>{1, 4, 7}));
    // The phase is beyond the two inputs, so nothing is taken and 3 - 2 = 1 is still to be skipped
    // in the next block.
    d = down({5, 6}, 4, 3, 0);
    EXPECT_TRUE(d.y.empty());
    EXPECT_EQ(d.phase, 1);
}

TEST_P(StatsResample, UpsampleMatchesModelForEveryFactorAndAlignment)
{
    for (int32_t f : {2, 3, 4, 7})
        for (size_t n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 100, 4095, 4096, 4097, 9000})
            for (int32_t p = 0; p < f; p += (f > 3 ? f - 1 : 1))
                for (size_t offset : {0, 2, 4, 8, 12})
                {
                    // Adding the factor to the seed shifts the special values between runs of the
                    // same length.
                    const auto x = trickyValues(n, static_cast<uint32_t>(n + f));
                    ASSERT_EQ(vptest::firstBitDifference(up(x, f, p, offset), modelUp(x, f, p)), -1)
                        << "factor " << f << " n " << n << " phase " << p << " offset " << offset;
                }
}

// Chunks of 4096 inputs are independent: one call equals the calls on its chunks.
TEST_P(StatsResample, UpsampleIsTheSameInChunks)
{
    const auto x = trickyValues(10000, 3);
    const auto whole = up(x, 3, 2, 0);
    std::vector<float> joined;
    // The chunks hold 4096, 4096 and 1808 inputs. Input 4096 lands at 3 * 4096 + 2 = 12290 in the
    // whole output, which is index 2 of the second chunk's output after 12288 joined elements.
    for (size_t k = 0; k < x.size(); k += 4096)
    {
        const std::vector<float> part(x.begin() + k, x.begin() + std::min(x.size(), k + 4096));
        const auto y = up(part, 3, 2, 0);
        joined.insert(joined.end(), y.begin(), y.end());
    }
    EXPECT_EQ(vptest::firstBitDifference(whole, joined), -1);
}

TEST_P(StatsResample, DownsampleMatchesModelOnBothPaths)
{
    for (int32_t f : {2, 3, 5, 16})
        for (size_t n : {1, 2, 3, 15, 16, 17, 31, 47, 48, 49, 100, 257, 1000})
            for (int32_t p = 0; p < f; p += (f > 3 ? 3 : 1))
                for (size_t offset : {0, 2, 4, 8, 12})
                {
                    const auto x = trickyValues(n, static_cast<uint32_t>(n * 7 + f));
                    const Down got = down(x, f, p, offset);
                    const Down want = modelDown(x, f, p);
                    ASSERT_EQ(vptest::firstBitDifference(got.y, want.y), -1)
                        << "factor " << f << " n " << n << " phase " << p << " offset " << offset;
                    ASSERT_EQ(got.phase, want.phase);
                }
}

// A stream cut into blocks of any length is decimated as if it were one array.
TEST_P(StatsResample, DownsampleContinuesAcrossBlocks)
{
    const auto x = trickyValues(3000, 11);
    for (int32_t f : {2, 3, 7})
    {
        const Down whole = modelDown(x, f, 1);
        std::vector<float> joined;
        int32_t phase = 1;
        size_t k = 0, step = 1;
        // Block lengths run 1, 4, 13, 40, 24, 73 and so on, never above 97. The first block is
        // shorter than its phase allows, so it yields nothing and passes phase 0 on. With f = 7
        // the second block then takes its element 0, which is position 1 of the stream, and hands
        // over phase 3; the third takes its element 3, position 8.
        while (k < x.size())
        {
            const size_t m = std::min(x.size() - k, step);
            // step % 16 also gives odd byte offsets.
            const Down d = down(std::vector<float>(x.begin() + k, x.begin() + k + m), f, phase, step % 16);
            joined.insert(joined.end(), d.y.begin(), d.y.end());
            phase = d.phase;
            k += m;
            step = step * 3 % 97 + 1;
        }
        EXPECT_EQ(vptest::firstBitDifference(joined, whole.y), -1) << "factor " << f;
        EXPECT_EQ(phase, whole.phase);
    }
}

TEST_P(StatsResample, FactorOneCopies)
{
    const auto x = trickyValues(37, 5);
    EXPECT_EQ(vptest::firstBitDifference(up(x, 1, 0, 4), x), -1);
    const Down d = down(x, 1, 0, 8);
    EXPECT_EQ(vptest::firstBitDifference(d.y, x), -1);
    // With factor 1 the index stops exactly at the end, so no phase is left over.
    EXPECT_EQ(d.phase, 0);
}

TEST_P(StatsResample, ArgumentChecksInOrderAndNothingWritten)
{
    using Op = VpStatus (*)(const float*, int32_t, float*, int32_t*, int32_t, int32_t*);
    const float x[4] = {1, 2, 3, 4};
    for (Op op : {Op{vp_upsample_f32}, Op{vp_downsample_f32}})
    {
        float y[16] = {};
        int32_t len = 77;
        struct Row
        {
            const float* src;
            float* dst;
            int32_t* len;
            int32_t n, factor, phase;
            bool nullPhase;
            VpStatus status;
        };
        // Rows with several bad arguments pin the order: length 0 with factor 0 and phase 9
        // reports the size, and factor 0 with phase 9 reports the factor. A phase must lie in 0 to
        // factor - 1, so factor 1 accepts only 0.
        const Row rows[] = {
            {nullptr, y, &len, 4, 2, 0, false, VP_ERR_NULL_PTR},
            {x, nullptr, &len, 4, 2, 0, false, VP_ERR_NULL_PTR},
            {x, y, nullptr, 4, 2, 0, false, VP_ERR_NULL_PTR},
            {x, y, &len, 4, 2, 0, true, VP_ERR_NULL_PTR},
            {x, y, &len, 0, 0, 9, false, VP_ERR_SIZE},
            {x, y, &len, -4, 2, 0, false, VP_ERR_SIZE},
            {x, y, &len, 4, 0, 9, false, VP_ERR_SAMPLE_FACTOR},
            {x, y, &len, 4, -2, 0, false, VP_ERR_SAMPLE_FACTOR},
            {x, y, &len, 4, 3, 3, false, VP_ERR_SAMPLE_PHASE},
            {x, y, &len, 4, 3, -1, false, VP_ERR_SAMPLE_PHASE},
            {x, y, &len, 4, 1, 1, false, VP_ERR_SAMPLE_PHASE},
        };
        for (const Row& r : rows)
        {
            int32_t phase = r.phase;
            EXPECT_EQ(op(r.src, r.n, r.dst, r.len, r.factor, r.nullPhase ? nullptr : &phase), r.status);
            // A refused call must leave the caller's phase alone, even when the phase itself was
            // the bad argument.
            EXPECT_EQ(phase, r.phase);
        }
        EXPECT_EQ(len, 77);
        EXPECT_EQ(y[0], 0.0f);
    }
}

// An output length above INT32_MAX is refused before anything is written; a 32-bit product would have
// wrapped (to 4 in the second row) and overrun the destination.
TEST_P(StatsResample, UpsampleRefusesOutputBeyondInt32)
{
    const float x[4] = {1, 2, 3, 4};
    struct Row
    {
        int32_t n, factor;
    };
    // The first and third products are 2^31, one above the limit. The second is 2^32 + 4. The
    // third row also claims far more inputs than x holds, so the refusal has to come before the
    // source is read.
    for (const Row& r : {Row{2, 1 << 30}, Row{4, (1 << 30) + 1}, Row{65536, 32768}, Row{3, INT32_MAX}})
    {
        float y[8] = {5, 5, 5, 5, 5, 5, 5, 5};
        int32_t len = 77, phase = 0;
        EXPECT_EQ(vp_upsample_f32(x, r.n, y, &len, r.factor, &phase), VP_ERR_SIZE) << r.factor;
        EXPECT_EQ(len, 77);
        EXPECT_EQ(y[0], 5.0f);
    }
}

// A source of INT32_MAX elements (reserved, not allocated: untouched pages read as zero) decimated by
// 2^30 + 1: n + factor and count * factor both pass INT32_MAX.
TEST_P(StatsResample, DownsampleAtTheInt32Edge)
{
    // The product is formed in size_t, as the byte count is just under 8 GiB.
    const size_t bytes = size_t{INT32_MAX} * 4;
    void* map =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        GTEST_SKIP() << "cannot reserve 8 GiB of address space";
    float* src = static_cast<float*>(map);
    const int32_t factor = (1 << 30) + 1;
    // Phase 0 must pick elements 0 and factor. Elements 1 and factor - 1 hold other values, so an
    // index off by one would show in the output; factor - 1 is the one wanted by the second call.
    src[0] = 1.5f;
    src[factor] = 2.5f;
    src[1] = 9.0f;
    src[factor - 1] = 3.5f;
    float y[4] = {7, 7, 7, 7};
    int32_t len = -1, phase = 0;
    EXPECT_EQ(vp_downsample_f32(src, INT32_MAX, y, &len, factor, &phase), VP_OK);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(y[0], 1.5f);
    EXPECT_EQ(y[1], 2.5f);
    // The third element keeps its fill value, as the next index would be 2^31 + 2, beyond the
    // source.
    EXPECT_EQ(y[2], 7.0f);
    EXPECT_EQ(phase, 3); // 0 + 2 * (2^30 + 1) - (2^31 - 1)

    len = -1;
    // Starting at the largest valid phase, 2^30, leaves room for a single sample.
    phase = factor - 1;
    EXPECT_EQ(vp_downsample_f32(src, INT32_MAX, y, &len, factor, &phase), VP_OK);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(y[0], 3.5f);
    EXPECT_EQ(phase, 2); // 2^30 + (2^30 + 1) - (2^31 - 1)
    // The checks since the mapping are EXPECT ones, which do not return early, so a failed one
    // still reaches this release.
    munmap(map, bytes);
}

VP_INSTANTIATE_PER_CLASS(StatsResample);
} // namespace
} // namespace KQ_UNITY_ID
