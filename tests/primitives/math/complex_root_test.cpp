// Complex float32 and plain complex int16 square roots of classes 0-1, 2-3 and 4. Both hang on the
// processor's reciprocal-square-root estimate, so each is checked twice: bit for bit against a scalar model
// that takes the estimate lane by lane from the same instruction (head, steps, which steps or lanes fall back
// to exact roots, partial last steps), and against long-double / exact-integer roots within what one Newton
// step allows.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/math_copies.h"
#include "support/processor_class.h"
#include "primitives/math/math_model.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using mathmodel::bitsOf;
using mathmodel::floatOf;
using vptest::GuardedBuffer;

// ---- complex float32 ------------------------------------------------------------------------------------
struct C32Copy
{
    int cls;
    decltype(vpk_math_sqrt_c32_sse2)* kernel;
    // The model evaluates this many lanes together. It cannot exceed 8, because modelC32 keeps the
    // lanes of a step in arrays of 8.
    int perStep;    // elements per step
    bool laneGuard; // only out-of-range lanes take exact roots (else the whole step)
};
// The index into the copies array and cls must agree in each row, since cls is what canRun is
// asked before the kernel is called.
const C32Copy kC32[] = {
    {0, vpk_math_sqrt_c32_copies[0], 8, false},
    {2, vpk_math_sqrt_c32_copies[2], 8, false},
    {4, vpk_math_sqrt_c32_copies[4], 4, true},
};

// Must stay two adjacent floats with nothing between them: the tests copy 8 bytes per element,
// cast arrays of it to VpComplexF32 and compare both parts starting from the address of re.
struct Cf
{
    float re, im;
};

// One Newton step on the estimate y of 1/sqrt(x), giving the root as the result and the reciprocal
// root in recip without a division. For x = 4 and y = 0.49, p is 1.96 and q is -2.0396, so recip
// becomes 0.499702 and the root 1.998808. The grouping of the products matters, because results
// are compared bit for bit and another order would round differently. A zero x has no usable
// estimate, so callers keep it out or discard the result.
float refined(float x, float& recip)
{
    const float y = mathmodel::rsqrt(x);
    const float p = x * y;
    const float q = y * p - 3.0f;
    recip = q * (y * -0.5f);
    return q * (p * -0.5f);
}

// Places the two non-negative magnitudes: t, from the sum of modulus and |re|, is the real part
// when re is not negative and the imaginary part otherwise. A real part of -0.0 passes the
// comparison and counts as non-negative, while a NaN fails it. The sign of z.im is ORed in as a
// bit, so an imaginary part of -0.0 survives.
Cf arrange(Cf z, float t, float u)
{
    const bool nonNegative = 0.0f <= z.re;
    const float im = nonNegative ? u : t;
    return {nonNegative ? t : u, floatOf(bitsOf(im) | (bitsOf(z.im) & 0x80000000u))};
}

// Halving both parts first makes m half the modulus, so m + |a| is already (|z| + |re|) / 2 and
// its root is t. For 3 + 4i: a = 1.5, b = 2, s2 = 6.25, m is about 2.5, t about 2 and the other
// part 4 * 0.5 * 0.5 = 1. A result is returned even when inRange is false; the caller must then
// drop it.
Cf estimatedOne(Cf z, bool& inRange)
{
    const float a = z.re * 0.5f, b = z.im * 0.5f;
    const float s2 = a * a + b * b;
    const int32_t bits = static_cast<int32_t>(bitsOf(s2));
    // Comparing the bits as a signed integer accepts positive normal numbers only: zero and
    // denormals fall below, infinity and positive NaNs above, and NaNs with the sign bit set are
    // negative.
    inRange = bits > 0x007FFFFF && bits < 0x7F800000;
    float unused, recip;
    const float m = refined(s2, unused);
    const float t = refined(m + std::fabs(a), recip);
    return arrange(z, t, (std::fabs(z.im) * recip) * 0.5f);
}

