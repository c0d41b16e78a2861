// Tone generator: start values from the runtime cosine, the rest from recurrences. Hint 1 restarts every
// 1024 samples and runs a float32 8-step recurrence; other hints run one float64 recurrence. Both are
// checked bit for bit against scalar models, and against the true cosine within a tolerance.
#include <cmath>
#include <limits>

#include "basic/stats_internal_copies.h"
#include "primitives/basic/stats_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::PlacedFloats;

// Kept in float64: the float32 nearest this value is about 6.2831855, which lies above it, so
// range checks on a float32 phase are made after widening to double.
constexpr double kTwoPi = 6.283185307179586;

// One run's samples together with its phase. In run() the phase goes in as the start value and is
// overwritten with the phase for the next call.
struct Tone
{
    std::vector<float> y;
    float phase;
};

// Scalar reference for vp_tone_f32. Since results are compared bit for bit, the precision of each
// intermediate and the order of operations are part of the model; an algebraically equal rewrite
// could change the last bit.
Tone modelTone(int32_t len, float magnitude, float relFreq, float phase, int32_t hint)
{
    const double phi = phase, w = static_cast<double>(relFreq) * kTwoPi, amp = magnitude;
    // This is 2 cos(w), the factor in cos(nw) = 2 cos(w) cos((n-1)w) - cos((n-2)w), which drives
    // both schemes.
    const double c = std::cos(w) + std::cos(w);
    Tone out;
    const double t = static_cast<double>(len) * w + phi;
    // Whole turns are removed in float64 and only the remainder is narrowed. With len 3, relFreq
    // 0.25 and phase 0, t is 4.712, the floor of 0.75 is 0, and p is 4.712389.
    const float p = static_cast<float>(t - std::floor(t * 0.15915494309189535) * kTwoPi);
    // Narrowing can round p up to 2 pi or above, and such a value becomes 0 so that the next call
    // accepts it. A NaN is kept as it is.
    out.phase = std::isnan(p) || (p >= 0 && static_cast<double>(p) < kTwoPi) ? p : 0.0f;
    out.y.assign(static_cast<size_t>(len), 0.0f);
    std::vector<float>& y = out.y;
    if (hint == 1)
    {
        // Each block takes fresh cosines at its absolute index k, so rounding error from one block
        // does not carry into the next.
        for (int32_t k = 0; k < len; k += 1024)
        {
            const int32_t m = std::min(1024, len - k);
            // All 16 seeds are computed in float64 even when the block is shorter; only the first
            // m are stored.
            double d[16];
            d[0] = std::cos(static_cast<double>(k) * w + phi) * amp;
            d[1] = std::cos(static_cast<double>(k + 1) * w + phi) * amp;
            for (int i = 2; i < 16; ++i)
                d[i] = c * d[i - 1] - d[i - 2];
            for (int i = 0; i < std::min(m, 16); ++i)
                y[k + i] = static_cast<float>(d[i]);
            // Doubling the angle from c = 2 cos(w): u is 2 cos(4w) and u * u - 2 is 2 cos(8w), the
            // factor for a step of 8 samples. At w = 0, c is 2, cc is 4, u is 2 and b is 2.
            const double cc = c * c, u = cc * (cc - 4.0) + 2.0;
            const float b = static_cast<float>(u * u - 2.0);
            // Works on the stored float32 samples, so their rounding feeds back. Reaching back 16
            // samples is why 16 seeds are needed before the first step.
            for (int32_t n = k + 16; n < k + m; ++n)
                y[n] = b * y[n - 8] - y[n - 16];
        }
    }
    else
    {
        // At least four elements, because the four start values are written even when len is 1.
        std::vector<double> d(static_cast<size_t>(std::max(len, 4)));
        d[0] = std::cos(phi) * amp;
        d[1] = std::cos(phi + w) * amp;
        d[2] = d[1] * c - d[0];
        d[3] = c * d[2] - d[1];
        // This is 2 cos(2w), so each sample follows from those 2 and 4 places back, and even and
        // odd samples form separate chains.
        const double c2 = c * c - 2.0;
        for (int32_t n = 4; n < len; ++n)
            d[n] = d[n - 2] * c2 - d[n - 4];
        // Narrowed only after the recurrence is finished, so float32 rounding never feeds back
        // into it.
        for (int32_t n = 0; n < len; ++n)
            y[n] = static_cast<float>(d[n]);
    }
    return out;
}

class StatsTone : public vptest::PerClass
{
  protected:
    Tone run(int32_t len, float magnitude, float relFreq, float phase, int32_t hint, size_t offset = 0)
    {
        PlacedFloats dst(static_cast<size_t>(len), offset);
        // The filler is far outside the amplitudes used here, so a sample the call leaves
        // unwritten shows up in the comparison.
        dst.fill(std::vector<float>(static_cast<size_t>(len), -12345.0f));
        Tone out;
        out.phase = phase;
        EXPECT_EQ(vp_tone_f32(dst.data(), len, magnitude, relFreq, &out.phase, hint), VP_OK);
        out.y = dst.values();
        return out;
    }
};

