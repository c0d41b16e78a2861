// Hamming, Hann, Bartlett, Blackman and Kaiser windows: statuses and the untouched array on errors, bit
// equality with scalar models of each algorithm at every head/body/tail split and 4-byte offset, closeness
// to the window formulas, symmetry, and the worked values of the design.
#include <cmath>
#include <limits>
#include <vector>

#include "math/exp_f64_kernels.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"
#include "primitives/basic/window_model.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::GuardedBuffer;
using wintest::Floats;

// The windows under test. Kaiser is the default case in the switches below, so a new enumerator
// would silently be treated as Kaiser until it gets its own case.
enum class Win
{
    Hamming,
    Hann,
    Bartlett,
    Blackman,
    Kaiser
};
constexpr Win kAllWindows[] = {Win::Hamming, Win::Hann, Win::Bartlett, Win::Blackman, Win::Kaiser};
// The CPU class whose Bartlett and Kaiser results follow their own models; the tests compare cls()
// with it.
constexpr int kAvx = 5;

const char* nameOf(Win w)
{
    switch (w)
    {
    case Win::Hamming:
        return "hamming";
    case Win::Hann:
        return "hann";
    case Win::Bartlett:
        return "bartlett";
    case Win::Blackman:
        return "blackman";
    default:
        return "kaiser";
    }
}

// Gives the five entry points one signature so tests can loop over windows. Only Blackman and
// Kaiser use alpha; for the others it is dropped.
VpStatus apply(Win w, float* p, int32_t n, float alpha = 0.0f)
{
    switch (w)
    {
    case Win::Hamming:
        return vp_window_hamming_inplace_f32(p, n);
    case Win::Hann:
        return vp_window_hann_inplace_f32(p, n);
    case Win::Bartlett:
        return vp_window_bartlett_inplace_f32(p, n);
    case Win::Blackman:
        return vp_window_blackman_inplace_f32(p, n, alpha);
    default:
        return vp_window_kaiser_inplace_f32(p, n, alpha);
    }
}

// Picks the model that matches the window and CPU class. The where argument must be the address of
// the array the kernel worked on, not of in, because the class-5 Bartlett weights depend on its
// alignment.
Floats model(Win w, const Floats& in, float alpha, int cls, const float* where)
{
    switch (w)
    {
    case Win::Hamming:
        return wintest::hamming(in);
    case Win::Hann:
        return wintest::hann(in);
    case Win::Bartlett:
        return cls == kAvx ? wintest::bartlettAvx(in, reinterpret_cast<uintptr_t>(where))
                           : wintest::bartlett(in);
    case Win::Blackman:
        return wintest::blackman(in, alpha);
    default:
        return wintest::kaiser(in, alpha, cls == kAvx);
    }
}

// The sequence is fixed by the seed, so a failing length can be reproduced. Both signs occur,
// which lets bit comparison catch sign errors as well.
Floats samples(size_t n, uint64_t seed)
{
    mathtest::Lcg rng(seed);
    Floats v(n);
    for (float& x : v)
        x = rng.uniform(-2.0f, 2.0f);
    return v;
}

// The double formula each window approximates (weights only).
double exactWeight(Win w, int32_t n, int32_t k, double alpha)
{
    // Unlike the models, each weight is computed directly from k with no recurrence, so drift
    // accumulated in a kernel shows up as error.
    const double c = std::cos(wintest::kTwoPi * k / (n - 1));
    switch (w)
    {
    case Win::Hamming:
        return 0.54 - 0.46 * c;
    case Win::Hann:
        return 0.5 - 0.5 * c;
    case Win::Bartlett:
        // The distance to the nearer end gives the triangle: N = 5 yields 0, 0.5, 1, 0.5, 0.
        return 2.0 * std::min(k, n - 1 - k) / (n - 1);
    case Win::Blackman:
        return (1.0 + alpha) / 2 - 0.5 * c - alpha / 2 * std::cos(2 * wintest::kTwoPi * k / (n - 1));
    default:
    {
        // beta is the I0 argument at the middle of the window, so dividing by I0(beta) scales the
        // peak to 1.
        const double beta = std::fabs(alpha) * (n - 1) / 2;
        return std::cyl_bessel_i(0.0, std::fabs(alpha) * std::sqrt(double(k) * (n - 1 - k))) /
               std::cyl_bessel_i(0.0, beta);
    }
    }
}