// Root by true square roots and a division, with inputs rescaled when the squared modulus leaves
// the float range. Scaling z by in scales t by the square root of in, which out undoes. For 2^70 +
// 0i the square overflows, so in = 2^-64 gives a = 32, m = 32, t = 8, and 8 * 2^32 = 2^35 is the
// root.
Cf exactOne(Cf z)
{
    const float a0 = z.re * 0.5f, b0 = z.im * 0.5f;
    const float s2 = a0 * a0 + b0 * b0;
    const bool small = s2 < FLT_MIN;
    // Both parts must be finite here: an input that is itself infinite is left unscaled and
    // handled below.
    const bool huge = s2 == INFINITY && std::fabs(z.re) <= FLT_MAX && std::fabs(z.im) <= FLT_MAX;
    const float in = small ? 0x1p88f : huge ? 0x1p-64f : 1.0f;
    const float out = small ? 0x1p-44f : huge ? 0x1p32f : 1.0f;
    const float root = small ? 0x1p44f : huge ? 0x1p-32f : 1.0f; // the imaginary part's for the quotient
    const float a = (z.re * in) * 0.5f, b = (z.im * in) * 0.5f;
    const float m = mathmodel::sqrtExact(a * a + b * b);
    const float t = mathmodel::sqrtExact(m + std::fabs(a));
    // Multiplying z.im by root, the square root of in, gives numerator and t the same scale, so
    // the quotient needs no factor from out. A zero t is replaced by 1 so that a zero input gives
    // 0 instead of 0 / 0.
    float u = (std::fabs(z.im * root) / (t == 0.0f ? 1.0f : t)) * 0.5f;
    // With an infinite imaginary part t is normally infinite too, and the quotient would be NaN;
    // the part has to be infinite, as for (2, inf).
    if (std::fabs(b) == INFINITY)
        u = INFINITY;
    return arrange(z, t * out, u);
}

// The whole kernel: an exact head element when the destination is 8 bytes past 16, then steps; the last
// partial step repeats its elements in the unused lanes.
std::vector<Cf> modelC32(const C32Copy& c, const Cf* s, int32_t n, bool head)
{
    std::vector<Cf> d(n);
    int32_t i = 0;
    // Needs n of at least 1 when head is set, as the first element is read and written without a
    // check.
    if (head)
        d[i] = exactOne(s[i]), ++i;
    for (; i < n; i += c.perStep)
    {
        const int32_t left = std::min<int32_t>(c.perStep, n - i);
        Cf est[8];
        bool ok[8], all = true;
        // With 3 elements left in a step of 8 the lanes hold 0 1 2 0 1 2 0 1. Repeating real
        // elements means the unused lanes cannot cause a fallback that the real ones would not.
        for (int j = 0; j < c.perStep; ++j)
            est[j] = estimatedOne(s[i + j % left], ok[j]), all &= ok[j];
        // Without laneGuard a single zero among eight elements sends all eight to exactOne; with
        // it only the zero goes there and its neighbours keep their estimated roots.
        for (int32_t j = 0; j < left; ++j)
            d[i + j] = all || (c.laneGuard && ok[j]) ? est[j] : exactOne(s[i + j]);
    }
    return d;
}

// On a mismatch, at is left on the first differing element for the failure message; on success it
// equals n and must not be used as an index.
bool sameOrBothNan(const Cf* a, const Cf* b, int32_t n, int32_t& at)
{
    for (at = 0; at < n; ++at)
        if (!mathtest::sameBitsOrNan(&a[at].re, &b[at].re, 2))
            return false;
    return true;
}

std::vector<Cf> c32Inputs(size_t n, uint64_t seed, bool specials)
{
    mathtest::Lcg g(seed);
    std::vector<Cf> v(n);
    const auto& sp = mathtest::specialFloats();
    const auto pick = [&]
    {
        if (specials && g.next() % 11 == 0)
            return sp[g.next() % sp.size()];
        return g.uniform(-100.0f, 100.0f);
    };
    for (Cf& z : v)
        z = {pick(), pick()};
    return v;
}

