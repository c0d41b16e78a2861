// Complex float32 IIR kernels, every class copy, against a scalar model that forms each complex product
// and sum as the kernels do (bit for bit): one-sample steps of order-N and cascade states on their plain
// taps and on their tables, numerator and recursive blocks (class 5 with its own table and grouping),
// the plain recursion within rounding, and the int16 conversion of every part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "iir/iir_copies.h"
#include "iir/iir_state.h"
#include "support/processor_class.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
// Each test builds random coefficients, lays them out in the tables a kernel expects, runs one
// class copy and compares the result with a scalar model fed from the same numbers. The state
// structs own the aligned buffers that their VpIirState points into, so a struct must outlive its
// kernel calls. Models and kernels each keep their own delay line or output history and advance in
// step, one call per sample or block. Float results must agree in their bits, so the order of
// additions in a model is part of the expected value. The int16 results are derived from the
// model's float values through toS16.
struct Cf
{
    float re, im;
};
// Compares bits, not values: +0 and -0 differ, and a NaN equals a NaN with the same bits. Cf is
// two floats without padding, so memcmp sees nothing but the parts.
bool operator==(Cf a, Cf b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// Lets a failed gtest assertion print the two parts instead of raw bytes.
std::ostream& operator<<(std::ostream& o, Cf v)
{
    return o << "(" << v.re << ", " << v.im << ")";
}
Cf add(Cf a, Cf b)
{
    return {a.re + b.re, a.im + b.im};
}
// The kernels' product u c.
Cf mul(Cf u, Cf c)
{
    // For u = 1 + 2i and c = 3 + 4i the parts are 3 - 8 = -5 and 4 + 6 = 10. Tables elsewhere in
    // these tests store -c.im ready negated, which is why the real part is written as a sum.
    return {u.re * c.re + u.im * (-c.im), u.re * c.im + u.im * c.re};
}
Cf neg(Cf c)
{
    return {-c.re, -c.im};
}

// Round to nearest even, saturate; NaN and values beyond int32 give -32768 unless they are large and
// positive.
int16_t toS16(float v, int s)
{
    // A positive s divides by 2^s and a negative one multiplies, so s = 1 halves the value and s =
    // -1 doubles it.
    const float t = v * std::ldexp(1.0f, -s);
    // NaN has to go first: both range comparisons are false for it, and it would then reach the
    // integer cast, which is undefined for NaN.
    if (std::isnan(t))
        return -32768;
    if (t >= 32767.0f)
        return 32767;
    if (t <= -32768.0f)
        return -32768;
    // With the range limited above, the rounded value fits in int16. Under the default rounding
    // mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int16_t>(std::nearbyint(t));
}

// The sequence depends only on the seed, and the real part is drawn before the imaginary one. Two
// states built with the same order and seed therefore start out identical, which the step tests
// use to run two kernels side by side.
std::vector<Cf> randomCf(int n, uint32_t seed, float scale)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Cf> v(n);
    for (Cf& c : v)
        c = {u(rng) * scale, u(rng) * scale};
    return v;
}

// Storage aligned to 32 bytes.
template <typename T> struct Aligned
{
    // The 64 spare bytes cover the shift of at most 31 bytes up to the boundary and leave at least
    // 33 bytes behind the last element. Do not copy an Aligned: the copy's p would still point
    // into the source's buffer.
    std::vector<unsigned char> raw;
    T* p;
    explicit Aligned(size_t n, T fill = T()) : raw(n * sizeof(T) + 64)
    {
        p = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(raw.data()) + 31) & ~uintptr_t(31));
        std::fill(p, p + n, fill);
    }
    T& operator[](size_t i) { return p[i]; }
};

// Parameterised by the class number, so each test body runs once per class listed at the end of
// the file.
class IirComplex32 : public vptest::ClassCopies
{
  protected:
    // Class 5 uses eight float lanes in its numerator table and a separate layout and grouping for
    // its recursive table, so the block tests branch on this.
    bool wide() const { return GetParam() == 5; }
};

