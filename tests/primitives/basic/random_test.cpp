// Random generators: one combined integer sequence (subtract-with-borrow plus a congruential part that
// restarts every call). The seed-0 values are fixed, and every class reproduces a scalar model bit for bit.
#include <cmath>

#include "primitives/basic/stats_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::doubleOf;

// Scalar reference for both generators, written in unsigned arithmetic so that wrapping is well
// defined. w and borrow drive the subtract-with-borrow part and y the congruential part. Both
// parts advance once per value, so a draw made and then rejected still moves the state.
struct Sequence
{
    uint32_t w[3]; // w[n-1], w[n-2], w[n-3]
    uint32_t borrow = 1, y = 1131199209u;
    static uint32_t lcg(uint32_t x) { return 69069u * x + 1013904243u; }
    explicit Sequence(int32_t seed)
    {
        // The seed fills the three words by repeated lcg steps. For seed 0 they are 0, 1013904243
        // and lcg(1013904243). borrow and y always start from the same constants, whatever the
        // seed.
        const uint32_t s = static_cast<uint32_t>(seed);
        w[0] = s;
        w[1] = lcg(s);
        w[2] = lcg(lcg(s));
    }
    int32_t next()
    {
        // The difference uses the two older words, not w[0]. Its top bit becomes the borrow, which
        // takes 18 off this word and one more off the next difference.
        const uint32_t t = w[1] - w[2] - borrow;
        borrow = (t & 0x80000000u) != 0;
        const uint32_t wn = t - 18u * borrow;
        // Shift oldest first: assigning w[0] before w[1] would lose the previous newest word.
        w[2] = w[1];
        w[1] = w[0];
        w[0] = wn;
        y = lcg(y);
        // The sum wraps in 32 bits and is read as signed, so values can be negative. The sum is
        // not stored: w[0] keeps wn alone, and that is what the models return as the seed.
        return static_cast<int32_t>(wn + y);
    }
};

// Maps the signed integers linearly around the middle of the range, so low > high just reverses
// the direction and low == high gives a constant. For -1 and 1 the middle is 0, and seed 0's first
// integer, -2143376656, becomes about -0.998088.
std::vector<float> modelUniform(int32_t len, float low, float high, int32_t& seed)
{
    Sequence s(seed);
    // low + high and high - low are rounded as floats before they are widened. Widening first
    // could change the last bit of a result.
    const double mid = static_cast<double>(low + high) * 0.5;
    const double scale = static_cast<double>(high - low) * doubleOf(0x3DF0000000000007ull);
    std::vector<float> v;
    for (int32_t i = 0; i < len; ++i)
        v.push_back(static_cast<float>(mid + scale * s.next()));
    seed = static_cast<int32_t>(s.w[0]);
    return v;
}

// Polar method: two draws give a point, which is kept only strictly inside the unit circle and
// away from the origin, and then yields two values. The seed handed back depends on the pairs
// formed and on the rejected ones too.
std::vector<float> modelGauss(int32_t len, float mean, float sigma, int32_t& seed)
{
    Sequence s(seed);
    const double k = doubleOf(0x3DFFFFFFFFFFFD09ull);
    std::vector<float> pairs;
    // Pairs are formed one ahead of the positions they fill.
    const int32_t pairCount = len % 2 == 0 ? len / 2 + 1 : (len + 1) / 2;
    while (static_cast<int32_t>(pairs.size()) < 2 * pairCount)
    {
        // u1 must take the first draw and u2 the second, because their roles differ below.
        const double u1 = s.next() * k, u2 = s.next() * k;
        const double sq = u1 * u1 + u2 * u2;
        // A zero radius would divide by zero and take the logarithm of zero.
        if (sq >= 1.0 || sq == 0.0)
            continue;
        const double f = std::sqrt((std::log(sq) * -2.0) / sq);
        // The u2 value comes first. The product is rounded to float before the mean is added, so
        // the addition is in float as well.
        pairs.push_back(static_cast<float>((u2 * sigma) * f) + mean);
        pairs.push_back(static_cast<float>((u1 * sigma) * f) + mean);
    }
    seed = static_cast<int32_t>(s.w[0]);
    pairs.resize(static_cast<size_t>(len));
    return pairs;
}