TEST_P(StatsTone, WorkedExamples)
{
    // At frequency 0 the factor is 2 and each step gives 2 * 1 - 1 = 1, so exact equality holds
    // under both hints.
    for (int32_t hint : {1, 0})
    {
        const Tone dc = run(5, 1.0f, 0.0f, 0.0f, hint);
        EXPECT_EQ(dc.y, std::vector<float>(5, 1.0f));
        EXPECT_EQ(dc.phase, 0.0f);
    }
    // A quarter turn per sample gives 2, 0, -2. The middle one needs a tolerance because the
    // float64 cosine of a rounded pi / 2 is tiny but not zero.
    const Tone quarter = run(3, 2.0f, 0.25f, 0.0f, 0);
    EXPECT_EQ(quarter.y[0], 2.0f);
    EXPECT_NEAR(quarter.y[1], 0.0f, 1e-6f);
    EXPECT_EQ(quarter.y[2], -2.0f);
    EXPECT_EQ(quarter.phase, static_cast<float>(3 * 1.5707963267948966));
    EXPECT_NEAR(quarter.phase, 4.712389f, 1e-6f);
}

TEST_P(StatsTone, BothSchemesMatchTheirModelsAcrossRestarts)
{
    // Lengths sit on both sides of the 16 seeds, the 8-sample step and the 1024 restart. 1040 ends
    // with the second block's seeds, and 1041 adds that block's first recurrence sample.
    const int32_t lens[] = {1,  2,   3,    4,    5,    15,   16,   17,   23,   24,
                            25, 100, 1023, 1024, 1025, 1040, 1041, 1049, 2048, 3001};
    struct Wave
    {
        float magnitude, freq, phase;
    };
    const Wave waves[] = {{1.0f, 0.0f, 0.0f},
                          {0.5f, 0.01f, 1.0f},
                          {3.0f, 0.123456f, 6.0f},
                          {1.0f, 0.49f, 0.3f},
                          {1e-3f, 0.3f, 3.14159f}};
    for (int32_t hint : {1, 0})
        for (const Wave& w : waves)
            for (int32_t len : lens)
                for (size_t offset : {0, 4, 8, 12})
                {
                    const Tone got = run(len, w.magnitude, w.freq, w.phase, hint, offset);
                    const Tone want = modelTone(len, w.magnitude, w.freq, w.phase, hint);
                    ASSERT_EQ(vptest::firstBitDifference(got.y, want.y), -1)
                        << "hint " << hint << " len " << len << " freq " << w.freq << " offset " << offset;
                    ASSERT_EQ(bitsOf(got.phase), bitsOf(want.phase));
                }
}

TEST_P(StatsTone, StaysCloseToTheCosineAndContinuesAcrossCalls)
{
    const float magnitude = 2.0f, freq = 0.0371f;
    for (int32_t hint : {1, 0})
    {
        float phase = 0.5f;
        std::vector<float> y(5000);
        ASSERT_EQ(vp_tone_f32(y.data(), 3000, magnitude, freq, &phase, hint), VP_OK);
        // Starts from the phase the first call left: 3000 samples are 111.3 turns, so 0.5 has
        // become about 2.385.
        ASSERT_EQ(vp_tone_f32(y.data() + 3000, 2000, magnitude, freq, &phase, hint), VP_OK);
        for (size_t n = 0; n < y.size(); ++n)
        {
            // Uses the float32 freq, as the call does, so its rounding is not counted as error.
            // The index n runs across both calls without a reset.
            const long double arg = 0.5L + 2 * 3.14159265358979323846L * freq * static_cast<long double>(n);
            // The float32 phase carried between calls and the float32 recurrence allow about 1e-4 here.
            ASSERT_NEAR(y[n], static_cast<double>(magnitude * std::cos(arg)), 2e-4)
                << "n " << n << " hint " << hint;
        }
    }
}

TEST_P(StatsTone, PhaseWrapsIntoRange)
{
    // A block that ends just short of a whole number of turns: the phase must stay below 2 pi.
    for (int32_t len : {1, 7, 1000, 4096})
        for (float freq : {0.1f, 0.25f, 0.4999f})
        {
            // Just below 2 pi, so even a single sample at frequency 0.1 passes a full turn and has
            // to wrap.
            float phase = 6.2831850f;
            std::vector<float> y(static_cast<size_t>(len));
            ASSERT_EQ(vp_tone_f32(y.data(), len, 1.0f, freq, &phase, 1), VP_OK);
            EXPECT_GE(phase, 0.0f);
            EXPECT_LT(static_cast<double>(phase), kTwoPi);
        }
}