// ---- Steps ------------------------------------------------------------------------------------------------
// An order-N complex state: plain taps b0..bN, a1..aN, the delay line with its trailing zero, the step
// table of the longer filters.
struct OrderNState
{
    int n;
    std::vector<Cf> b, a; // a[0] unused
    // In floats: 2n + 1 complex taps, n + 1 complex delay entries with four spare floats, and a
    // table of 4 floats plus 16 for each pair of orders. Order 5 needs three pairs, so 52 floats.
    Aligned<float> taps, delay, table;
    VpIirState s{};
    OrderNState(int order, uint32_t seed)
        : n(order), b(randomCf(order + 1, seed, 1.0f)), a(randomCf(order + 1, seed + 1, 0.3f)),
          taps(2 * (2 * order + 1)), delay(2 * (order + 1) + 4), table(4 + 16 * ((order + 1) / 2))
    {
        for (int j = 0; j <= n; ++j)
        {
            taps[2 * j] = b[j].re;
            taps[2 * j + 1] = b[j].im;
        }
        // a1 follows bN directly. For order 2 the b taps fill floats 0 to 5 and a1 starts at float
        // 6.
        for (int j = 1; j <= n; ++j)
        {
            taps[2 * (n + j)] = a[j].re;
            taps[2 * (n + j) + 1] = a[j].im;
        }
        // A non-zero starting delay line makes the first output depend on d0 already. The entry
        // after the n values keeps the zero it was filled with.
        const std::vector<Cf> d0 = randomCf(n, seed + 2, 0.5f);
        for (int k = 0; k < n; ++k)
        {
            delay[2 * k] = d0[k].re;
            delay[2 * k + 1] = d0[k].im;
        }
        // Laid out for x times b0: (re, re) times (x.re, x.im) plus (-im, im) times (x.im, x.re)
        // gives both parts of the product.
        const float head[4] = {b[0].re, b[0].re, -b[0].im, b[0].im};
        std::copy(head, head + 4, table.p);
        for (int k = 1; k <= n; k += 2)
        {
            // Block k / 2 holds orders k and k + 1 in four rows of four floats, with order k + h
            // in floats 2h and 2h + 1 of a row.
            float* r = table.p + 4 + 16 * (k / 2);
            for (int h = 0; h < 2 && k + h <= n; ++h)
            {
                const Cf bk = b[k + h], ak = a[k + h];
                // The b rows pair with x and with x with its parts swapped. The a rows hold -a
                // ready for a broadcast y: the first is scaled by y.re, the second by y.im, which
                // together give y times -a.
                const float v[4][2] = {{bk.re, bk.re}, {-bk.im, bk.im}, {-ak.re, -ak.im}, {ak.im, -ak.re}};
                for (int row = 0; row < 4; ++row)
                {
                    r[4 * row + 2 * h] = v[row][0];
                    r[4 * row + 2 * h + 1] = v[row][1];
                }
            }
            // NaN instead of zero, so that an output or delay value that depended on these lanes
            // would fail the bit comparison.
            if (k == n) // the unused lanes of the last block of an odd order
                for (int row = 0; row < 4; ++row)
                    r[4 * row + 2] = r[4 * row + 3] = std::numeric_limits<float>::quiet_NaN();
        }
        s.taps = taps.p;
        s.delay_line = delay.p;
        s.order = n;
        s.section_coeffs = table.p;
    }
    // Returns n + 1 values, the trailing zero included, because stepModel reads d[k + 1] up to k =
    // n - 1.
    std::vector<Cf> delayValues() const
    {
        std::vector<Cf> v(n + 1);
        for (int k = 0; k <= n; ++k)
            v[k] = {delay.p[2 * k], delay.p[2 * k + 1]};
        return v;
    }
};

