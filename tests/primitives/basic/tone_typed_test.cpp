// Tone recurrences for int16 and float64 outputs, every class copy, bit for bit against scalar models of
// the recurrences (no fused operations), at every destination offset; the bytes around the destination stay
// untouched. The int16 form also rounds by the MXCSR and saturates values beyond the int16 range.
#include <cfenv>
#include <cmath>
#include <limits>

#include "basic/stats_internal_copies.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::Placed;
using vptest::sameBytes;

class ToneTyped : public vptest::ClassCopies
{
};
// 16 float32 seeds of a cosine of the given amplitude and b = 2 cos(8 w) in float32.
struct Seeds
{
    float y[16];
    float b;
};

Seeds cosineSeeds(double amplitude, double relFreq)
{
    Seeds s;
    const double w = 6.283185307179586 * relFreq;
    for (int i = 0; i < 16; ++i)
        s.y[i] = static_cast<float>(amplitude * std::cos(w * i + 0.3));
    s.b = static_cast<float>(2.0 * std::cos(8.0 * w));
    return s;
}

// The float32 recurrence as stored values, then rounding by the current mode and saturation.
std::vector<int16_t> modelS16(const Seeds& s, size_t n)
{
    std::vector<float> y(s.y, s.y + 16);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float prod = vptest::runtime(s.b) * y[i + 8];
        const float v = prod - y[i];
        y.push_back(v);
        const float clamped = std::isnan(v) ? -32768.0f : std::fmin(std::fmax(v, -32768.0f), 32767.0f);
        out[i] = static_cast<int16_t>(std::nearbyint(clamped));
    }
    return out;
}

TEST_P(ToneTyped, Int16MatchesModel)
{
    // Amplitudes in range and beyond it (saturation of both signs).
    for (double amplitude : {1000.5, 40000.0})
        for (size_t n : {1, 2, 7, 8, 9, 15, 16, 17, 33, 1008})
            for (size_t offset = 0; offset < 16; ++offset)
            {
                const Seeds s = cosineSeeds(amplitude, 0.013);
                Placed<int16_t> y(n, offset);
                copyOf(vpk_gen_tone_s16_copies)(s.y, y.data(), static_cast<int32_t>(n), &s.b);
                const std::vector<int16_t> want = modelS16(s, n);
                ASSERT_EQ(y.values(), want)
                    << "amplitude " << amplitude << " n " << n << " offset " << offset;
                ASSERT_TRUE(y.untouchedOutside(n)) << "n " << n << " offset " << offset;
            }
}

// Rounding follows the MXCSR; values beyond the int32 range still saturate to the bound of their sign.
TEST_P(ToneTyped, Int16RoundingAndSaturation)
{
    Seeds s{};
    // b = 0: the outputs are -y[0..15], then y[0..15] again.
    const float values[16] = {2.5f, -2.5f, 3.5f,  -0.5f, 1e10f, -1e10f, 32767.6f, -32768.4f,
                              0.5f, 1.5f,  -1.5f, 7.0f,  3e9f,  -3e9f,  100.25f,  -100.75f};
    std::copy(values, values + 16, s.y);
    s.b = 0.0f;
    for (uint32_t mxcsr : {0x1F80u, 0x3F80u, 0x5F80u, 0x7F80u})
    {
        vptest::MxcsrGuard mode(mxcsr);
        const int rounding[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
        std::fesetround(rounding[(mxcsr >> 13) & 3]);
        Placed<int16_t> y(32, 0);
        copyOf(vpk_gen_tone_s16_copies)(s.y, y.data(), 32, &s.b);
        const std::vector<int16_t> want = modelS16(s, 32);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(y.values(), want) << "mxcsr " << std::hex << mxcsr;
    }
    Placed<int16_t> y(16, 0);
    copyOf(vpk_gen_tone_s16_copies)(s.y, y.data(), 16, &s.b);
    EXPECT_EQ(y.get(4), -32768); // -1e10
    EXPECT_EQ(y.get(5), 32767);  // +1e10
    EXPECT_EQ(y.get(6), -32768); // -32767.6 rounds to -32768
    EXPECT_EQ(y.get(7), 32767);  // 32768.4 saturates
}

std::vector<double> modelF64(const std::vector<double>& seeds, double b, size_t n)
{
    std::vector<double> y = seeds;
    for (size_t i = 0; i < n; ++i)
    {
        const double prod = vptest::runtime(b) * y[i + 4];
        y.push_back(prod - y[i]);
    }
    return std::vector<double>(y.begin() + 8, y.end());
}

TEST_P(ToneTyped, Float64MatchesModel)
{
    const double w = 6.283185307179586 * 0.071;
    std::vector<double> seeds(8);
    for (int i = 0; i < 8; ++i)
        seeds[static_cast<size_t>(i)] = 3.0 * std::cos(w * i + 1.1);
    const double b = 2.0 * std::cos(4.0 * w);
    for (size_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 40, 1001})
        for (size_t offset : {0, 4, 8, 12})
        {
            Placed<double> y(8 + n, offset);
            y.fill(seeds);
            copyOf(vpk_gen_tone_f64_copies)(y.data() + 8, static_cast<int32_t>(n), &b);
            const std::vector<double> all = y.values();
            const std::vector<double> got(all.begin() + 8, all.end());
            const std::vector<double> want = modelF64(seeds, b, n);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(sameBytes(got[i], want[i]))
                    << "n " << n << " offset " << offset << " sample " << i;
            ASSERT_TRUE(y.untouchedOutside(8 + n));
            // The recurrence continues the cosine.
            EXPECT_NEAR(got[n - 1], 3.0 * std::cos(w * static_cast<double>(n + 7) + 1.1), 1e-9);
        }
}

VP_INSTANTIATE_ALL_COPIES(ToneTyped);
} // namespace
} // namespace KQ_UNITY_ID
