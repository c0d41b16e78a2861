// Division kernels of further element types, every class copy, against scalar models: the float32 value over
// an array and the complex float32 quotient (the processor's reciprocal estimate, so bit for bit on this
// processor), float64 and complex float64 quotients with their shared divisions and exceptional groups, the
// complex quotients of parts outside the plain formulas' window against a long double reference, and
// the scaled integer quotients in every rounding mode with saturation and zero divisors. Counts through 40
// at every offset of the destination within 16 bytes, arrays ending at an inaccessible page.
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <random>

#include "basic/div_typed_copies.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;

// Each test runs once per class parameter. Parameter 2 is the one that hasAll() excludes, so tests
// of kernels without a copy for it must skip before calling copyOf(), while the float64 test uses
// the same parameter to select its other grouping model.
class DivTyped : public ClassCopies
{
  protected:
    bool hasAll() const { return GetParam() != 2; }
};

// Compares by pattern, so -0 and +0 differ and NaN payloads count, which == would hide. Starting
// from zero matters: a T narrower than 8 bytes fills just part of b, and the rest has to be the
// same on both sides. T must not be larger than 8 bytes.
template <typename T> uint64_t bitsOfAny(T x)
{
    uint64_t b = 0;
    std::memcpy(&b, &x, sizeof(T));
    return b;
}
uintptr_t addressOf(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// ---- Models -------------------------------------------------------------------------------------------
float rcp(float d)
{
    // The estimate's low bits depend on the processor, so expected values have to be computed here
    // at run time; stored constants would fail on another machine.
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d)));
}
// q = n r (1 + e + e^2) with e = 1 - d r, every step rounded.
float refined(float n, float d)
{
    // Factored as y + (y + y e) e. With d = 3, n = 1 and r = 0.333: t = 0.999, e = 0.001, y =
    // 0.333, v = 0.333333, w = 0.000333333 and the sum is 0.333333333, leaving a relative error of
    // about e^3. Regrouping the terms keeps the mathematics but changes the roundings, and the
    // callers compare bits. An infinite divisor has the estimate 0, so t is inf * 0 and the result
    // is NaN.
    const float r = rcp(d), t = runtime(d) * r, e = 1.0f - t, y = runtime(n) * r, u = e * y, v = u + y,
                w = v * e;
    return y + w;
}
float zeroRule(float n)
{
    // The divisor's sign is not consulted, so 1 / -0 counts as +infinity here although IEEE
    // division gives -infinity. A NaN numerator fails both comparisons and ends, like a zero one,
    // at the plain quiet NaN without its payload.
    return n > 0 ? floatOf(0x7F800000) : n < 0 ? floatOf(0xFF800000) : floatOf(0x7FC00000);
}