// The step as specified: y = b0 x + d0; d_k = (b_(k+1) x + (-a_(k+1)) y) + d_(k+1).
Cf stepModel(std::vector<Cf>& d, const OrderNState& st, Cf x)
{
    const int n = st.n;
    Cf y = mul(x, st.b[0]);
    // Returning here matters for the bits: adding the zero in d[0] would turn a -0 part of the
    // product into +0.
    if (n == 0)
        return y;
    y = add(y, d[0]);
    // Ascending k reads d[k + 1] before it is replaced, so each entry takes its neighbour's value
    // from the previous sample.
    for (int k = 0; k < n; ++k)
        d[k] = add(add(mul(x, st.b[k + 1]), mul(y, neg(st.a[k + 1]))), d[k + 1]);
    return y;
}

TEST_P(IirComplex32, OrderNStepsOnPlainTapsAndOnTheStepTable)
{
    if (wide())
        GTEST_SKIP() << "class 5 has no complex steps";
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8})
    {
        SCOPED_TRACE(::testing::Message() << "order " << n);
        // Same seed, same filter and same start. Each kernel advances its own delay line, so the
        // float and int16 variants need separate states.
        OrderNState c32(n, 40u + n), cs16(n, 40u + n);
        std::vector<Cf> d = c32.delayValues();
        const std::vector<Cf> x = randomCf(9, 3u, 1000.0f);
        for (size_t t = 0; t < x.size(); ++t)
        {
            // Whole numbers of at most 1000 in magnitude convert to int16 exactly, so both kernels
            // see the same input and share one expected value.
            const Cf xi{std::round(x[t].re), std::round(x[t].im)};
            const Cf expect = stepModel(d, c32, xi);
            float out[2];
            copyOf(vpk_iir_step_c32_copies)(&xi.re, out, &c32.s);
            ASSERT_EQ((Cf{out[0], out[1]}), expect) << "sample " << t;
            const int16_t in16[2] = {static_cast<int16_t>(xi.re), static_cast<int16_t>(xi.im)};
            int16_t out16[2];
            float hist[2];
            // The two int16 variants alternate on one state, so each has to leave a delay line
            // that the other can continue from. The second also hands out the unconverted float
            // output.
            if (t % 2 == 0)
                copyOf(vpk_iir_step_cs16_copies)(in16, out16, &cs16.s, 1);
            else
            {
                copyOf(vpk_iir_step_hist_cs16_copies)(in16, out16, hist, &cs16.s, 1);
                ASSERT_EQ((Cf{hist[0], hist[1]}), expect);
            }
            // Both int16 kernels were called with 1 as their last argument, so half of the float
            // output is expected.
            ASSERT_EQ(out16[0], toS16(expect.re, 1));
            ASSERT_EQ(out16[1], toS16(expect.im, 1));
        }
        const std::vector<Cf> after = c32.delayValues();
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(after[k], d[k]) << "d" << k;
        if (n > 0)
        {
            // The comparison is bitwise, so a -0 left here fails as well.
            EXPECT_EQ(after[n], (Cf{0, 0})) << "the trailing zero";
        }
    }
}