TEST(StatsRandomModel, SeedZeroWords)
{
    Sequence s(0);
    const int32_t z[6] = {-2143376656, -1588453546, -1238212167, -415855842, -631588969, 1034660151};
    EXPECT_EQ(s.next(), z[0]);
    // After one step the newest word is the seed a one-element uniform call returns in
    // UniformSeedZero.
    EXPECT_EQ(s.w[0], 89601512u);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(s.next(), z[i]);
}

class StatsRandom : public vptest::PerClass
{
};

TEST_P(StatsRandom, UniformSeedZero)
{
    float v[4];
    int32_t seed = 0;
    ASSERT_EQ(vp_random_uniform_f32(v, 1, -1.0f, 1.0f, &seed), VP_OK);
    EXPECT_EQ(v[0], static_cast<float>(-2143376656.0 * 2.0 * 2.3283064365387e-10));
    EXPECT_FLOAT_EQ(v[0], -0.99808753f);
    EXPECT_EQ(seed, 89601512);

    seed = 0;
    ASSERT_EQ(vp_random_uniform_f32(v, 4, -1.0f, 1.0f, &seed), VP_OK);
    const float want[4] = {-0.99808753f, -0.73968130f, -0.57658750f, -0.19364797f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(v[i], want[i]);
    EXPECT_EQ(seed, -1103505791);
}

TEST_P(StatsRandom, GaussSeedZero)
{
    float v[3];
    int32_t seed = 0;
    ASSERT_EQ(vp_random_gauss_f32(v, 2, 0.0f, 1.0f, &seed), VP_OK);
    EXPECT_NEAR(v[0], -0.448984f, 1e-6f);
    EXPECT_NEAR(v[1], -1.336852f, 1e-6f);
    EXPECT_EQ(seed, -1193107320);

    float w[3];
    seed = 0;
    ASSERT_EQ(vp_random_gauss_f32(w, 3, 0.0f, 1.0f, &seed), VP_OK);
    // Asking for a third value must not disturb the first two.
    EXPECT_EQ(bitsOf(w[0]), bitsOf(v[0]));
    EXPECT_EQ(bitsOf(w[1]), bitsOf(v[1]));
    EXPECT_NEAR(w[2], 1.290919f, 1e-6f);
    EXPECT_EQ(seed, -1193107320);
}

TEST_P(StatsRandom, BothMatchTheModelBitForBit)
{
    struct Row
    {
        int32_t seed, len;
        float a, b;
    };
    // a and b serve as low and high for the uniform call, then as mean and sigma for the Gaussian
    // one. The rows include a reversed range, a negative sigma and a range of zero width.
    const Row rows[] = {{0, 1, -1, 1},
                        {0, 2, -1, 1},
                        {12345, 7, -0.5f, 2},
                        {-1, 64, 0, 1},
                        {INT32_MIN, 1001, 3, -3},
                        {987654321, 4096, 0.25f, 0.25f},
                        {42, 33, 1e-3f, 1e3f},
                        // Around the Gaussian generator's batches of 64 pairs (one formed ahead).
                        {7, 126, 0, 1},
                        {8, 127, 0, 1},
                        {9, 128, 0, 1},
                        {10, 129, 0, 1},
                        {11, 255, 0, 1}};
    for (const Row& r : rows)
    {
        std::vector<float> got(static_cast<size_t>(r.len));
        int32_t seed = r.seed, modelSeed = r.seed;
        ASSERT_EQ(vp_random_uniform_f32(got.data(), r.len, r.a, r.b, &seed), VP_OK);
        ASSERT_EQ(vptest::firstBitDifference(got, modelUniform(r.len, r.a, r.b, modelSeed)), -1) << r.seed;
        EXPECT_EQ(seed, modelSeed);

        seed = modelSeed = r.seed;
        ASSERT_EQ(vp_random_gauss_f32(got.data(), r.len, r.a, r.b, &seed), VP_OK);
        ASSERT_EQ(vptest::firstBitDifference(got, modelGauss(r.len, r.a, r.b, modelSeed)), -1) << r.seed;
        EXPECT_EQ(seed, modelSeed);
    }
}

// Each call rebuilds its state from the seed: chaining through the returned seed starts a new sequence.
TEST_P(StatsRandom, ReturnedSeedStartsAFreshSequence)
{
    using Gen = VpStatus (*)(float*, int32_t, float, float, int32_t*);
    for (Gen gen : {Gen{vp_random_uniform_f32}, Gen{vp_random_gauss_f32}})
    {
        std::vector<float> one(8), two(8);
        int32_t seed = 77;
        ASSERT_EQ(gen(one.data(), 8, 0.0f, 1.0f, &seed), VP_OK);
        seed = 77;
        ASSERT_EQ(gen(two.data(), 4, 0.0f, 1.0f, &seed), VP_OK);
        ASSERT_EQ(gen(two.data() + 4, 4, 0.0f, 1.0f, &seed), VP_OK);
        // The first halves come from the same seed, so the difference has to arise in the second
        // half, where one long call keeps its borrow and y but the second short call restarts
        // them.
        EXPECT_NE(vptest::firstBitDifference(one, two), -1);
        EXPECT_NE(std::vector<float>(two.begin(), two.begin() + 4),
                  std::vector<float>(two.begin() + 4, two.end()));
    }
}

TEST_P(StatsRandom, Distributions)
{
    std::vector<float> v(100000);
    int32_t seed = 2024;
    ASSERT_EQ(vp_random_uniform_f32(v.data(), 100000, -1.0f, 1.0f, &seed), VP_OK);
    double sum = 0;
    for (float x : v)
    {
        ASSERT_GE(x, -1.0f);
        ASSERT_LE(x, 1.0f);
        sum += x;
    }
    EXPECT_NEAR(sum / 1e5, 0.0, 0.01);

    ASSERT_EQ(vp_random_gauss_f32(v.data(), 100000, 3.0f, 2.0f, &seed), VP_OK);
    double s1 = 0, s2 = 0;
    for (float x : v)
    {
        s1 += x;
        s2 += (x - 3.0) * (x - 3.0);
    }
    EXPECT_NEAR(s1 / 1e5, 3.0, 0.03);
    EXPECT_NEAR(std::sqrt(s2 / 1e5), 2.0, 0.03);

    // With sigma 0 both products are zero, so each value is exactly the mean.
    ASSERT_EQ(vp_random_gauss_f32(v.data(), 9, 5.0f, 0.0f, &seed), VP_OK);
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 9), std::vector<float>(9, 5.0f));
}

TEST_P(StatsRandom, ArgumentErrorsLeaveSeedAndDestination)
{
    using Gen = VpStatus (*)(float*, int32_t, float, float, int32_t*);
    for (Gen gen : {Gen{vp_random_uniform_f32}, Gen{vp_random_gauss_f32}})
    {
        float v[2] = {7, 7};
        int32_t seed = 5;
        EXPECT_EQ(gen(v, 0, 0.0f, 1.0f, &seed), VP_ERR_SIZE);
        EXPECT_EQ(gen(v, -2, 0.0f, 1.0f, &seed), VP_ERR_SIZE);
        EXPECT_EQ(gen(v, 2, 0.0f, 1.0f, nullptr), VP_ERR_NULL_PTR);
        // A null destination with length 0 reports the pointer, which fixes the order of the two
        // checks.
        EXPECT_EQ(gen(nullptr, 0, 0.0f, 1.0f, &seed), VP_ERR_NULL_PTR);
        EXPECT_EQ(seed, 5);
        EXPECT_EQ(v[0], 7.0f);
    }
}

VP_INSTANTIATE_PER_CLASS(StatsRandom);
} // namespace
} // namespace KQ_UNITY_ID