TEST(MathComplexRootF32, MatchesModelAcrossHeadsStepsAndTails)
{
    // Lengths on and around multiples of 4 and 8, so that full and partial last steps both occur,
    // with and without a head. For instance 9 elements after a head are one full step of 8, and
    // without a head they leave a tail of 1.
    const int32_t counts[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 40, 203};
    for (const C32Copy& c : kC32)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (bool specials : {false, true})
            for (int32_t n : counts)
            {
                const std::vector<Cf> z = c32Inputs(n, 17 + n, specials);
                for (uint32_t mode : mathtest::kModes)
                    for (size_t offset : {0, 4, 8})
                    {
                        // Stays in force for the model below as well as the kernel: both must run
                        // in the same rounding and denormal mode for their bits to agree.
                        vptest::MxcsrGuard guard(mode);
                        GuardedBuffer<Cf> src(n, 4), dst(n, offset);
                        std::memcpy(src.data(), z.data(), 8 * n);
                        c.kernel(reinterpret_cast<const VpComplexF32*>(src.data()),
                                 reinterpret_cast<VpComplexF32*>(dst.data()), n);
                        // The head is decided from the actual address, since where the data starts
                        // depends on the length as well as on the requested offset.
                        const std::vector<Cf> want =
                            modelC32(c, z.data(), n, (reinterpret_cast<uintptr_t>(dst.data()) & 15) == 8);
                        int32_t at;
                        ASSERT_TRUE(sameOrBothNan(dst.data(), want.data(), n, at))
                            << "class " << c.cls << " n=" << n << " offset=" << offset << " mode=" << mode
                            << " element " << at << ": (" << z[at].re << ", " << z[at].im << ") gave ("
                            << dst[at].re << ", " << dst[at].im << "), model (" << want[at].re << ", "
                            << want[at].im << ")";
                        // The in-place run reuses dst, so the destination alignment, and with it
                        // the choice of head, is unchanged and want still applies.
                        if (offset == 0 && mode == mathtest::kModes[0])
                        {
                            // In place gives the same values.
                            std::memcpy(dst.data(), z.data(), 8 * n);
                            c.kernel(reinterpret_cast<const VpComplexF32*>(dst.data()),
                                     reinterpret_cast<VpComplexF32*>(dst.data()), n);
                            ASSERT_TRUE(sameOrBothNan(dst.data(), want.data(), n, at)) << "in place " << at;
                        }
                    }
            }
    }
}

// Long-double principal root.
Cf referenceRoot(Cf z)
{
    const long double re = z.re, im = z.im;
    const long double m = std::hypot(re, im);
    const long double t = std::sqrt((m + std::fabs(re)) / 2);
    // A zero t occurs only for a zero input, where the division would be 0 / 0. For -3 + 4i, m =
    // 5, t = 2 and u = 1, and the negative real part swaps them into 1 + 2i.
    const long double u = t == 0 ? 0 : std::fabs(im) / (2 * t);
    const float a = static_cast<float>(re >= 0 ? t : u), b = static_cast<float>(re >= 0 ? u : t);
    return {a, std::copysign(b, z.im)};
}

// Finite inputs over the whole exponent range (tiny parts whose squares underflow, large ones whose squares
// overflow, mixed), in steps of ordinary values and among each other, are within a few units of the
// long-double root, each part (a part far below the other included) down to the denormals.
TEST(MathComplexRootF32, CloseToLongDoubleRootOverTheWholeRange)
{
    mathtest::Lcg g(99);
    std::vector<Cf> z(4000);
    for (size_t i = 0; i < z.size(); ++i)
    {
        const auto part = [&]
        {
            // Even elements are ordinary and odd ones span the exponent range, so the two kinds
            // share the kernel's steps.
            if (i % 2 == 0)
                return g.uniform(-10.0f, 10.0f);
            // The exponent runs from -149 to 126, from the smallest denormal up to magnitudes that
            // are still finite but whose squares overflow.
            const float mag = std::ldexp(g.uniform(1.0f, 2.0f), static_cast<int>(g.next() % 276) - 149);
            return g.next() % 2 ? -mag : mag;
        };
        z[i] = {part(), part()};
        if (g.next() % 9 == 0)
            z[i].re = 0.0f;
    }
    for (const C32Copy& c : kC32)
    {
        if (!vptest::canRun(c.cls))
            continue;
        vptest::MxcsrGuard guard(mathtest::kModes[0]);
        std::vector<Cf> out(z.size());
        c.kernel(reinterpret_cast<const VpComplexF32*>(z.data()), reinterpret_cast<VpComplexF32*>(out.data()),
                 static_cast<int32_t>(z.size()));
        for (size_t i = 0; i < z.size(); ++i)
        {
            const Cf want = referenceRoot(z[i]);
            for (int p = 0; p < 2; ++p)
            {
                const float got = p ? out[i].im : out[i].re, w = p ? want.im : want.re;
                // The absolute term, 2^-147, is four times the smallest denormal. It takes over
                // where a result is so small that a relative bound would be finer than the spacing
                // of floats.
                ASSERT_LE(std::fabs(got - w), 2e-6f * std::fabs(w) + 0x1p-147f)
                    << "class " << c.cls << " (" << z[i].re << ", " << z[i].im << ") part " << p << ": "
                    << got << " vs " << w;
                // The bound above cannot tell 0 from -0, so the sign is checked separately.
                ASSERT_EQ(std::signbit(got), std::signbit(w)) << c.cls << " " << i;
            }
        }
    }
}