// A cascade of S sections: five complex taps per section, or the 20-value records from five sections on.
struct CascadeState
{
    int sections;
    std::vector<Cf> taps; // b0, b1, b2, a1, a2 per section
    // Per section: five complex taps (10 floats), two complex delay entries (4 floats) and a
    // 20-float record. The delay starts at zero here, unlike in OrderNState.
    Aligned<float> plain, delay, records;
    VpIirState s{};
    CascadeState(int count, uint32_t seed)
        : sections(count), taps(randomCf(5 * count, seed, 0.6f)), plain(10 * count), delay(4 * count),
          records(20 * count)
    {
        for (int i = 0; i < 5 * count; ++i)
        {
            plain[2 * i] = taps[i].re;
            plain[2 * i + 1] = taps[i].im;
        }
        for (int q = 0; q < count; ++q)
        {
            const Cf* t = &taps[5 * q];
            // Each coefficient c appears as (re, im), to be scaled by the input's real part, and
            // as (-im, re), to be scaled by its imaginary part. The last eight floats do the same
            // for -a1 and -a2, to be scaled by the section's output.
            const float r[20] = {t[0].re,  t[0].im,  -t[0].im, t[0].re,  t[1].re, t[1].im,  t[2].re,
                                 t[2].im,  -t[1].im, t[1].re,  -t[2].im, t[2].re, -t[3].re, -t[3].im,
                                 -t[4].re, -t[4].im, t[3].im,  -t[3].re, t[4].im, -t[4].re};
            std::copy(r, r + 20, records.p + 20 * q);
        }
        s.taps = plain.p;
        s.delay_line = delay.p;
        s.order = 2 * count;
        s.section_count = count;
        s.section_coeffs = records.p;
    }
};

TEST_P(IirComplex32, CascadeStepsOnPlainTapsAndOnSectionRecords)
{
    if (wide())
        GTEST_SKIP() << "class 5 has no complex steps";
    for (int sections : {1, 2, 4, 5, 6})
    {
        SCOPED_TRACE(::testing::Message() << sections << " sections");
        CascadeState c32(sections, 60u + sections), cs16(sections, 60u + sections);
        std::vector<Cf> d(2 * sections, Cf{0, 0});
        for (int t = 0; t < 12; ++t)
        {
            // Real parts cycle through -500, -200, 100, 400 and 700, and imaginary parts are
            // multiples of 40 up to 480, so the int16 copy of the input is exact.
            const Cf x{static_cast<float>(t % 5) * 300.0f - 500.0f, static_cast<float>(t * 97 % 13) * 40.0f};
            Cf u = x;
            for (int q = 0; q < sections; ++q)
            {
                const Cf* tp = &c32.taps[5 * q];
                const Cf v = add(mul(u, tp[0]), d[2 * q]);
                // Here the delay value is added before the feedback product, whereas stepModel
                // adds it last. The two orders round differently, so stepModel cannot stand in for
                // a section.
                const Cf d0 = add(add(mul(u, tp[1]), d[2 * q + 1]), mul(v, neg(tp[3])));
                // Adding the zero is not a no-op for the bits, since -0 + 0 is +0.
                const Cf d1 = add(add(mul(u, tp[2]), Cf{0, 0}), mul(v, neg(tp[4])));
                d[2 * q] = d0;
                d[2 * q + 1] = d1;
                // A section's output is the next section's input, and the last one is the expected
                // output of the cascade.
                u = v;
            }
            float out[2];
            copyOf(vpk_iir_biquad_step_c32_copies)(&x.re, out, &c32.s);
            ASSERT_EQ((Cf{out[0], out[1]}), u) << "sample " << t;
            const int16_t in16[2] = {static_cast<int16_t>(x.re), static_cast<int16_t>(x.im)};
            int16_t out16[2];
            copyOf(vpk_iir_biquad_step_cs16_copies)(in16, out16, &cs16.s, -1);
            ASSERT_EQ(out16[0], toS16(u.re, -1));
            ASSERT_EQ(out16[1], toS16(u.im, -1));
        }
    }
}