// Fixture for the tests that run once per CPU class; cls() tells a test body which one is active.
class Windows : public vptest::PerClass
{
};

TEST_P(Windows, ErrorsLeaveTheArrayUntouched)
{
    for (Win w : kAllWindows)
    {
        SCOPED_TRACE(nameOf(w));
        EXPECT_EQ(apply(w, nullptr, 8, 0.5f), VP_ERR_NULL_PTR);
        // Null pointer together with a bad length must report the pointer, which fixes the order
        // of the two checks.
        EXPECT_EQ(apply(w, nullptr, 0, 0.5f), VP_ERR_NULL_PTR);
        // Kaiser accepts lengths 1 and 2, while the other four windows need at least 3.
        const std::vector<int32_t> tooShort =
            w == Win::Kaiser ? std::vector<int32_t>{0, -5} : std::vector<int32_t>{2, 1, 0, -5};
        for (int32_t n : tooShort)
        {
            // The buffer holds four known values although the length passed is smaller, so a stray
            // write at the front would be noticed.
            GuardedBuffer<float> buf(4);
            for (int i = 0; i < 4; ++i)
                buf[i] = 3.0f;
            EXPECT_EQ(apply(w, buf.data(), n, 0.5f), VP_ERR_SIZE) << n;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(buf[i], 3.0f);
        }
    }
}