// Listed values and the special ones, each once as the exact head element and once inside a step of
// ordinary values (whole-step fallback or lane guard).
TEST(MathComplexRootF32, ListedAndSpecialValues)
{
    const float inf = INFINITY, nan = NAN;
    struct Case
    {
        Cf in, want;
        float tol; // relative; NaN in want means any NaN
    };
    const Case cases[] = {
        {{-4, 0}, {0, 2}, 2e-7f},
        {{0, -4}, {1.4142135f, -1.4142135f}, 4e-7f},
        {{0, 0}, {0, 0}, 0},
        {{-0.0f, 0}, {0, 0}, 0},
        {{0, -0.0f}, {0, -0.0f}, 0},
        {{-1, -0.0f}, {0, -1}, 2e-7f},
        {{0, 1e-30f}, {7.0710678e-16f, 7.0710678e-16f}, 4e-7f},
        {{floatOf(1), 0}, {std::sqrt(0x1p-149f), 0}, 4e-7f},
        {{1e20f, 0}, {1e10f, 0}, 4e-7f},
        {{-3e38f, 0}, {0, 1.7320508e19f}, 4e-7f},
        {{inf, 1}, {inf, 0}, 0},
        {{inf, -1}, {inf, -0.0f}, 0},
        {{-inf, 1}, {0, inf}, 0},
        {{-inf, -1}, {0, -inf}, 0},
        {{2, inf}, {inf, inf}, 0},
        {{-2, -inf}, {inf, -inf}, 0},
        {{nan, 1}, {nan, nan}, 0},
        {{1, nan}, {nan, nan}, 0},
    };
    for (const C32Copy& c : kC32)
    {
        if (!vptest::canRun(c.cls))
            continue;
        vptest::MxcsrGuard guard(mathtest::kModes[0]);
        for (const Case& k : cases)
        {
            // The single element lands 8 bytes past a 16-byte boundary and so is taken as the
            // exact head; the 16 elements start aligned and go through whole steps only.
            GuardedBuffer<Cf> head(1, 0), step(16, 0); // 8 bytes past 16, and aligned
            head[0] = k.in;
            c.kernel(reinterpret_cast<const VpComplexF32*>(head.data()),
                     reinterpret_cast<VpComplexF32*>(head.data()), 1);
            for (int32_t j = 0; j < 16; ++j)
                step[j] = {1.5f + j, -0.25f * j};
            // Element 5 shares its step with element 4 whether steps are 4 or 8 long, which is why
            // element 4 serves as the neighbour checked at the end.
            step[5] = k.in;
            c.kernel(reinterpret_cast<const VpComplexF32*>(step.data()),
                     reinterpret_cast<VpComplexF32*>(step.data()), 16);
            for (const Cf& got : {head[0], step[5]})
                for (int p = 0; p < 2; ++p)
                {
                    const float g = p ? got.im : got.re, w = p ? k.want.im : k.want.re;
                    if (std::isnan(w))
                    {
                        EXPECT_TRUE(std::isnan(g)) << c.cls << " (" << k.in.re << ", " << k.in.im << ")";
                        continue;
                    }
                    // Zero tolerance also covers the infinite results, for which got minus wanted
                    // would be NaN and fail any bound.
                    if (k.tol == 0)
                    {
                        EXPECT_EQ(g, w) << c.cls << " (" << k.in.re << ", " << k.in.im << ") part " << p;
                    }
                    else
                    {
                        EXPECT_LE(std::fabs(g - w), k.tol * std::fabs(w))
                            << c.cls << " (" << k.in.re << ", " << k.in.im << ") part " << p << ": " << g;
                    }
                    EXPECT_EQ(std::signbit(g), std::signbit(w))
                        << c.cls << " (" << k.in.re << ", " << k.in.im << ") part " << p;
                }
            // The exact head gives the exact root of -4.
            if (k.in.re == -4)
            {
                // For -4 the halved part is -2, its square 4, m = 2 and t = sqrt(2 + 2) = 2
                // without rounding, so equality is required here, whereas the copy inside a step
                // only has to meet the tolerance.
                EXPECT_EQ(head[0].im, 2.0f);
            }
            // The ordinary neighbours keep their own values.
            EXPECT_NEAR(step[4].re, referenceRoot({5.5f, -1.0f}).re, 2e-6f) << c.cls;
        }
    }
}