// ---- Block kernels ----------------------------------------------------------------------------------------
TEST_P(IirComplex32, NumeratorBlocksForBothSampleTypes)
{
    // Float lanes per vector: two complex values for classes 0 to 4, four for class 5.
    const int lanes = wide() ? 8 : 4;
    for (int n : {0, 1, 2, 3, 4, 6})
        for (int count : {0, 1, 2, 3, 5, 8, 13})
        {
            SCOPED_TRACE(::testing::Message() << "order " << n << ", count " << count);
            const std::vector<Cf> b = randomCf(n + 1, 70u + n, 1.0f);
            Aligned<float> splats(2 * lanes * (n + 1));
            for (int j = 0; j <= n; ++j)
                for (int l = 0; l < lanes; ++l)
                {
                    // Each tap takes two vectors: its real part in all lanes, then its imaginary
                    // part with alternating sign, -im in the even lanes. Tap j therefore starts at
                    // float 2 * lanes * j.
                    splats[2 * lanes * j + l] = b[j].re;
                    splats[2 * lanes * j + lanes + l] = l % 2 == 0 ? -b[j].im : b[j].im;
                }
            // Output k reads x[k] to x[k + n], so count outputs need count + n inputs. Magnitudes
            // stay within 30000 after rounding and fit in int16.
            std::vector<Cf> x = randomCf(count + n, 80u + count, 30000.0f);
            std::vector<float> xf;
            std::vector<int16_t> x16;
            for (Cf& v : x)
            {
                v = {std::round(v.re), std::round(v.im)};
                xf.insert(xf.end(), {v.re, v.im});
                x16.insert(x16.end(), {static_cast<int16_t>(v.re), static_cast<int16_t>(v.im)});
            }
            Aligned<float> w(2 * count + 8, -2.0f), w16(2 * count + 8, -2.0f);
            copyOf(vpk_iir_numerator_block_c32_copies)(xf.data(), w.p, count, splats.p, n);
            copyOf(vpk_iir_numerator_block_cs16_copies)(x16.data(), w16.p, count, splats.p, n);
            for (int k = 0; k < count; ++k)
            {
                // The sum starts with the oldest sample. For order 2, output 0 is (x[0] b2 + x[1]
                // b1) + x[2] b0.
                Cf e = mul(x[k], b[n]);
                for (int j = n - 1; j >= 0; --j)
                    e = add(e, mul(x[k + n - j], b[j]));
                ASSERT_EQ((Cf{w[2 * k], w[2 * k + 1]}), e) << "c32 output " << k;
                ASSERT_EQ((Cf{w16[2 * k], w16[2 * k + 1]}), e) << "cs16 output " << k;
            }
            // The first float behind the outputs must keep its fill value. For count 0 this is
            // w[0], so an empty call may not write there.
            EXPECT_EQ(w[2 * count], -2.0f);
        }
}

// Look-ahead weights c(m, j) of y[k-j] in y[k+m] from alpha_j = -a_j.
std::vector<std::vector<Cf>> lookAhead(const std::vector<Cf>& alpha, int n)
{
    // Coefficients beyond the order count as zero, which lets the loops below ask for j + m
    // without a range check.
    auto al = [&](int j) { return j <= n ? alpha[j] : Cf{0, 0}; };
    std::vector<std::vector<Cf>> c(4, std::vector<Cf>(n + 1));
    for (int j = 1; j <= n; ++j)
    {
        c[0][j] = al(j);
        for (int m = 1; m < 4; ++m)
        {
            // y[k-j] enters y[k+m] directly through alpha_(j+m) and indirectly through the new
            // outputs y[k+m-i], whose own weights are the rows c[m-i] already filled. With real
            // alpha1 = 0.5 and alpha2 = 0.25, c[1][1] = 0.25 + 0.5 * 0.5 = 0.5 and c[1][2] = 0 +
            // 0.25 * 0.5 = 0.125.
            Cf v = al(j + m);
            for (int i = 1; i <= m; ++i)
                v = add(v, mul(c[m - i][j], al(i)));
            c[m][j] = v;
        }
    }
    return c;
}

// Lanes of a broadcast pair of the coefficients in `cs`: (re, im, ...) and (-im, re, ...).
void putBroadcast(float* p, const std::vector<Cf>& cs)
{
    // The first w floats are scaled by the real part of a broadcast value and the next w by its
    // imaginary part. The pair 1 + 2i, 3 + 4i is stored as 1, 2, 3, 4 and then -2, 1, -4, 3.
    const size_t w = 2 * cs.size();
    for (size_t q = 0; q < cs.size(); ++q)
    {
        p[2 * q] = cs[q].re;
        p[2 * q + 1] = cs[q].im;
        p[w + 2 * q] = -cs[q].im;
        p[w + 2 * q + 1] = cs[q].re;
    }
}