TEST_P(Windows, KaiserAlphaBoundInFloat64)
{
    struct Case
    {
        int32_t n;
        float alpha;
        VpStatus status;
    };
    // Just past 76/3 the float32 product (N-1)*alpha still rounds to 76, the float64 one does not.
    float past = 76.0f / 3.0f;
    // A float times 3 is exact in float64, so this stops at the first float whose beta really
    // exceeds 38. The float before it is the largest alpha accepted for N = 4.
    while (static_cast<double>(past) * 3.0 * 0.5 <= 38.0)
        past = std::nextafter(past, 100.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // The bound applies to beta = |alpha|*(N-1)/2: N = 3 with alpha 38 is exactly at the limit. N
    // = 1 has beta 0 for finite alpha and succeeds even with an infinite one, leaving its element
    // alone.
    const Case cases[] = {
        {3, 38.0f, VP_OK},
        {3, 38.001f, VP_ERR_KAISER_ALPHA},
        {3, -38.001f, VP_ERR_KAISER_ALPHA},
        {4, past, VP_ERR_KAISER_ALPHA},
        {4, std::nextafter(past, 0.0f), VP_OK},
        {2, inf, VP_ERR_KAISER_ALPHA},
        {1, inf, VP_OK},
        {1, 1e30f, VP_OK},
    };
    // Makes sure the chosen alpha separates the two precisions: in float32 beta still looks like
    // 38, so a kernel checking it there would wrongly accept the case.
    ASSERT_EQ(static_cast<float>(past * 3.0f) * 0.5f, 38.0f);
    for (const Case& c : cases)
    {
        Floats v(static_cast<size_t>(c.n), 0.75f);
        EXPECT_EQ(vp_window_kaiser_inplace_f32(v.data(), c.n, vptest::runtime(c.alpha)), c.status)
            << c.n << " " << c.alpha;
        // Rejected calls and N = 1 both have to leave the values as they were. The remaining
        // accepted calls are checked for status only.
        if (c.status != VP_OK || c.n == 1)
        {
            for (float x : v)
                EXPECT_EQ(x, 0.75f);
        }
    }
    // A NaN alpha passes the bound and turns every multiplied element into NaN.
    Floats v(10, 1.0f);
    EXPECT_EQ(vp_window_kaiser_inplace_f32(v.data(), 10, vptest::runtime(std::nanf(""))), VP_OK);
    for (float x : v)
        EXPECT_TRUE(std::isnan(x));
}

// Lengths crossing every block boundary of every kernel (4- and 8-lane blocks, 16-element passes, the
// class-5 Bartlett regimes at N-1 = 18, 576 and 928 and the Kaiser N mod 8 and N mod 16 splits).
std::vector<int32_t> splitLengths()
{
    std::vector<int32_t> n;
    // Starts at 3, the shortest length all five windows accept. Kaiser with N = 2 is covered by
    // its worked values.
    for (int32_t i = 3; i <= 72; ++i)
        n.push_back(i);
    // The thresholds are on N-1, so N = 576 and 577 sit on either side of 576, and N = 928 and 929
    // on either side of 928.
    for (int32_t i : {127, 128, 129, 130, 131, 255, 256, 257, 575,  576,  577,  578,
                      579, 927, 928, 929, 930, 931, 944, 945, 1000, 1001, 2050, 2051})
        n.push_back(i);
    return n;
}

TEST_P(Windows, BitExactAgainstTheModelsAtEverySplitAndOffset)
{
    for (Win w : kAllWindows)
        for (int32_t n : splitLengths())
        {
            const float alphas[] = {-0.16f, 0.16f};
            // Kaiser: a small and a near-limit beta (both branches of I0 in one window).
            const float kaiserAlphas[] = {2.0f * 1.5f / (n - 1), -2.0f * 37.5f / (n - 1)};
            for (int a = 0; a < 2; ++a)
            {
                const float alpha = w == Win::Kaiser ? kaiserAlphas[a] : alphas[a];
                // Hamming, Hann and Bartlett ignore alpha, so a second round would only repeat the
                // first with other samples.
                if (a == 1 && w != Win::Kaiser && w != Win::Blackman)
                    continue;
                const Floats in = samples(static_cast<size_t>(n), static_cast<uint64_t>(n) * 7 + a);
                // Eight offsets put the first element at each float position within 32 bytes,
                // which reaches each possible front and back lead of the class-5 Bartlett.
                for (size_t offset = 0; offset < 32; offset += 4)
                    for (bool before : {false, true})
                    {
                        GuardedBuffer<float> buf(static_cast<size_t>(n), offset, before);
                        // The kernels work in place, so the buffer is refilled from in before each
                        // call; otherwise a run would start from already weighted data.
                        std::copy(in.begin(), in.end(), buf.data());
                        ASSERT_EQ(apply(w, buf.data(), n, alpha), VP_OK);
                        // The model gets the buffer's own address, and it must be computed per
                        // offset because the expected class-5 Bartlett bits change with alignment.
                        const Floats want = model(w, in, alpha, cls(), buf.data());
                        // Comparing bits instead of values also tells +0 from -0 and does not let
                        // a difference in the last place pass.
                        for (int32_t k = 0; k < n; ++k)
                            ASSERT_EQ(bitsOf(buf[static_cast<size_t>(k)]),
                                      bitsOf(want[static_cast<size_t>(k)]))
                                << nameOf(w) << " n=" << n << " k=" << k << " offset=" << offset
                                << " before=" << before << " alpha=" << alpha;
                    }
            }
        }
}

TEST_P(Windows, NearTheFormulaAndSymmetric)
{
    struct Case
    {
        Win w;
        int32_t n;
        // Kaiser needs a relative limit because its ends are tiny: for beta = 37.9 they are around
        // 5e-16, and an absolute limit would accept 0 there. The Bartlett limits grow with N since
        // its weights are running float32 sums.
        double alpha, tolerance; // absolute for the cosine windows and Bartlett, relative for Kaiser
    };
    const Case cases[] = {
        {Win::Hamming, 100000, 0, 3e-8},
        {Win::Hamming, 1001, 0, 3e-8},
        {Win::Hann, 4096, 0, 3e-8},
        {Win::Hann, 8, 0, 3e-8},
        {Win::Blackman, 4097, -0.16, 1.5e-7},
        {Win::Blackman, 999, 0.16, 1.5e-7},
        {Win::Bartlett, 5000, 0, 4e-6},
        {Win::Bartlett, 929, 0, 1.2e-6},
        {Win::Bartlett, 20, 0, 2e-7},
        {Win::Kaiser, 101, 2.0 / 100, 1e-6},
        {Win::Kaiser, 4000, 2 * 37.9 / 3999, 5e-6},
        {Win::Kaiser, 1003, 2 * 8.0 / 1002, 2e-6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(nameOf(c.w)) + " n=" + std::to_string(c.n));
        // An input of ones makes the output the weights themselves.
        Floats v(static_cast<size_t>(c.n), 1.0f);
        const float alpha = static_cast<float>(c.alpha);
        ASSERT_EQ(apply(c.w, v.data(), c.n, alpha), VP_OK);
        // From N-1 = 928 the class-5 Bartlett aligns front and back separately, so mirrored
        // weights may differ in the last bits. The tolerance still applies to them.
        const bool addressDependent = c.w == Win::Bartlett && cls() == kAvx && c.n - 1 >= 928;
        double worst = 0;
        for (int32_t k = 0; k < c.n; ++k)
        {
            // The formula gets the float32 alpha the kernel received, so rounding alpha itself
            // does not count as kernel error.
            const double exact = exactWeight(c.w, c.n, k, alpha);
            const double err =
                std::fabs(v[static_cast<size_t>(k)] - exact) / (c.w == Win::Kaiser ? exact : 1.0);
            worst = std::max(worst, err);
            if (!addressDependent)
            {
                ASSERT_EQ(bitsOf(v[static_cast<size_t>(k)]), bitsOf(v[static_cast<size_t>(c.n - 1 - k)]))
                    << k;
            }
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

// The classes agree with each other bit for bit, except where the class-5 Bartlett and Kaiser differ.
TEST_P(Windows, SameBitsAsClassZero)
{
    for (Win w : {Win::Hamming, Win::Hann, Win::Blackman, Win::Bartlett, Win::Kaiser})
        for (int32_t n : {4, 9, 16, 37, 300, 1000})
        {
            if (cls() == kAvx && (w == Win::Bartlett || w == Win::Kaiser))
                continue;
            // For Kaiser this keeps beta at 10 for each length.
            const float alpha = w == Win::Kaiser ? 20.0f / (n - 1) : 0.16f;
            const Floats in = samples(static_cast<size_t>(n), 99);
            Floats mine = in, base = in;
            ASSERT_EQ(apply(w, mine.data(), n, alpha), VP_OK);
            {
                // The inner block limits the guard to the second call; the first one has already
                // run in the class under test.
                vptest::CpuClassGuard zero(0);
                ASSERT_EQ(apply(w, base.data(), n, alpha), VP_OK);
            }
            for (int32_t k = 0; k < n; ++k)
                ASSERT_EQ(bitsOf(mine[static_cast<size_t>(k)]), bitsOf(base[static_cast<size_t>(k)]))
                    << nameOf(w) << " n=" << n << " k=" << k;
        }
}

TEST_P(Windows, WorkedValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // N = 3 on {NaN, 7, NaN}: Hann, Bartlett and Blackman store +0 at the ends, Hamming multiplies.
    for (Win w : {Win::Hann, Win::Bartlett, Win::Blackman, Win::Hamming})
    {
        // For N = 3 only the ends carry a weight. The 7 in the middle has weight 1 and must come
        // back unchanged.
        Floats v = {nan, 7.0f, nan};
        ASSERT_EQ(apply(w, v.data(), 3, 0.16f), VP_OK);
        if (w == Win::Hamming)
            EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[2]));
        else
            EXPECT_TRUE(bitsOf(v[0]) == 0 && bitsOf(v[2]) == 0) << nameOf(w);
        EXPECT_EQ(v[1], 7.0f);
    }
    Floats three = {1.0f, 1.0f, 1.0f};
    ASSERT_EQ(vp_window_hamming_inplace_f32(three.data(), 3), VP_OK);
    // These are the bits of 0.08f. The weight is 0.54 - 0.46 taken in float64 and rounded to
    // float32 once, and multiplying 1 by it keeps it exact.
    EXPECT_EQ(bitsOf(three[0]), 0x3DA3D70Au);
    EXPECT_EQ(bitsOf(three[2]), 0x3DA3D70Au);

    struct Five
    {
        Win w;
        float alpha;
        float want[5];
    };
    // For N = 5 the cosine takes the values 1, 0, -1, so the weights can be worked out by hand:
    // Hamming starts at 0.54 - 0.46 = 0.08, and Blackman at k = 1 is 0.5 - 0.16 = 0.34.
    const Five fives[] = {
        {Win::Hamming, 0, {0.08f, 0.54f, 1.0f, 0.54f, 0.08f}},
        {Win::Hann, 0, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {Win::Bartlett, 0, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {Win::Blackman, -0.16f, {0.0f, 0.34f, 1.0f, 0.34f, 0.0f}},
    };
    for (const Five& f : fives)
    {
        Floats v(5, 1.0f);
        ASSERT_EQ(apply(f.w, v.data(), 5, f.alpha), VP_OK);
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(v[static_cast<size_t>(k)], f.want[k], 1e-7) << nameOf(f.w) << " k=" << k;
        // The middle must be exactly 1, not merely near it, because the kernels do not multiply
        // it.
        EXPECT_EQ(v[2], 1.0f);
    }

    Floats hann8(8, 1.0f);
    ASSERT_EQ(vp_window_hann_inplace_f32(hann8.data(), 8), VP_OK);
    // The first half only: k = 1 gives 0.5 - 0.5*cos(2*pi/7) = 0.5 - 0.5*0.6235 = 0.18826. The
    // check after the loop covers the middle pair.
    const float want8[] = {0.0f, 0.1882551f, 0.6112605f, 0.9504845f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(hann8[static_cast<size_t>(k)], want8[k], 2e-7);
    EXPECT_EQ(bitsOf(hann8[3]), bitsOf(hann8[4]));

    // Zero weights at the ends: NaN stays NaN (0 * NaN), except for the class-5 Bartlett, which stores +0.
    for (Win w : {Win::Hann, Win::Bartlett})
    {
        // N = 4 is the shortest length past the N = 3 special case, so here the zero weight is
        // really multiplied in.
        Floats v = {nan, 1.0f, 1.0f, nan};
        ASSERT_EQ(apply(w, v.data(), 4), VP_OK);
        if (w == Win::Bartlett && cls() == kAvx)
            EXPECT_TRUE(bitsOf(v[0]) == 0 && bitsOf(v[3]) == 0);
        else
            EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[3])) << nameOf(w);
    }

    // Blackman's end weight: exactly 0 for alpha = -0.16, -2^-25 for alpha = 0.16.
    Floats b1(10, 1.0f), b2(10, 1.0f);
    // At the ends c = 0.5, and the weight reduces to (0.5 + alpha) - 0.5 - alpha. With -0.16 the
    // first sum is exact in float32 and everything cancels; with 0.16 it rounds down by 2^-25, and
    // that error is what remains.
    ASSERT_EQ(vp_window_blackman_inplace_f32(b1.data(), 10, -0.16f), VP_OK);
    ASSERT_EQ(vp_window_blackman_inplace_f32(b2.data(), 10, 0.16f), VP_OK);
    EXPECT_EQ(b1[0], 0.0f);
    EXPECT_EQ(b2[9], -std::ldexp(1.0f, -25));
}

TEST_P(Windows, KaiserWorkedValues)
{
    const float d5 = static_cast<float>(1.0 / std::cyl_bessel_i(0.0, 5.0)); // about 0.036711
    Floats two(2, 1.0f), three(3, 1.0f);
    // Both calls have beta = 5: 10*(2-1)/2 and 5*(3-1)/2. The ends have I0 argument 0, so their
    // weight is 1/I0(5).
    ASSERT_EQ(vp_window_kaiser_inplace_f32(two.data(), 2, 10.0f), VP_OK);
    ASSERT_EQ(vp_window_kaiser_inplace_f32(three.data(), 3, 5.0f), VP_OK);
    EXPECT_NEAR(two[0], d5, 1e-6);
    EXPECT_EQ(bitsOf(two[0]), bitsOf(two[1]));
    EXPECT_NEAR(three[0], d5, 1e-6);
    EXPECT_EQ(three[1], 1.0f);

    Floats nine(9, 1.0f);
    ASSERT_EQ(vp_window_kaiser_inplace_f32(nine.data(), 9, 3.0f), VP_OK);
    // alpha = 3 and N = 9 give beta = 12. At k = 1 the weight is I0(3*sqrt(7))/I0(12) = 0.021278,
    // and at k = 0 it is 1/I0(12), small enough to need a tighter limit.
    const float want9[] = {5.3e-05f, 0.021278f, 0.215673f, 0.694516f, 1.0f};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(nine[static_cast<size_t>(k)], want9[k], k == 0 ? 5e-7 : 5e-6) << k;
        EXPECT_EQ(bitsOf(nine[static_cast<size_t>(k)]), bitsOf(nine[static_cast<size_t>(8 - k)]));
    }

    // alpha = 0: every weight is exactly 1; alpha and -alpha give the same bits.
    const Floats in = samples(37, 5);
    Floats flat = in, plus = in, minus = in;
    ASSERT_EQ(vp_window_kaiser_inplace_f32(flat.data(), 37, 0.0f), VP_OK);
    ASSERT_EQ(vp_window_kaiser_inplace_f32(plus.data(), 37, 0.7f), VP_OK);
    ASSERT_EQ(vp_window_kaiser_inplace_f32(minus.data(), 37, -0.7f), VP_OK);
    for (size_t k = 0; k < in.size(); ++k)
    {
        // With alpha 0 the I0 argument is 0 throughout and the normaliser is 1, so even the bits
        // of the samples must survive.
        EXPECT_EQ(bitsOf(flat[k]), bitsOf(in[k]));
        EXPECT_EQ(bitsOf(plus[k]), bitsOf(minus[k]));
    }

    // N >= 4: both ends are multiplied by exactly g = 1/I0(beta) rounded to float32.
    for (int32_t n : {4, 10, 11, 33})
    {
        Floats v(static_cast<size_t>(n), 1.0f);
        // beta is 20 up to rounding. N = 10 and 11 leave remainders 2 and 3 modulo 8, the lengths
        // whose middle pair goes through float64, while their ends must still equal g.
        const float alpha = 40.0f / (n - 1);
        ASSERT_EQ(vp_window_kaiser_inplace_f32(v.data(), n, alpha), VP_OK);
        // The reference comes from the model because it repeats the float32 rounding of
        // (N-1)*alpha, which a direct 1/I0(20) would miss.
        const float g = static_cast<float>(wintest::normaliser(n, alpha));
        EXPECT_EQ(bitsOf(v[0]), bitsOf(g)) << n;
        EXPECT_EQ(bitsOf(v[static_cast<size_t>(n - 1)]), bitsOf(g)) << n;
    }
}

VP_INSTANTIATE_PER_CLASS(Windows);

// The I0 coefficients the kernels and the models share, against an independent I0: the series
// sum ((x/2)^k / k!)^2 in long double. Within the approximations' error bounds (1.6e-7 below 3.75, 1.9e-7 for
// sqrt(x) e^-x I0(x) above) over every beta a window reaches (up to 38): a mistyped coefficient leaves them.
TEST(KaiserI0, CoefficientsAgainstTheSeries)
{
    using namespace vpk::kaiser;
    const auto series = [](long double x)
    {
        const long double q = x * x / 4.0L;
        long double term = 1.0L, sum = 1.0L;
        // Each term is the previous one times (x/2)^2/k^2. For x = 38 the terms grow until about k
        // = 19, and the relative cut-off cannot stop the sum during that rise. For x = 0 the first
        // new term is 0 and the sum stays 1.
        for (int k = 1; term > sum * 1e-22L; ++k)
        {
            term *= q / (static_cast<long double>(k) * k);
            sum += term;
        }
        return sum;
    };
    // Steps of 0.01 from 0 to 38, dense enough to test both polynomials right up to the split.
    for (int i = 0; i <= 3800; ++i)
    {
        const long double x = i / 100.0L;
        SCOPED_TRACE(static_cast<double>(x));
        if (x < i0Split)
        {
            const long double y = (x / i0Split) * (x / i0Split);
            long double p = 0.0L;
            for (int j = 6; j >= 0; --j)
                p = p * y + i0Small[j];
            EXPECT_NEAR(static_cast<double>(p - series(x)), 0.0, 1.6e-7);
        }
        else
        {
            const long double u = i0Split / x;
            long double p = 0.0L;
            for (int j = 8; j >= 0; --j)
                p = p * u + i0Large[j];
            // I0 itself reaches about 1e15 at 38, so the scaled form, which stays near 0.4 for
            // large x, is compared to keep an absolute bound meaningful.
            EXPECT_NEAR(static_cast<double>(p - std::sqrt(x) * std::exp(-x) * series(x)), 0.0, 1.9e-7);
        }
    }
}

// The float64 exponential kernel of every class.
struct ExpKernel
{
    // cls is the CPU class the kernel needs, and fn takes source, destination and count. Kernels
    // the machine cannot run are skipped by the test.
    int cls;
    VpStatus (*fn)(const double*, double*, int32_t);
};
const ExpKernel kExpKernels[] = {{0, vpk_math_exp_f64_sse2},
                                 {2, vpk_math_exp_f64_ssse3},
                                 {4, vpk_math_exp_f64_sse41},
                                 {5, vpk_math_exp_f64_avx}};

TEST(ExpF64Kernel, StatusesShortArraysAndGroups)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const ExpKernel& k : kExpKernels)
    {
        if (!vptest::canRun(k.cls))
            continue;
        SCOPED_TRACE(vptest::kClassNames[k.cls]);
        double one = 1.0, out = 0.0;
        EXPECT_EQ(k.fn(nullptr, &out, 1), VP_ERR_NULL_PTR);
        EXPECT_EQ(k.fn(&one, nullptr, 1), VP_ERR_NULL_PTR);
        EXPECT_EQ(k.fn(&one, &out, 0), VP_ERR_SIZE);
        // One check after all three rejected calls: none of them may have written the output.
        EXPECT_EQ(out, 0.0);

        // Fewer than four elements: the runtime exp, bit for bit (the Kaiser normaliser's path).
        const double few[3] = {3.75, -20.5, 37.99};
        double got[3];
        ASSERT_EQ(k.fn(few, got, 3), VP_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[i], std::exp(few[i]));

        // Longer arrays: groups of four within an ulp or two, specials at the range limits, in place.
        mathtest::Lcg rng(17);
        // 203 is fifty groups of four plus three, so the end of an array that does not fill a
        // group is covered too.
        std::vector<double> x(203);
        // With 32-bit random values the arguments lie between -700 and 700, where exp is finite
        // and normal; the limits are left to the specials.
        for (double& v : x)
            v = (static_cast<double>(rng.next()) / 4294967296.0 - 0.5) * 1400.0;
        const double specials[] = {nan,    -inf,    inf,    -1000.0, 1000.0, 709.7,
                                   709.79, -708.39, -708.4, 0.0,     -0.0,   1e-300};
        for (size_t i = 0; i < std::size(specials); ++i)
            x[i * 13] = specials[i];
        std::vector<double> y = x;
        // Source and destination are the same array; x keeps the arguments for the comparison.
        ASSERT_EQ(k.fn(y.data(), y.data(), static_cast<int32_t>(y.size())), VP_OK);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double want = std::exp(x[i]);
            if (std::isnan(x[i]))
                EXPECT_TRUE(std::isnan(y[i]));
            else if (std::fabs(x[i]) >= 708.39599609375 && (x[i] < 0 || x[i] >= 709.7822265625))
                EXPECT_EQ(y[i], x[i] < 0 ? 0.0 : inf) << x[i];
            else
                EXPECT_NEAR(y[i], want, want * 4.5e-16) << x[i];
        }
    }
}
} // namespace
} // namespace KQ_UNITY_ID