// Blocks that end a hair below a whole number of turns: the float32 phase rounds to the float32 nearest
// 2 pi, which lies above 2 pi, and wraps to exactly 0 (both hints share the phase update).
TEST_P(StatsTone, PhaseThatRoundsToTwoPiWrapsToZero)
{
    // Inputs are given as bit patterns because the case depends on the last bit. In the first row
    // 7 samples at 0.125 make 0.875 turns, and the phase is just under the missing eighth.
    struct Row
    {
        int32_t len;
        uint32_t freq, phase;
    };
    for (const Row& r : {Row{7, 0x3e000000u, 0x3f490fdau}, Row{1, 0x3e99999au, 0x408cbe4cu},
                         Row{4, 0x3e99999au, 0x40a0d97bu}})
        for (int32_t hint : {0, 1})
        {
            float phase = vptest::floatOf(r.phase);
            std::vector<float> y(static_cast<size_t>(r.len));
            ASSERT_EQ(vp_tone_f32(y.data(), r.len, 1.0f, vptest::floatOf(r.freq), &phase, hint), VP_OK);
            // Comparing bits demands +0; a plain float comparison would also accept -0.
            EXPECT_EQ(vptest::bitsOf(phase), 0u) << "len " << r.len << " hint " << hint;
        }
}

TEST_P(StatsTone, ArgumentChecksInOrderAndNothingWritten)
{
    float y[4] = {7, 7, 7, 7};
    const float largestBelowTwoPi = 6.28318500518798828125f;
    const float firstAboveTwoPi = std::nextafter(largestBelowTwoPi, 10.0f);
    struct Row
    {
        float* dst;
        int32_t len;
        float magnitude, freq, phase;
        bool nullPhase;
        VpStatus status;
    };
    const float nan = vptest::runtime(std::numeric_limits<float>::quiet_NaN());
    // Rows carry later errors along with the expected one, which pins the order: null phase
    // pointer, magnitude, frequency, phase range, null destination, then length. A frequency or
    // phase of -0 passes its range check.
    const Row rows[] = {
        {y, 0, -1.0f, 0.7f, -1.0f, true, VP_ERR_NULL_PTR},
        {nullptr, 0, 0.0f, 0.7f, -1.0f, false, VP_ERR_TONE_MAGNITUDE},
        {nullptr, 0, -1.0f, 0.1f, 0.0f, false, VP_ERR_TONE_MAGNITUDE},
        {nullptr, 0, 1.0f, 0.5f, -1.0f, false, VP_ERR_TONE_FREQ},
        {nullptr, 0, 1.0f, -1e-30f, 0.0f, false, VP_ERR_TONE_FREQ},
        {nullptr, 0, 1.0f, 0.1f, -1e-30f, false, VP_ERR_TONE_PHASE},
        {nullptr, 0, 1.0f, 0.1f, firstAboveTwoPi, false, VP_ERR_TONE_PHASE},
        {nullptr, 0, 1.0f, 0.1f, largestBelowTwoPi, false, VP_ERR_NULL_PTR},
        {y, 0, 1.0f, -0.0f, -0.0f, false, VP_ERR_SIZE},
        {y, -3, nan, nan, nan, false, VP_ERR_SIZE}, // NaN parameters pass the ordered comparisons
    };
    for (const Row& r : rows)
    {
        float phase = r.phase;
        EXPECT_EQ(vp_tone_f32(r.dst, r.len, r.magnitude, r.freq, r.nullPhase ? nullptr : &phase, 1),
                  r.status);
        // A rejected call must leave the caller's phase unchanged.
        EXPECT_EQ(bitsOf(phase), bitsOf(r.phase));
    }
    EXPECT_EQ(y[0], 7.0f);
    float phase = largestBelowTwoPi;
    // The largest float32 below 2 pi is still a valid start phase.
    EXPECT_EQ(vp_tone_f32(y, 4, 1.0f, 0.1f, &phase, 1), VP_OK);
}

// The kernel defines its result for any destination address, also one that is not a multiple of 4.
TEST_P(StatsTone, KernelRecurrenceAtAnyAddress)
{
    const float b = 1.8477590f;
    for (size_t offset : {0, 1, 2, 4, 8, 12})
        for (int32_t count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 100})
        {
            const auto seeds = vptest::mixedValues(16, static_cast<uint32_t>(count));
            // Layout: 16 seeds, then count outputs, then one guard sample.
            PlacedFloats buf(static_cast<size_t>(count) + 17, offset);
            buf.fill(seeds);
            buf.set(16 + static_cast<size_t>(count), 99.0f); // the sample after the last must stay
            std::vector<float> want = seeds;
            // Later outputs depend on earlier ones: sample 16 uses samples 8 and 0, while sample
            // 24 already uses output 16.
            for (int32_t n = 16; n < 16 + count; ++n)
                want.push_back(b * want[n - 8] - want[n - 16]);
            want.push_back(99.0f);
            // The pointer passed is the first output; the kernel finds its seeds in the 16 samples
            // before it, so a caller must have those in place.
            vpk_gen_tone_f32_copies[cls()](buf.data() + 16, count, &b);
            // The whole buffer is compared, so a changed seed or guard sample fails as well as a
            // wrong output.
            ASSERT_EQ(vptest::firstBitDifference(buf.values(), want), -1)
                << "offset " << offset << " count " << count;
        }
}

VP_INSTANTIATE_PER_CLASS(StatsTone);
} // namespace
} // namespace KQ_UNITY_ID