struct RecursionCase
{
    int n;
    std::vector<Cf> alpha;
    // Both the kernel table and the model read these weights, so rounding in lookAhead cannot
    // upset the exact comparison. A wrong weight would show against the plain recursion, which
    // uses alpha alone.
    std::vector<std::vector<Cf>> c;
    Aligned<float> table;
    RecursionCase(int order, bool wide, uint32_t seed)
        : n(order), alpha(order + 1), table(wide ? 16 * order + 48 : 16 * order + 16)
    {
        // Poles inside radius 0.6: alpha = -coefficients of prod (1 - p z^-1).
        std::vector<std::complex<double>> a{1.0};
        // Each part is below 0.42 in magnitude, so a pole's radius is below 0.42 * sqrt(2), about
        // 0.594. Each pass multiplies the polynomial by (1 - p z^-1): real poles 0.5 and 0.25
        // would give 1, -0.75, 0.125 and so alpha 0.75, -0.125.
        for (const Cf& p : randomCf(order, seed, 0.42f))
        {
            std::vector<std::complex<double>> next(a.size() + 1);
            for (size_t i = 0; i < a.size(); ++i)
            {
                next[i] += a[i];
                next[i + 1] -= std::complex<double>(p.re, p.im) * a[i];
            }
            a = next;
        }
        for (int j = 1; j <= n; ++j)
            alpha[j] = {static_cast<float>(-a[j].real()), static_cast<float>(-a[j].imag())};
        c = lookAhead(alpha, n);
        const Cf one{1, 0}, zero{0, 0};
        // h_m is the weight of w[k] in y[k+m]. It equals c[m-1][1], because w[k] enters y[k] with
        // weight one and y[k] is the most recent past output for the group starting at k + 1.
        const Cf h1 = c[0][1], h2 = c[1][1], h3 = c[2][1];
        if (wide)
        {
            for (int j = 1; j <= n; ++j)
                putBroadcast(table.p + 16 * (j - 1), {c[0][j], c[1][j], c[2][j], c[3][j]});
            // These rows leave out the weight one of w[k+m] in its own lane, as class 5 adds that
            // value without a product.
            putBroadcast(table.p + 16 * n, {zero, h1, h2, h3});
            putBroadcast(table.p + 16 * n + 16, {zero, zero, h1, h2});
            putBroadcast(table.p + 16 * n + 32, {zero, zero, zero, h1});
        }
        else
        {
            for (int j = 1; j <= n; ++j)
            {
                // Sixteen floats per j as in the wide layout, but split by output pairs: lanes 0
                // and 1 in the first eight floats, lanes 2 and 3 in the next eight.
                putBroadcast(table.p + 16 * (j - 1), {c[0][j], c[1][j]});
                putBroadcast(table.p + 16 * (j - 1) + 8, {c[2][j], c[3][j]});
            }
            putBroadcast(table.p + 16 * n, {one, h1});
            putBroadcast(table.p + 16 * n + 8, {h2, h3});
        }
    }