// Round by the MXCSR mode (bits 13-14), as a conversion does.
double roundBy(uint32_t mxcsr, double x)
{
    // The four scaled-integer modes select 0 for 0x1F80, 1 for 0x3F80, 2 for 0x5F80 and 3 for
    // 0x7F80. 0x9FC0 also selects 0, since its extra bits lie outside this field.
    switch ((mxcsr >> 13) & 3)
    {
    case 1:
        return std::floor(x);
    case 2:
        return std::ceil(x);
    case 3:
        return std::trunc(x);
    default:
    {
        // Nearest with ties to even, built from floor. 2.5 has f = 2 and diff = 0.5, and 2 is
        // even, so it gives 2; 3.5 has f = 3, which is odd, and gives 4; -2.5 has f = -3, also
        // odd, and gives -2.
        const double f = std::floor(x), diff = x - f;
        return diff > 0.5 ? f + 1 : diff < 0.5 ? f : std::fmod(f, 2) == 0 ? f : f + 1;
    }
    }
}
template <typename T> T saturated(uint32_t mxcsr, double q)
{
    // min() is the lowest value here because T is an integer type; for a floating type it would be
    // the smallest positive normal.
    const double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    // Clamping comes before rounding. For int16, 32767.4 in round-up mode would otherwise become
    // 32768, which the cast cannot represent; after the clamp, rounding cannot leave [lo, hi]
    // because both ends are integers. A NaN passes both comparisons and would reach the cast, so
    // callers deal with zero divisors first.
    return static_cast<T>(q < lo ? lo : q > hi ? hi : roundBy(mxcsr, q));
}
template <typename T> T zeroInt(double n)
{
    // Unlike the floating rule, 0 / 0 has a defined integer result, 0. Other numerators saturate
    // by their own sign: 9 / 0 gives the maximum, -9 / 0 the minimum.
    return n == 0 ? T{0} : n > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// Group lengths of the classes 0, 1, 4 grouping (float32 arrays, the destination address q).
std::vector<uint32_t> groups014(uintptr_t d, uintptr_t q, uint32_t count)
{
    std::vector<uint32_t> g;
    uint32_t left = count;
    const auto take = [&](uint32_t k) { g.push_back(k), left -= k; };
    // Stepping by whole floats can reach a 16-byte boundary just when the address is a multiple of
    // 4, and one misaligned array is enough to drop the head. The count must be at least 1,
    // because the take(1) below would otherwise wrap the unsigned remainder.
    if (((d | q) & 3) == 0)
    {
        if (q % 8 == 4)
            take(1);
        // count - left is the number of elements already taken, so this tests the address after
        // the possible single step. With q % 16 = 4 and count = 10 the groups are 1, 2, 4, 2, 1.
        // If just one element remains, it is taken alone.
        if (left != 0 && (q + 4 * (count - left)) % 16 == 8)
            take(left >= 2 ? 2 : 1);
    }
    // The boundaries matter because a zero divisor changes how its whole group is computed. Moving
    // one would alter the expected bits of the neighbours, not just of the zero element.
    while (left >= 4)
        take(4);
    if (left >= 2)
        take(2);
    if (left != 0)
        take(1);
    return g;
}

// Complex elements with a finite part (of divisor or numerator) that is neither zero nor of magnitude in
// [2^-62, 2^62) (float32) or [2^-510, 2^510) (float64): the plain formulas' products or sums could leave
// the normal range there, so these elements take the wide paths. Any infinite or NaN part keeps the formula.
template <typename T> bool outsideWindow(const T* d, const T* n, int lowExponent)
{
    bool outside = false;
    for (const T x : {d[0], d[1], n[0], n[1]})
    {
        // Returns at once, even if an earlier part has already set outside, so a non-finite part
        // wins whatever its position among the four.
        if (!std::isfinite(x))
            return false;
        // The low end is inclusive and the high end exclusive: for float32, 2^-62 is inside and
        // 2^62 outside. Squares of parts inside lie between 2^-124 and 2^124, and a sum of two
        // stays below 2^125, within the normal range. Zeros are exempt because they cannot
        // underflow.
        outside |= x != 0 && (std::fabs(x) < std::ldexp(T(1), lowExponent) ||
                              std::fabs(x) >= std::ldexp(T(1), -lowExponent));
    }
    return outside;
}
bool c32OutsideWindow(const float* d, const float* n)
{
    return outsideWindow(d, n, -62);
}
bool c64OutsideWindow(const double* d, const double* n)
{
    return outsideWindow(d, n, -510);
}
// The float32 wide path: n conj(d) / s in float64, rounded to float32; a zero s gives NaN and the flag.
bool c32InFloat64(const float* d, const float* n, float* q)
{
    const double dr = runtime(d[0]), di = runtime(d[1]), nr = runtime(n[0]), ni = runtime(n[1]);
    // The widening makes this sum dependable. The largest float32 squares to about 2^256 and the
    // smallest denormal, 2^-149, to 2^-298, both normal in float64. So s is zero just when both
    // divisor parts are read as zero, for example a numerator of 1e30 over 0.
    const double s = dr * dr + di * di;
    if (s == 0)
    {
        q[0] = q[1] = floatOf(0x7FC00000);
        return true;
    }
    // A product of two float32 values needs at most 48 bits and is exact in float64. The sum, the
    // division and the narrowing are what round, so a part stays accurate even when its two
    // products nearly cancel.
    q[0] = static_cast<float>((nr * dr + ni * di) / s);
    q[1] = static_cast<float>((ni * dr - nr * di) / s);
    return false;
}

// ---- float32 value over an array and complex float32 --------------------------------------------------
struct Rows32
{
    std::vector<float> specials = {0.0f,
                                   -0.0f,
                                   floatOf(0x7F800000),
                                   floatOf(0xFF800000),
                                   floatOf(0x7FC01234),
                                   floatOf(0x00000ABC),
                                   floatOf(0x80800000),
                                   3e38f,
                                   2.0f};
};

TEST_P(DivTyped, ValueOverFloat32ArrayGroupsAndSplitsAsTheModel)
{
    if (!hasAll())
        GTEST_SKIP() << "classes 0, 1 and 4 only";
    auto kernel = copyOf(vpk_vec_div_value_by_f32_copies);
    const Rows32 rows;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> value(-8, 8);
    // 0x1F80 is the default state with exceptions masked. 0x9FC0 adds flush-to-zero and
    // denormals-are-zero, under which the denormal in the specials has to behave as a zero divisor
    // and raise the flag.
    for (uint32_t mode : {0x1F80u, 0x9FC0u})
    {
        MxcsrGuard m(mode);
        for (float v : {1.0f, -3.5f, 0.0f, floatOf(0x7F800000)})
            for (uint32_t count = 1; count <= 40; ++count)
                for (size_t off : {0, 4, 8, 12, 2})
                {
                    Placed<float> d(count, (off + 4 * count) % 16);
                    GuardedBuffer<unsigned char> qb(4 * count, off);
                    std::vector<float> dv(count);
                    for (auto& x : dv)
                        x = value(gen);
                    // Two counts in three receive one special divisor at a random place; multiples
                    // of 3 stay purely random, so groups without exceptions are covered too.
                    if (count % 3 != 0)
                        dv[gen() % count] = rows.specials[gen() % rows.specials.size()];
                    d.fill(dv);
                    // With off = 2 this pointer need not be aligned for float, so the results are
                    // copied out of qb bytewise below and not read through q.
                    auto* q = reinterpret_cast<float*>(qb.data());
                    const int flag = kernel(d.data(), &v, q, static_cast<int32_t>(count));
                    bool wantFlag = false;
                    uint32_t i = 0;
                    // The expected groups come from the real addresses, not from off, so the model
                    // holds wherever the buffers land. i runs on across the groups because the
                    // inner loop advances it together with j.
                    for (uint32_t k : groups014(addressOf(d.data()), addressOf(q), count))
                    {
                        // The whole group is scanned before any element is predicted, because one
                        // zero switches its neighbours as well. Beside a zero, a divisor of 3
                        // expects the correctly rounded v / 3; in a group without zeros it expects
                        // refined(v, 3), which may differ in the last bit.
                        bool zero = false;
                        for (uint32_t j = 0; j < k; ++j)
                            zero |= runtime(dv[i + j]) == 0.0f;
                        wantFlag |= zero;
                        for (uint32_t j = 0; j < k; ++j, ++i)
                        {
                            const float x = dv[i];
                            // In a group with a zero, a NaN divisor expects the plain NaN pattern
                            // without its payload. In a group without one, a NaN goes through
                            // refined() like any number, so its expected bits come from the
                            // arithmetic.
                            const float want = !zero           ? refined(v, x)
                                               : x == 0.0f     ? zeroRule(runtime(v))
                                               : std::isnan(x) ? floatOf(0x7FC00000)
                                                               : runtime(v) / x;
                            float got;
                            std::memcpy(&got, qb.data() + 4 * i, 4);
                            ASSERT_EQ(bitsOf(got), bitsOf(want))
                                << "element " << i << " of " << count << " offset " << off << " value " << v
                                << " divisor " << x;
                        }
                    }
                    ASSERT_EQ(flag, wantFlag ? 1 : 0) << count;
                }
    }
}

TEST_P(DivTyped, ComplexFloat32)
{
    auto kernel = copyOf(vpk_vec_div_c32_copies);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> value(-8, 8);
    const float tiny = 1e-30f; // its square underflows: divided in float64
    for (uint32_t mode : {0x1F80u, 0x9FC0u})
    {
        MxcsrGuard m(mode);
        for (uint32_t count = 1; count <= 40; ++count)
            for (size_t off : {0, 4, 8, 12})
            {
                Placed<float> d(2 * count, off), n(2 * count, (off + 8) % 16);
                GuardedBuffer<float> q(2 * count);
                std::vector<float> dv(2 * count), nv(2 * count);
                for (size_t i = 0; i < 2 * count; ++i)
                    dv[i] = value(gen), nv[i] = value(gen);
                const uint32_t at = gen() % count;
                // One element per call is made special: a zero divisor with parts of opposite
                // sign, which must raise the flag; a tiny divisor that must not; or a NaN in the
                // numerator's real part, which enters both result parts. Multiples of 4 keep
                // random data.
                switch (count % 4)
                {
                case 1:
                    dv[2 * at] = 0.0f, dv[2 * at + 1] = -0.0f;
                    break;
                case 2:
                    dv[2 * at] = tiny, dv[2 * at + 1] = 0.0f;
                    break;
                case 3:
                    nv[2 * at] = floatOf(0x7FC0ABCD);
                    break;
                }
                d.fill(dv), n.fill(nv);
                const int flag = kernel(d.data(), n.data(), q.data(), static_cast<int32_t>(count));
                bool wantFlag = false;
                for (uint32_t i = 0; i < count; ++i)
                {
                    const float dr = runtime(dv[2 * i]), di = runtime(dv[2 * i + 1]);
                    const float nr = runtime(nv[2 * i]), ni = runtime(nv[2 * i + 1]);
                    const float s = dr * dr + di * di;
                    float want[2];
                    // The window test has to come before the test of s. For the divisor (1e-30, 0)
                    // the float32 s underflows to 0, and the branch below would report a zero
                    // divisor although the quotient exists.
                    if (c32OutsideWindow(&dv[2 * i], &nv[2 * i]))
                        wantFlag |= c32InFloat64(&dv[2 * i], &nv[2 * i], want);
                    else if (std::fabs(s) < std::numeric_limits<float>::min())
                    {
                        wantFlag = true;
                        want[0] = want[1] = floatOf(0x7FC00000);
                    }
                    else
                    {
                        // One Newton step squares the relative error of the estimate. For the
                        // divisor (3, 4), s = 25; an estimate of 0.03999 gives 2 - 0.99975 =
                        // 1.00025 and r = 0.0399999975, so the error falls from 2.5e-4 to about
                        // 6e-8. The step and both products must keep this order for the bits to
                        // match.
                        const float r0 = rcp(s), r = r0 * (2.0f - s * r0);
                        want[0] = (nr * dr + ni * di) * r, want[1] = (ni * dr - nr * di) * r;
                    }
                    for (int k = 0; k < 2; ++k)
                        ASSERT_EQ(bitsOf(q[2 * i + k]), bitsOf(want[k]))
                            << "element " << i << " part " << k << " of " << count << " offset " << off;
                }
                ASSERT_EQ(flag, wantFlag ? 1 : 0);
            }
    }
}

// Each part of every listed quotient (n, d pairs of parts in a row) within the tolerance of a long double
// reference, relative to the part, plus the smallest denormal's few units; whole rows and single elements.
template <typename T, typename Kernel>
void expectListedQuotients(Kernel kernel, const std::vector<std::array<T, 4>>& rows, long double relative,
                           long double absolute)
{
    const uint32_t n = static_cast<uint32_t>(rows.size());
    std::vector<T> dv, nv;
    // A row lists the numerator first, but the kernels take the divisors as their first argument,
    // so the pairs are split here into separate arrays.
    for (const auto& r : rows)
        nv.insert(nv.end(), {r[0], r[1]}), dv.insert(dv.end(), {r[2], r[3]});
    // The full list in one call puts each element beside neighbours of very different size; calls
    // of length 1 then divide each on its own. An element must meet the tolerance both ways.
    for (uint32_t count : {n, 1u})
        for (uint32_t first = 0; first + count <= n; first += count)
        {
            std::vector<T> q(2 * count);
            // The flag must stay 0, so a listed divisor may not be zero, nor read as zero under
            // the current MXCSR state.
            ASSERT_EQ(kernel(&dv[2 * first], &nv[2 * first], q.data(), static_cast<int32_t>(count)), 0);
            for (uint32_t i = 0; i < count; ++i)
            {
                const auto& r = rows[first + i];
                // The reference needs a long double with more range and precision than T: squaring
                // 1e300 overflows float64 but not the x87 extended format.
                const std::complex<long double> want =
                    std::complex<long double>(r[0], r[1]) / std::complex<long double>(r[2], r[3]);
                const long double parts[2] = {want.real(), want.imag()};
                for (int k = 0; k < 2; ++k)
                    EXPECT_NEAR(q[2 * i + k], static_cast<T>(parts[k]),
                                static_cast<double>(std::fabs(parts[k]) * relative + absolute))
                        << "(" << r[0] << ", " << r[1] << ") / (" << r[2] << ", " << r[3] << ") part " << k;
            }
        }
}

// Quotients whose true value is a normal float, from parts far apart: each part within an ulp.
TEST_P(DivTyped, ComplexFloat32OutsideTheEstimatesWindow)
{
    auto kernel = copyOf(vpk_vec_div_c32_copies);
    // The first row shows the point: 1e20 squared exceeds the float32 maximum, yet the quotient is
    // 1. The denormal row 1e-40 / 1e-40 relies on the default MXCSR state, since
    // denormals-are-zero would turn its divisor into zero and raise the flag. The relative
    // tolerance 2^-23 is one unit in the last place at 1.
    expectListedQuotients<float>(kernel,
                                 {{1e20f, 0, 1e20f, 0},
                                  {1e30f, 0, 1e10f, 0},
                                  {1e-30f, 2e-30f, 1e-30f, 0},
                                  {3e38f, 3e38f, 2, 2},
                                  {1e-40f, 0, 1e-40f, 0},
                                  {1e25f, 1e-25f, 1e-10f, 0},
                                  {1, -1e-30f, 0, 1e-20f},
                                  {-5e37f, 1, 1e19f, 1e19f},
                                  {2, 1e-45f, 1e-30f, 1e-35f},
                                  {1e-20f, 1e-20f, 1e19f, 1e-19f},
                                  {6, 8, 3e-30f, 4e-30f}},
                                 0x1p-23L, 0x1p-149L);
}

// ---- float64 and complex float64 -----------------------------------------------------------------------
double exactF64(double n, double d, bool& flag)
{
    // A NaN divisor compares unequal to zero and is divided normally, giving NaN without the flag.
    if (d != 0)
        return n / d;
    // The flag is set but not cleared, so one variable collects the outcome over a whole array. A
    // NaN numerator over zero is returned as it is, payload included, unlike in the float32
    // zeroRule().
    flag = true;
    return n > 0    ? doubleOf(0x7FF0000000000000)
           : n < 0  ? doubleOf(0xFFF0000000000000)
           : n == 0 ? doubleOf(0x7FF8000000000000)
                    : n;
}
bool normal(double p)
{
    // Rejects zero, denormals, infinities and NaN together, so a single test on a product shows
    // whether its reciprocal can be shared.
    return std::isfinite(p) && std::fabs(p) >= std::numeric_limits<double>::min();
}

// The groups of 8 after the destination's head: classes 0, 1, 4 share one division per lane (even- and
// odd-indexed divisors) and round each quotient's pattern to a multiple of 4; classes 2, 3 one per half.
void modelF64Group(bool quads, const double* d, const double* n, double* q, bool& flag)
{
    double inv[8], other[8];
    bool fine = true;
    for (int lane = 0; lane < 8; ++lane)
    {
        double p = 1, o = 1;
        if (quads)
        {
            // h is the first index of the lane's half. For divisors 2, 4, 5, 10: p01 = 8, p23 = 50
            // and p = 400, so 1 / p = 0.0025; lane 0 multiplies by 4 * 50 = 200 and gets 0.5 = 1 /
            // 2. The pairing of factors is part of the expected result because each product
            // rounds.
            const int h = lane / 4 * 4;
            const double p01 = d[h] * d[h + 1], p23 = d[h + 2] * d[h + 3];
            p = p01 * p23;
            const int j = lane % 4;
            o = j == 0 ? d[h + 1] * p23 : j == 1 ? d[h] * p23 : j == 2 ? p01 * d[h + 3] : p01 * d[h + 2];
        }
        else
        {
            // j picks the even or odd column and k the place within it, so the lane's own divisor
            // is d[2 * k + j]. Lane 5 has j = 1 and k = 2: o multiplies d[7] by d[1] * d[3], which
            // is every divisor of the odd column except d[5].
            const int j = lane % 2, k = lane / 2;
            const double p0123 = d[j] * d[2 + j], p4567 = d[4 + j] * d[6 + j];
            p = p0123 * p4567;
            o = k == 0   ? d[2 + j] * p4567
                : k == 1 ? d[j] * p4567
                : k == 2 ? d[6 + j] * p0123
                         : d[4 + j] * p0123;
        }
        // One product that is not normal sends all eight elements to separate division, including
        // those of the other half or column. The reciprocals computed from such a product may be
        // infinite or NaN but are not used then.
        fine &= normal(p);
        inv[lane] = 1.0 / p, other[lane] = o;
    }
    for (int i = 0; i < 8; ++i)
    {
        if (!fine)
            q[i] = exactF64(n[i], d[i], flag);
        else if (quads)
            q[i] = n[i] * (inv[i] * other[i]);
        else
            q[i] = doubleOf((bitsOfAny(n[i] * (inv[i] * other[i])) + 2) & ~uint64_t{3});
    }
}

TEST_P(DivTyped, Float64SharedDivisionsAndExceptionalGroups)
{
    auto kernel = copyOf(vpk_vec_div_f64_copies);
    const bool quads = GetParam() == 2;
    const double specials[] = {
        0.0, -0.0, 1e-310, 1e200, std::numeric_limits<double>::infinity(), doubleOf(0x7FF8000000001234)};
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> value(-8, 8);
    for (uint32_t mode : {0x1F80u, 0x9FC0u})
    {
        MxcsrGuard m(mode);
        for (uint32_t count = 1; count <= 40; ++count)
            for (size_t off : {0, 8, 4})
            {
                Placed<double> d(count, 0), n(count, 8);
                GuardedBuffer<double> qb(count, off);
                std::vector<double> dv(count), nv(count);
                for (size_t i = 0; i < count; ++i)
                    dv[i] = value(gen), nv[i] = value(gen);
                // Even counts get one special divisor and multiples of 5 one zero numerator, at
                // independently drawn places, so the two normally fall on different elements.
                if (count % 2 == 0)
                    dv[gen() % count] = specials[gen() % std::size(specials)];
                if (count % 5 == 0)
                    nv[gen() % count] = 0.0;
                d.fill(dv), n.fill(nv);
                double* q = qb.data();
                const int flag = kernel(d.data(), n.data(), q, static_cast<int32_t>(count));
                std::vector<double> want(count), dr(count), nr(count);
                for (size_t i = 0; i < count; ++i)
                    dr[i] = runtime(dv[i]), nr[i] = runtime(nv[i]);
                bool wantFlag = false;
                const uintptr_t qa = addressOf(q);
                uint32_t i = 0;
                // A destination that is not a multiple of 8 can never step onto a 16-byte boundary
                // and has no head. Otherwise the head is 0 or 1: qa % 16 = 8 gives 8 / 8 = 1, and
                // the outer % 16 turns the 16 of an aligned address into 0.
                const uint32_t head =
                    qa % 8 != 0 ? 0
                                : std::min<uint32_t>(count, static_cast<uint32_t>((16 - qa % 16) % 16 / 8));
                for (; i < head; ++i)
                    want[i] = exactF64(nr[i], dr[i], wantFlag);
                // Since head is capped at count, the unsigned count - i cannot wrap. Head and tail
                // elements are predicted singly, so a zero there leaves the shared divisions of
                // the groups alone.
                for (; count - i >= 8; i += 8)
                    modelF64Group(quads, &dr[i], &nr[i], &want[i], wantFlag);
                for (; i < count; ++i)
                    want[i] = exactF64(nr[i], dr[i], wantFlag);
                for (uint32_t k = 0; k < count; ++k)
                {
                    double got;
                    std::memcpy(&got, reinterpret_cast<unsigned char*>(q) + 8 * k, 8);
                    ASSERT_EQ(bitsOfAny(got), bitsOfAny(want[k]))
                        << "element " << k << " of " << count << " offset " << off << " divisor " << dv[k];
                }
                ASSERT_EQ(flag, wantFlag ? 1 : 0) << count;
            }
    }
}

// Within a few ulp of the quotient's magnitude (its parts may come from a cancelling sum); an infinity where
// the quotient overflows.
void expectQuotient(const double* n, const double* d, const double* q, const char* what)
{
    const std::complex<long double> want =
        std::complex<long double>(n[0], n[1]) / std::complex<long double>(d[0], d[1]);
    // The larger part sets the tolerance for both, since a small part may be the difference of two
    // nearly equal products and carry their error. 9e-16 is about four units of 2^-52, and 2e-323
    // about four of the smallest denormal.
    const long double tol = std::max(std::fabs(want.real()), std::fabs(want.imag())) * 9e-16L + 2e-323L;
    const long double parts[2] = {want.real(), want.imag()};
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(q[k] == static_cast<double>(parts[k]) || std::fabs(q[k] - parts[k]) <= tol)
            << what << " part " << k << ": (" << n[0] << ", " << n[1] << ") / (" << d[0] << ", " << d[1]
            << ") gave " << q[k] << ", want " << static_cast<double>(parts[k]);
}

TEST_P(DivTyped, ComplexFloat64)
{
    auto kernel = copyOf(vpk_vec_div_c64_copies);
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> value(-8, 8);
    // A zero divisor, divisors whose shared product overflows or underflows, whose parts lie outside the
    // plain formula's window (each divided on its own, scaled), NaN; numerators outside the window.
    const double pairs[][2] = {
        {0, -0.0},  {1e160, 1e160},    {1e-160, 0},     {doubleOf(0x7FF800000000ABCD), 1},
        {1e150, 0}, {3e-150, -4e-150}, {1e300, 1e-300}, {1e-320, 0}};
    for (uint32_t count = 1; count <= 40; ++count)
        for (size_t off : {0, 8, 4})
        {
            Placed<double> d(2 * count, off), n(2 * count, 0);
            GuardedBuffer<double> q(2 * count);
            std::vector<double> dv(2 * count), nv(2 * count);
            for (size_t i = 0; i < 2 * count; ++i)
                dv[i] = value(gen), nv[i] = value(gen);
            const uint32_t at = gen() % count;
            // count % 8 picks the divisor pair and multiples of 3 keep random divisors, while
            // (count / 5) % 8 picks the numerator pair below. The two indices move separately,
            // giving varied combinations at the same element.
            if (count % 3 != 0)
                dv[2 * at] = pairs[count % 8][0], dv[2 * at + 1] = pairs[count % 8][1];
            if (count % 5 == 0)
                nv[2 * at] = pairs[(count / 5) % 8][0], nv[2 * at + 1] = pairs[(count / 5) % 8][1];
            d.fill(dv), n.fill(nv);
            const int flag = kernel(d.data(), n.data(), q.data(), static_cast<int32_t>(count));
            bool wantFlag = false;
            const auto s = [&](uint32_t i) { return dv[2 * i] * dv[2 * i] + dv[2 * i + 1] * dv[2 * i + 1]; };
            const auto outside = [&](uint32_t i) { return c64OutsideWindow(&dv[2 * i], &nv[2 * i]); };
            for (uint32_t i = 0; i < count; ++i)
            {
                const double dr = dv[2 * i], di = dv[2 * i + 1], nr = nv[2 * i], ni = nv[2 * i + 1];
                const double re = nr * dr + ni * di, im = ni * dr - nr * di;
                const uint32_t mate = i % 2 == 0 ? i + 1 : i - 1;
                // Elements pair up as (0, 1), (2, 3) and so on. With an odd count the last one has
                // no partner: for count = 5, element 4 has mate 5, which is not below 4, so it is
                // divided alone.
                const bool paired = mate < count - count % 2;
                const double p = !paired ? 0.0 : i % 2 == 0 ? s(i) * s(mate) : s(mate) * s(i);
                // The upper bound keeps the reciprocal normal: 1 / 2^1022 is 2^-1022, the smallest
                // normal float64, and a larger p would lose bits. Both elements must be inside the
                // window, so one extreme partner forces the other onto its own division.
                const bool shared = paired && normal(p) && p <= 0x1p1022 && !outside(i) && !outside(mate);
                // Elements on the scaled path are held to a tolerance, not to exact bits. Skipping
                // the flag logic is sound for this data: the zero divisor coincides with a planted
                // numerator just at count = 40, and that numerator is itself a zero pair, inside
                // the window.
                if (outside(i) && !std::isnan(nr) && !std::isnan(dr))
                {
                    expectQuotient(&nv[2 * i], &dv[2 * i], &q[2 * i], "scaled");
                    continue;
                }
                double want[2];
                if (shared)
                {
                    const double inv = 1.0 / p;
                    // The partner's sum cancels out of the shared product. With sums 25 and 4, p =
                    // 100 and inv = 0.01, so element 0 multiplies by 4 * 0.01 = 0.04 = 1 / 25.
                    want[0] = re * (s(mate) * inv), want[1] = im * (s(mate) * inv);
                }
                else if (s(i) == 0)
                {
                    wantFlag = true;
                    want[0] = want[1] = doubleOf(0x7FF8000000000000);
                }
                else
                    want[0] = re / s(i), want[1] = im / s(i);
                for (int k = 0; k < 2; ++k)
                    ASSERT_EQ(bitsOfAny(q[2 * i + k]), bitsOfAny(want[k]))
                        << "element " << i << " part " << k << " of " << count << " offset " << off;
            }
            ASSERT_EQ(flag, wantFlag ? 1 : 0);
        }
}

// Quotients whose true value is finite and normal, from parts anywhere in the float64 range: each part
// within a few ulp where the parts cannot cancel, the quotient's magnitude for random elements; a
// divisor that is zero only as denormals-are-zero reads it still gives NaN and the flag.
TEST_P(DivTyped, ComplexFloat64OverTheWholeRange)
{
    auto kernel = copyOf(vpk_vec_div_c64_copies);
    expectListedQuotients<double>(kernel,
                                  {{1e155, 0, 1e155, 0},
                                   {1e300, 0, 1e10, 0},
                                   {1e-170, 0, 1e-170, 0},
                                   {1e160, 1e160, 1e160, 1e160},
                                   {3, 4, 1e-200, 0},
                                   {1e300, 1e-300, 1, 0},
                                   {1e-300, 1e290, 0, 1e-10},
                                   {1e300, 1e-5, 1e300, 1e-300},
                                   {5e-324, 0, 5e-324, 0},
                                   {1e300, 1e300, 1e-5, 1e-5},
                                   {1, 1e-300, 1e200, 0},
                                   {2e-308, 3e-308, 1e-300, 0}},
                                  9e-16L, 2e-323L);
    std::mt19937 gen(13);
    const auto anyDouble = [&]
    {
        // The significand lies in [1, 2) and the exponent in -1000 to 999, so a part is never zero
        // or denormal. That is why the call on these 200 elements must return 0.
        const double m = std::ldexp(1.0 + gen() / 4294967296.0, static_cast<int>(gen() % 2000) - 1000);
        return gen() % 2 ? -m : m;
    };
    std::vector<double> rn(400), rd(400), rq(400);
    for (size_t i = 0; i < 400; ++i)
        rn[i] = anyDouble(), rd[i] = anyDouble();
    ASSERT_EQ(kernel(rd.data(), rn.data(), rq.data(), 200), 0);
    for (size_t i = 0; i < 200; ++i)
    {
        const std::complex<long double> want = std::complex<long double>(rn[2 * i], rn[2 * i + 1]) /
                                               std::complex<long double>(rd[2 * i], rd[2 * i + 1]);
        // Leaves a margin of over 20 powers of two to either end of the normal range, so the
        // larger part is normal and its relative tolerance is meaningful.
        if (std::abs(want) < 0x1p-1000L || std::abs(want) > 0x1p1000L)
            continue; // no finite normal quotient to expect
        expectQuotient(&rn[2 * i], &rd[2 * i], &rq[2 * i], "random");
    }
    // Denormal divisor parts read as zero under denormals-are-zero: the zero-divisor rule.
    MxcsrGuard m(0x9FC0u);
    const double dz[2] = {runtime(1e-310), -1e-315}, nz[2] = {1, 1};
    double qz[2];
    EXPECT_EQ(kernel(dz, nz, qz, 1), 1);
    EXPECT_TRUE(std::isnan(qz[0]) && std::isnan(qz[1]));
}

// ---- Scaled integers ---------------------------------------------------------------------------------
const uint32_t kRoundingModes[] = {0x1F80u, 0x3F80u, 0x5F80u, 0x7F80u}; // nearest, down, up, toward zero

// Numerator/divisor pairs that show rounding of halves, saturation and zero divisors.
template <typename N, typename D> std::vector<std::pair<N, D>> intRows()
{
    using LN = std::numeric_limits<N>;
    using LD = std::numeric_limits<D>;
    const auto row = [](auto n, auto d) { return std::pair<N, D>(static_cast<N>(n), static_cast<D>(d)); };
    // The first rows separate the modes: 5 / 2 = 2.5 gives 2, 2, 3, 2 for nearest, down, up and
    // toward zero, and -2.5 gives -2, -3, -2, -2. The minimum over -1 exceeds a signed maximum by
    // one. For unsigned types the negative entries wrap, so -5 / 2 becomes 251 / 2 for bytes.
    return {row(5, 2),
            row(-5, 2),
            row(7, -2),
            row(0, 0),
            row(9, 0),
            row(-9, 0),
            row(LN::max(), 1),
            row(LN::min(), -1),
            row(LN::min(), LD::max()),
            row(1, LD::max()),
            row(LN::max() / 3, 3),
            row(-1, 3)};
}

template <typename N, typename D, typename Q, typename Kernel, typename Model>
void checkScaled(Kernel kernel, Model model, uint32_t seed, bool unsignedTypes = false)
{
    std::mt19937 gen(seed);
    const auto rows = intRows<N, D>();
    for (uint32_t mode : kRoundingModes)
    {
        MxcsrGuard m(mode);
        // The factors -5 and -6 lie on either side of the int16 model's switch to float64. The
        // large ones drive quotients into saturation or far below 1, where round-up and round-down
        // still yield 1 or -1 for a nonzero numerator.
        for (int32_t sf : {0, 1, 3, -1, -5, -6, -9, 14, -40, 200, -200})
            for (uint32_t count = 1; count <= 40; count += (count < 20 ? 1 : 7))
                for (size_t off = 0; off < 16; off += sizeof(Q) == 1 ? 1 : 2)
                {
                    Placed<D> d(count, 0);
                    Placed<N> n(count, 4);
                    GuardedBuffer<unsigned char> qb(sizeof(Q) * count, off);
                    std::vector<D> dv(count);
                    std::vector<N> nv(count);
                    for (uint32_t i = 0; i < count; ++i)
                    {
                        const auto& r = rows[gen() % rows.size()];
                        // Half the elements are small ordinary values with divisors from 1 to 50;
                        // the rest come from the edge rows, which are the source of zero divisors.
                        const bool plain = gen() % 2 == 0;
                        // The remainder is converted to N before 100 is subtracted, because gen()
                        // is unsigned and the subtraction would wrap. Signed numerators cover -100
                        // to 99, unsigned ones 0 to 199.
                        nv[i] = plain ? static_cast<N>(gen() % 200) - (unsignedTypes ? 0 : 100) : r.first;
                        dv[i] = plain ? static_cast<D>(gen() % 50 + 1) : r.second;
                    }
                    d.fill(dv), n.fill(nv);
                    auto* q = reinterpret_cast<Q*>(qb.data());
                    const int flag = kernel(d.data(), n.data(), q, static_cast<int32_t>(count), sf);
                    bool wantFlag = false;
                    for (uint32_t i = 0; i < count; ++i)
                    {
                        Q got;
                        std::memcpy(&got, qb.data() + sizeof(Q) * i, sizeof(Q));
                        // The model receives the element's index, the destination address and the
                        // count because for some types the arithmetic depends on the position. It
                        // runs under the same MXCSR state as the kernel, so its own operations
                        // round alike.
                        const Q want = model(nv[i], dv[i], sf, mode, i, addressOf(q), count, wantFlag);
                        ASSERT_EQ(got, want)
                            << "element " << i << " of " << count << ": " << +nv[i] << " / " << +dv[i]
                            << " sf " << sf << " mxcsr " << std::hex << mode << std::dec << " offset " << off;
                    }
                    ASSERT_EQ(flag, wantFlag ? 1 : 0);
                }
    }
}

// n 2^-sf / d in float64, clamped and rounded.
template <typename Q> auto modelInF64()
{
    return [](double n, double d, int32_t sf, uint32_t mode, uint32_t, uintptr_t, uint32_t, bool& flag) -> Q
    {
        if (d == 0)
        {
            flag = true;
            return zeroInt<Q>(n);
        }
        // Scaling by a power of two is exact for these ranges, so the division is the one inexact
        // step before the final rounding. With n = 5, d = 2, sf = 1 the value is 2.5 / 2 = 1.25,
        // which gives 1, or 2 when rounding up.
        return saturated<Q>(mode, std::ldexp(n, -sf) / d);
    };
}

TEST_P(DivTyped, ScaledInt32AndInt32ByInt16)
{
    checkScaled<int32_t, int32_t, int32_t>(copyOf(vpk_vec_div_scaled_s32_copies), modelInF64<int32_t>(), 11);
    checkScaled<int32_t, int16_t, int16_t>(copyOf(vpk_vec_div_scaled_s32_by_s16_copies),
                                           modelInF64<int16_t>(), 12);
}

// Elements of whole blocks of 8 after the destination's alignment head take the refined estimate.
bool inBlock(uint32_t i, uintptr_t q, uint32_t count, size_t e)
{
    // e is the element size in bytes. For 2-byte elements with q % 16 = 10 and count = 20 the head
    // is 3, and (20 - 3) / 8 * 8 = 16, so elements 3 to 18 are in blocks and 19 is tail. If the
    // head takes the whole array, there is no block.
    const uint32_t head =
        q % e != 0 ? 0 : std::min<uint32_t>(count, static_cast<uint32_t>((16 - q % 16) % 16 / e));
    return i >= head && i < head + (count - head) / 8 * 8;
}

TEST_P(DivTyped, ScaledInt16AndBytes)
{
    if (!hasAll())
        GTEST_SKIP() << "classes 0, 1 and 4 only";
    checkScaled<int16_t, int16_t, int16_t>(
        copyOf(vpk_vec_div_scaled_s16_copies),
        [](double n, double d, int32_t sf, uint32_t mode, uint32_t i, uintptr_t q, uint32_t count, bool& flag)
        {
            if (d == 0)
            {
                flag = true;
                return zeroInt<int16_t>(n);
            }
            if (sf <= -6)
                return saturated<int16_t>(mode, std::ldexp(n, -sf) / d);
            // A negative sf enlarges the numerator and a positive one the divisor, so both stay
            // exact in float32. The cap of 100 keeps the divisor at or below 2^115, where 200
            // would overflow to infinity; the quotient is already below 2^-84, so a larger sf
            // could not change the rounded result.
            const float num = static_cast<float>(sf < 0 ? std::ldexp(n, -sf) : n);
            const float den = static_cast<float>(sf > 0 ? std::ldexp(d, std::min(sf, 100)) : d);
            // The position can decide the integer: if the refined value of 6 / 3 lands just under
            // 2, round-down gives 1, while exact division gives 2. Applying one formula throughout
            // would fail in the directed modes.
            const float v = inBlock(i, q, count, 2) ? refined(num, den) : num / den;
            return saturated<int16_t>(mode, v);
        },
        13);
    checkScaled<uint8_t, uint8_t, uint8_t>(
        copyOf(vpk_vec_div_scaled_u8_copies),
        [](double n, double d, int32_t sf, uint32_t mode, uint32_t i, uintptr_t q, uint32_t count, bool& flag)
        {
            if (d == 0)
            {
                flag = true;
                return static_cast<uint8_t>(n == 0 ? 0 : 255);
            }
            // At sf = -16 even 1 / 255 becomes 65536 / 255, about 257, so a nonzero numerator
            // already saturates at 255 and a stronger factor changes nothing.
            const int32_t s = std::clamp(sf, -16, 100);
            const float num = static_cast<float>(s < 0 ? std::ldexp(n, -s) : n);
            const float den = static_cast<float>(s > 0 ? std::ldexp(d, s) : d);
            float v = num / den;
            if (inBlock(i, q, count, 1))
            {
                const float r = rcp(den), e = 1.0f - den * r, y = num * r;
                // The product expands to 1 + e + e^2 + e^3, one term more than refined(), and
                // rounds in a different order, so the two cannot be exchanged.
                v = y * (1.0f + e) * (1.0f + e * e);
            }
            return saturated<uint8_t>(mode, v);
        },
        14, true);
}

TEST_P(DivTyped, ScaledComplexInt16)
{
    if (!hasAll())
        GTEST_SKIP() << "classes 0, 1 and 4 only";
    auto kernel = copyOf(vpk_vec_div_scaled_cs16_copies);
    const int16_t parts[] = {0, 1, -1, 3, 5, -7, 32767, -32768, 100};
    std::mt19937 gen(15);
    for (uint32_t mode : kRoundingModes)
    {
        MxcsrGuard m(mode);
        for (int32_t sf : {0, 2, -3, -20, 30})
            for (uint32_t count = 1; count <= 24; ++count)
            {
                std::vector<int16_t> dv(2 * count), nv(2 * count);
                for (auto& x : dv)
                    x = parts[gen() % std::size(parts)];
                for (auto& x : nv)
                    x = parts[gen() % std::size(parts)];
                GuardedBuffer<int16_t> d(2 * count), n(2 * count), q(2 * count);
                std::copy(dv.begin(), dv.end(), d.data());
                std::copy(nv.begin(), nv.end(), n.data());
                const int flag = kernel(d.data(), n.data(), q.data(), static_cast<int32_t>(count), sf);
                bool wantFlag = false;
                for (uint32_t i = 0; i < count; ++i)
                {
                    const double dr = dv[2 * i], di = dv[2 * i + 1], nr = nv[2 * i], ni = nv[2 * i + 1];
                    const double s = dr * dr + di * di;
                    int16_t want[2];
                    // A zero divisor is judged from both of its parts together, but the result is
                    // chosen per numerator part: (5, 0) over zero gives (32767, 0).
                    if (s == 0)
                        wantFlag = true, want[0] = zeroInt<int16_t>(nr), want[1] = zeroInt<int16_t>(ni);
                    else
                        want[0] = saturated<int16_t>(mode, std::ldexp(nr * dr + ni * di, -sf) / s),
                        want[1] = saturated<int16_t>(mode, std::ldexp(ni * dr - nr * di, -sf) / s);
                    ASSERT_EQ(q[2 * i], want[0]) << i << " sf " << sf;
                    ASSERT_EQ(q[2 * i + 1], want[1]) << i << " sf " << sf;
                }
                ASSERT_EQ(flag, wantFlag ? 1 : 0);
            }
    }
}

// Division by one value: the factor 2^-sf / value in float32 (complex: float64 over the squared magnitude).
TEST_P(DivTyped, ByOneValue)
{
    if (!hasAll())
        GTEST_SKIP() << "classes 0, 1 and 4 only";
    auto s16 = copyOf(vpk_vec_div_scalar_scaled_s16_copies);
    auto u8 = copyOf(vpk_vec_div_scalar_scaled_u8_copies);
    auto cs16 = copyOf(vpk_vec_div_scalar_scaled_cs16_copies);
    auto u16 = copyOf(vpk_vec_div_value_by_u16_copies);
    std::mt19937 gen(17);
    for (uint32_t mode : kRoundingModes)
    {
        MxcsrGuard m(mode);
        for (int32_t sf : {0, 1, -2, 7, -30, 99})
            for (uint32_t count : {1u, 7u, 8u, 9u, 33u})
            {
                // Twice the count, because the complex kernel uses the same buffers for pairs; the
                // int16 kernel works on the first count elements.
                GuardedBuffer<int16_t> a(2 * count), b(2 * count);
                GuardedBuffer<uint8_t> c(count), e(count);
                for (uint32_t i = 0; i < 2 * count; ++i)
                    a[i] = static_cast<int16_t>(i % 5 == 0   ? -32768
                                                : i % 5 == 1 ? 32767
                                                             : static_cast<int>(gen() % 2001) - 1000);
                for (uint32_t i = 0; i < count; ++i)
                    c[i] = static_cast<uint8_t>(gen());
                for (int16_t v : {int16_t{3}, int16_t{-2}, int16_t{-32768}, int16_t{7}})
                {
                    // The model multiplies by a rounded factor and does not divide. 1 / 3 has no
                    // exact float32 form, so 3 * factor carries two roundings, which can shift an
                    // integer result in the directed modes. The factor must therefore be formed in
                    // float32, in these steps.
                    const float factor = std::ldexp(1.0f, -std::clamp(sf, -64, 64)) / static_cast<float>(v);
                    s16(a.data(), v, b.data(), static_cast<int32_t>(count), sf);
                    for (uint32_t i = 0; i < count; ++i)
                        ASSERT_EQ(b[i], saturated<int16_t>(mode, static_cast<float>(a[i]) * factor))
                            << a[i] << " / " << v << " sf " << sf;
                    // The low byte turns the values into 3, 254, 0 and 7; the 0 from -32768 is
                    // skipped because this kernel call is checked without a zero-divisor case.
                    const auto uv = static_cast<uint8_t>(v & 0xFF);
                    if (uv != 0)
                    {
                        const float uf = std::ldexp(1.0f, -std::clamp(sf, -64, 64)) / static_cast<float>(uv);
                        u8(c.data(), uv, e.data(), static_cast<int32_t>(count), sf);
                        for (uint32_t i = 0; i < count; ++i)
                            ASSERT_EQ(e[i], saturated<uint8_t>(mode, static_cast<float>(c[i]) * uf))
                                << +c[i] << " / " << +uv << " sf " << sf;
                    }
                    // Complex: the value (v, v - 1), and -32768 - 32768i whose squared magnitude is 2^31.
                    for (const int16_t vi : {static_cast<int16_t>(v - 1), int16_t{-32768}})
                    {
                        // For v = -32768, v - 1 wraps to 32767, so that round still tests a pair
                        // of extremes, (-32768, 32767). The squared magnitude 2^31 of the other
                        // pair is one more than a signed 32-bit integer can hold.
                        const int16_t vr = vi == -32768 ? int16_t{-32768} : v;
                        // The real part goes into the low half and the imaginary part into the
                        // high half: (3, 2) packs as 0x00020003. Without the casts to uint16_t, a
                        // negative real part would be sign-extended over the imaginary one.
                        const uint32_t word = static_cast<uint16_t>(vr) |
                                              static_cast<uint32_t>(static_cast<uint16_t>(vi)) << 16;
                        cs16(a.data(), word, b.data(), static_cast<int32_t>(count), sf);
                        const double f =
                            std::ldexp(1.0, -std::clamp(sf, -64, 900)) / (double(vr) * vr + double(vi) * vi);
                        for (uint32_t i = 0; i < count; ++i)
                        {
                            const double nr = a[2 * i], ni = a[2 * i + 1];
                            ASSERT_EQ(b[2 * i], saturated<int16_t>(mode, (nr * vr + ni * vi) * f)) << i;
                            ASSERT_EQ(b[2 * i + 1], saturated<int16_t>(mode, (ni * vr - nr * vi) * f)) << i;
                        }
                    }
                }
                // One unsigned 16-bit value over each element; a zero element gives 65535 and the flag.
                GuardedBuffer<uint16_t> dv(count), qv(count);
                // Every group of four holds a sure zero and a divisor of 1, next to two random
                // ones, so ordinary quotients and the zero rule meet within short runs.
                for (uint32_t i = 0; i < count; ++i)
                    dv[i] = static_cast<uint16_t>(i % 4 == 3 ? 0 : i % 4 == 2 ? 1 : gen() % 65536);
                for (uint16_t value : {uint16_t{0}, uint16_t{1}, uint16_t{65535}, uint16_t{1001}})
                {
                    const int flag = u16(dv.data(), value, qv.data(), static_cast<int32_t>(count));
                    bool wantFlag = false;
                    for (uint32_t i = 0; i < count; ++i)
                    {
                        // Here 0 / 0 also gives 65535, unlike zeroInt(), which would return 0. The
                        // other elements expect the refined estimate at every position, with no
                        // exact head or tail.
                        const uint16_t want = dv[i] == 0 ? (wantFlag = true, uint16_t{65535})
                                                         : saturated<uint16_t>(mode, refined(value, dv[i]));
                        ASSERT_EQ(qv[i], want) << value << " / " << dv[i];
                    }
                    ASSERT_EQ(flag, wantFlag ? 1 : 0);
                }
            }
    }
}

VP_INSTANTIATE_CLASSES_0_TO_4(DivTyped);
} // namespace
} // namespace KQ_UNITY_ID