// ---- complex int16 ----------------------------------------------------------------------------------------
struct Cs16Copy
{
    int cls;
    decltype(vpk_math_sqrt_cs16_sse2)* kernel;
};
const Cs16Copy kCs16[] = {
    {0, vpk_math_sqrt_cs16_copies[0]},
    {2, vpk_math_sqrt_cs16_copies[2]},
    {4, vpk_math_sqrt_cs16_copies[4]},
};

int16_t saturate(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

float refinedRoot(float x)
{
    float unused;
    return refined(x, unused);
}

// The kernel's operations on one element (conversions by the MXCSR mode, as the vector ones).
void modelCs16(int32_t re, int32_t im, int16_t* out)
{
    // Squares are summed in 64 bits because -32768 - 32768i gives 2^31, one more than int32 holds;
    // that sum is clamped to 2^31 - 1.
    int64_t s2 = int64_t{re} * re + int64_t{im} * im;
    if (s2 > INT32_MAX)
        s2 = INT32_MAX;
    // The floor of 0.5 keeps zero away from the reciprocal estimate; its root, about 0.7, still
    // truncates to 0.
    const float x = std::max(_mm_cvtss_f32(_mm_cvtsi32_ss(_mm_setzero_ps(), static_cast<int32_t>(s2))), 0.5f);
    int64_t r = _mm_cvttss_si32(_mm_set_ss(refinedRoot(x)));
    // Turns the truncated root into the nearest one, since s2 > r * r + r means the root lies
    // above r + 0.5. For s2 = 7, r = 2 and 5 > 4 raises it to 3; for 6, 4 > 4 is false and 2
    // stays. It also repairs a root just below a whole number that was truncated one too low.
    if (s2 - r > r * r)
        ++r;
    const auto root = [](int32_t h)
    {
        if (h == 0)
            return 0;
        const float f = std::max(_mm_cvtss_f32(_mm_cvtsi32_ss(_mm_setzero_ps(), h)), 1.0f);
        // This conversion rounds by the current MXCSR mode, unlike the truncating one for r, so
        // results depend on the mode.
        return _mm_cvtss_si32(_mm_set_ss(refinedRoot(f)));
    };
    // Half of modulus plus or minus re, with halves rounded up. For -3 + 4i, r = 5 gives (5 - 3 +
    // 1) >> 1 = 1 and (5 + 3 + 1) >> 1 = 4, hence 1 + 2i. For -32768 - 32768i, r = 46341 gives
    // 6787 and 39555, whose roots round to 82 and 199.
    const int32_t p = root(static_cast<int32_t>((r + re + 1) >> 1));
    const int32_t q = root(static_cast<int32_t>((r - re + 1) >> 1));
    out[0] = saturate(p);
    out[1] = saturate(im < 0 ? -q : q);
}

// Exact integers: nearest integer roots throughout (what the kernel gives in round-to-nearest mode).
int64_t nearestRoot(int64_t v)
{
    int64_t k = static_cast<int64_t>(std::sqrt(static_cast<long double>(v)));
    // The two loops correct the floating-point root to the exact integer floor, whichever way it
    // was rounded. The last line then rounds to nearest; no tie can occur, as (k + 0.5) squared is
    // never an integer.
    while (k * k > v)
        --k;
    while ((k + 1) * (k + 1) <= v)
        ++k;
    return v - k > k * k ? k + 1 : k;
}
void referenceCs16(int32_t re, int32_t im, int16_t* out)
{
    const int64_t m = nearestRoot(std::min<int64_t>(int64_t{re} * re + int64_t{im} * im, INT32_MAX));
    out[0] = saturate(static_cast<int32_t>(nearestRoot((m + re + 1) >> 1)));
    const int32_t q = static_cast<int32_t>(nearestRoot((m - re + 1) >> 1));
    out[1] = saturate(im < 0 ? -q : q);
}

TEST(MathComplexRootS16, MatchesModelAndExactIntegersOverEveryRealPart)
{
    std::vector<int16_t> z;
    const int32_t ims[] = {-32768, -32767, -1000, -1, 0, 1, 3, 181, 32767};
    // The counter is 32 bits wide so that it can pass 32767 and end the loop.
    for (int32_t re = -32768; re <= 32767; ++re)
        for (int32_t im : ims)
            z.push_back(static_cast<int16_t>(re)), z.push_back(static_cast<int16_t>(im));
    mathtest::Lcg g(7);
    for (int k = 0; k < 100000; ++k)
        z.push_back(static_cast<int16_t>(g.next())),
            z.push_back(static_cast<int16_t>(g.next() >> (g.next() % 16)));
    const int32_t n = static_cast<int32_t>(z.size() / 2);
    std::vector<int16_t> want(2 * n), exact(2 * n), got(2 * n);
    for (int32_t i = 0; i < n; ++i)
        referenceCs16(z[2 * i], z[2 * i + 1], &exact[2 * i]);
    for (const Cs16Copy& c : kCs16)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (uint32_t mode : {mathtest::kModes[0], mathtest::kModes[1], 0x1F80u | 0x4000u /* round up */})
        {
            vptest::MxcsrGuard guard(mode);
            // Recomputed for each mode under the guard, because the model's own conversions follow
            // the mode.
            for (int32_t i = 0; i < n; ++i)
                modelCs16(z[2 * i], z[2 * i + 1], &want[2 * i]);
            c.kernel(z.data(), got.data(), n);
            ASSERT_EQ(got, want) << "class " << c.cls << " mode " << mode;
            // The exact integers assume rounding to nearest. Rounding up, a root of 82.4 becomes
            // 83 and would differ from them.
            if (mode == mathtest::kModes[0])
            {
                ASSERT_EQ(got, exact) << "class " << c.cls;
            }
        }
    }
}