    // The kernels' groupings: classes 0-4 in two pairs, class 5 in one group of four.
    void model(const std::vector<Cf>& w, std::vector<Cf>& y, bool wide) const
    {
        // On entry y must hold the n previous outputs, oldest first, followed by room for count
        // more, and n must be at least 1. Output k lands in y[n + k].
        const int count = static_cast<int>(w.size());
        const Cf one{1, 0}, zero{0, 0};
        const Cf h[4] = {one, c[0][1], c[1][1], c[2][1]};
        int k = 0;
        for (; k + 4 <= count; k += 4)
        {
            const int i = n + k;
            Cf out[4];
            for (int m = 0; m < 4; ++m)
            {
                // The lanes of a group read only outputs older than the group, from the oldest to
                // the newest. The look-ahead weights stand in for the outputs inside it.
                Cf acc = mul(y[i - n], c[m][n]);
                for (int j = n - 1; j >= 1; --j)
                    acc = add(acc, mul(y[i - j], c[m][j]));
                if (wide)
                {
                    // w[k], w[k+1], w[k+2] weigh with (0, h1, h2, h3), (0, 0, h1, h2), (0, 0, 0, h1); then
                    // w[k+m] itself.
                    acc = add(add(add(acc, mul(w[k], m >= 1 ? h[m] : zero)),
                                  mul(w[k + 1], m >= 2 ? h[m - 1] : zero)),
                              mul(w[k + 2], m == 3 ? h[1] : zero));
                    out[m] = add(acc, w[k + m]);
                }
                else if (m < 2)
                {
                    acc = add(acc, mul(w[k], h[m]));
                    // Lane 0 has no later input to add, but the zero is added all the same to
                    // match the bits. Lane 2 below does likewise.
                    out[m] = add(acc, m == 1 ? w[k + 1] : zero);
                }
                else
                {
                    acc =
                        add(add(add(acc, mul(w[k], h[m])), mul(w[k + 1], h[m - 1])), mul(w[k + 2], h[m - 2]));
                    out[m] = add(acc, m == 3 ? w[k + 3] : zero);
                }
            }
            for (int m = 0; m < 4; ++m)
                y[i + m] = out[m];
        }
        // The up to three outputs left over use row 0 of the weights, which is alpha itself, and
        // may read outputs written just before them.
        for (; k < count; ++k)
        {
            const int i = n + k;
            Cf acc = mul(y[i - n], c[0][n]);
            for (int j = n - 1; j >= 1; --j)
                acc = add(acc, mul(y[i - j], c[0][j]));
            y[i] = add(acc, w[k]);
        }
    }
};

TEST_P(IirComplex32, RecursiveBlocksMatchTheirGroupingAndThePlainRecursion)
{
    // The counts cover an empty block, tails without a full group, exact multiples of four and
    // groups followed by a tail.
    for (int n : {1, 2, 3, 5})
        for (int count : {0, 1, 3, 4, 5, 8, 11, 16})
        {
            SCOPED_TRACE(::testing::Message() << "order " << n << ", count " << count);
            const RecursionCase rc(n, wide(), 90u + n);
            const std::vector<Cf> w = randomCf(count, 100u + count, 1000.0f);
            const std::vector<Cf> before = randomCf(n, 110u, 1000.0f);
            Aligned<float> wbuf(2 * count + 8);
            for (int k = 0; k < count; ++k)
            {
                wbuf[2 * k] = w[k].re;
                wbuf[2 * k + 1] = w[k].im;
            }
            std::vector<Cf> model(before);
            // The starting history stays in front, so model[i] lines up with entry i of the
            // kernels' output buffers.
            model.resize(n + count);
            rc.model(w, model, wide());

            // Builds an output buffer with the shared history in front and -4 everywhere else,
            // including one complex entry behind the last output as a guard.
            auto fresh = [&]
            {
                std::vector<float> h(2 * (n + count) + 2, -4.0f);
                for (int j = 0; j < n; ++j)
                {
                    h[2 * j] = before[j].re;
                    h[2 * j + 1] = before[j].im;
                }
                return h;
            };
            std::vector<float> y = fresh();
            copyOf(vpk_iir_recursive_block_c32_copies)(wbuf.p, y.data(), count, rc.table.p, n);
            for (int i = n; i < n + count; ++i)
                ASSERT_EQ((Cf{y[2 * i], y[2 * i + 1]}), model[i]) << "c32 output " << i - n;
            EXPECT_EQ(y[2 * (n + count)], -4.0f);

            std::vector<float> h = fresh();
            std::vector<int16_t> dst(2 * (n + count) + 2, 99);
            copyOf(vpk_iir_recursive_block_cs16_copies)(wbuf.p, h.data(), count, rc.table.p, n, dst.data(),
                                                        2);
            for (int i = 0; i < n + count; ++i)
            {
                // The int16 buffer has the same n-entry offset, but its history part must stay
                // untouched at 99. The shift of 2 divides the outputs by four.
                const int16_t re = i < n ? 99 : toS16(model[i].re, 2),
                              im = i < n ? 99 : toS16(model[i].im, 2);
                ASSERT_EQ(dst[2 * i], re) << "cs16 entry " << i;
                ASSERT_EQ(dst[2 * i + 1], im) << "cs16 entry " << i;
            }
            // Of the float buffer only the last n entries are checked here, the ones a following
            // block would need. When count is below n they include part of the starting history.
            for (int i = count; i < count + n; ++i)
                ASSERT_EQ((Cf{h[2 * i], h[2 * i + 1]}), model[i]) << "history " << i;

            // The plain recursion in double, within float32 rounding.
            std::vector<std::complex<double>> plain;
            for (const Cf& v : before)
                plain.emplace_back(v.re, v.im);
            for (int k = 0; k < count; ++k)
            {
                std::complex<double> v(w[k].re, w[k].im);
                for (int j = 1; j <= n; ++j)
                    v += std::complex<double>(rc.alpha[j].re, rc.alpha[j].im) * plain[n + k - j];
                plain.push_back(v);
                // The model is compared, and the kernels were matched to it bit for bit above. The
                // 1 in the bound keeps it meaningful when v is near zero.
                EXPECT_LT(std::abs(std::complex<double>(model[n + k].re, model[n + k].im) - v),
                          2e-3 * (1 + std::abs(v)));
            }
        }
}

TEST_P(IirComplex32, Int16OutputsAreConvertedPartByPart)
{
    // No feedback: the outputs are the numerator values (classes 0-4 weigh w[k] by the (1, h1) pair).
    Aligned<float> table(64, 0.0f);
    if (!wide())
    {
        // At order 1 the (1, h1) pair starts at float 16. Float 16 is the real part of the one in
        // its first row, and float 21 is the same number in the (-im, re) row. Class 5 adds w[k+m]
        // directly, so its table can stay zero.
        table[16] = 1.0f;
        table[21] = 1.0f;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Aligned<float> w(16);
    // The NaN sits in the fourth sample, which the grouped sum adds without a product, so the
    // imaginary part beside it keeps its own value, -1e12.
    const float values[8] = {40000.0f, -40000.0f, 2.5f, -0.5f, 1e12f, 3.5f, nan, -1e12f};
    std::copy(values, values + 8, w.p);
    // Four samples go through the grouped path and one through the single-output path. Entry 0 of
    // dst belongs to the history, so the checks start at dst[2].
    for (int count : {4, 1})
    {
        std::vector<float> y(2 * (count + 1), 0.0f);
        std::vector<int16_t> dst(2 * (count + 1), 0);
        copyOf(vpk_iir_recursive_block_cs16_copies)(w.p, y.data(), count, table.p, 1, dst.data(), 0);
        const int16_t expect[8] = {32767, -32768, 2, 0, 32767, 4, -32768, -32768};
        for (int i = 0; i < 2 * count; ++i)
            EXPECT_EQ(dst[2 + i], expect[i]) << "part " << i << " count " << count;
    }
}

// The class number selects the copy under test, and its entry in kClassNames becomes the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(Classes, IirComplex32, ::testing::Values(0, 2, 4, 5),
                         [](const ::testing::TestParamInfo<int>& i) { return vptest::kClassNames[i.param]; });
} // namespace
} // namespace KQ_UNITY_ID