// Heads and tails of one to three elements at every destination alignment, and in place.
TEST(MathComplexRootS16, PartialStepsAndListedRoots)
{
    const int16_t in[] = {-4,     0, 0, -4, 0, 0, -3, 4, 4, 0, -32768, -32768, 32767, 32767,
                          -32768, 0, 1, 0,  2, 0, 9,  0, 0, 1, -1,     0,      32767, -32768};
    // sqrt(-4) = 2i, sqrt(-4i) = 1.414 (1 - i), sqrt(-3 + 4i) = 1 + 2i, sqrt(-32768 - 32768 i) = 82.4 -
    // 198.9i
    const int16_t listed[] = {0, 2, 1, -1, 0, 0, 1, 2, 2, 0, 82, -199};
    // There are 14 inputs but listed covers only the first six; the others are checked for
    // consistency between runs.
    const int32_t total = static_cast<int32_t>(std::size(in) / 2);
    for (const Cs16Copy& c : kCs16)
    {
        if (!vptest::canRun(c.cls))
            continue;
        vptest::MxcsrGuard guard(mathtest::kModes[0]);
        // The run over the whole input becomes the reference for the shorter ones: an element's
        // result must not depend on the length, the alignment or its place in a step.
        std::vector<int16_t> all(2 * total);
        c.kernel(in, all.data(), total);
        EXPECT_EQ(std::memcmp(all.data(), listed, sizeof listed), 0) << c.cls;
        for (int32_t n = 1; n <= total; ++n)
            for (size_t offset : {0, 2, 4, 8, 12})
            {
                GuardedBuffer<int16_t> src(2 * n, 2), dst(2 * n, offset);
                std::memcpy(src.data(), in, 4 * n);
                c.kernel(src.data(), dst.data(), n);
                ASSERT_EQ(std::memcmp(dst.data(), all.data(), 4 * n), 0)
                    << c.cls << " n=" << n << " @" << offset;
                // Has to come after the separate-destination check, because it overwrites the
                // source.
                c.kernel(src.data(), src.data(), n);
                ASSERT_EQ(std::memcmp(src.data(), all.data(), 4 * n), 0) << c.cls << " in place n=" << n;
            }
    }
}
} // namespace
} // namespace KQ_UNITY_ID
