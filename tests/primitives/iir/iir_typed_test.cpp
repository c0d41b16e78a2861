// Float64 IIR block kernels for other sample types, every class copy. Real int32, int16 and float32
// samples must give exactly the float64 kernels' sums and outputs on the same samples, converted; the
// complex kernels are checked bit for bit against a scalar model of their sums, against the plain
// recursion, and on the conversions' special values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "iir/iir_copies.h"
#include "primitives/iir/iir_model.h"
#include "support/processor_class.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Parameter: the class group whose copy runs (0: _sse2, 2: _ssse3, 4: _sse41, 5: _avx).
class IirTypedKernels : public vptest::ClassCopies
{
};

// Storage whose data starts `offset` bytes past a 32-byte boundary.
template <typename T> class Buffer
{
  public:
    // The 64 spare bytes cover the rounding of the base address (at most 31 bytes) and offset is
    // counted separately, so count elements fit wherever the allocation lands. Callers ask for an
    // extra element or more and give a fill such as -7.0 when they want to see writes past the
    // end.
    Buffer(size_t count, size_t offset, T fill = T(0)) : raw_(count * sizeof(T) + offset + 64)
    {
        // Rounds up to a multiple of 32: an allocation at 0x1009 gives 0x1009 + 0x1f = 0x1028,
        // masked to 0x1020. The offset is added afterwards, so offset 8 gives data aligned to 8
        // bytes but not to 16.
        auto base = (reinterpret_cast<uintptr_t>(raw_.data()) + 31) & ~uintptr_t(31);
        p_ = reinterpret_cast<T*>(base + offset);
        for (size_t i = 0; i < count; ++i)
            p_[i] = fill;
    }
    T* data() { return p_; }
    T& operator[](size_t i) { return p_[i]; }

  private:
    std::vector<unsigned char> raw_;
    // Points into raw_, so it stays good only while this object's own storage lives; a copied
    // Buffer would still point into the storage of the one it was copied from.
    T* p_;
};

template <typename T> bool sameBits(T a, T b)
{
    // Stricter than == for zeros, as +0.0 and -0.0 differ, and usable where == is not, as two NaNs
    // with the same bits count as equal.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The saturating conversion of a float64 output to int16 or int32 (round to nearest even, the mode the
// tests run in).
template <typename S> S convertInt(double v, int s)
{
    // Both pairs of limits are exactly representable in a double, so clamping to them adds no
    // rounding of its own.
    const double hi = sizeof(S) == 2 ? 32767.0 : 2147483647.0, lo = sizeof(S) == 2 ? -32768.0 : -2147483648.0;
    // A positive s divides and a negative one multiplies: 7.0 with s = 1 becomes 3.5 and rounds to
    // 4, while 3.0 with s = -2 becomes 12.
    double t = v * std::ldexp(1.0, -s);
    // NaN has to be picked out first, because its comparisons are false and min and max would hand
    // it on to the integer cast, which is undefined for it. It maps to the upper limit. Clamping
    // comes before rounding, and since the limits are whole numbers, rounding cannot leave the
    // range again.
    t = std::isnan(t) ? hi : std::min(std::max(t, lo), hi);
    return static_cast<S>(std::nearbyint(t));
}

// ---- Real samples
// -------------------------------------------------------------------------------------------- Splats (2
// lanes) and the look-ahead table of a stable filter of order n with a0 = 1.25.
struct RealFilter
{
    std::vector<double> splats, table;
    explicit RealFilter(int n, uint32_t seed)
    {
        const iirmodel::RandomFilter f = iirmodel::randomFilter(n, seed, 0.8);
        std::vector<double> in;
        for (double v : f.b)
            in.push_back(v * 1.25);
        for (double v : f.a)
            in.push_back(v * 1.25);
        // The leading n + 1 entries of in are the numerator coefficients. Each is divided by the
        // leading 1.25 and stored twice, so coefficient j fills splats[2j] and splats[2j + 1].
        for (int j = 0; j <= n; ++j)
            splats.insert(splats.end(), 2, in[j] / 1.25);
        // Order 0 has no feedback and leaves the table empty; expectMatchesFloat64 returns before
        // it would use it.
        if (n >= 1)
            table = iirmodel::recursionTable(in, n);
    }
};

template <typename S> std::vector<S> samples(size_t count, uint32_t seed)
{
    // The amplitude follows the type: 20000 for int16, 1.5e9 for int32 and 1.0 for float32, so the
    // integer signals use much of their range.
    return iirmodel::signal<S>(count, seed, std::is_integral_v<S> ? (sizeof(S) == 2 ? 20000.0 : 1.5e9) : 1.0);
}

// Runs one sample type through the typed kernels and the class's float64 kernels on the same samples.
template <typename S, typename Num, typename Rec, typename NumF64, typename RecF64>
void expectMatchesFloat64(Num numerator, Rec recursive, NumF64 numF64, RecF64 recF64, int order, int count,
                          int scale)
{
    // The numerator runs first, because its output w is the input of the recursion. Both stages
    // are run twice, once by the typed kernel and once by the float64 kernel on the widened
    // samples, and compared after each stage so that a failure points at the right one.
    SCOPED_TRACE(::testing::Message() << "order " << order << ", count " << count << ", s " << scale);
    const RealFilter f(order, 7u + static_cast<uint32_t>(order));
    const std::vector<S> x =
        samples<S>(static_cast<size_t>(count + order), 11u + static_cast<uint32_t>(count));
    std::vector<double> xd(x.begin(), x.end());
    // One entry more than the kernels should write, preset to -7.0. The comparison below runs to k
    // <= count, so it takes in this guard entry too, and with count 0 it compares nothing else.
    Buffer<double> w(count + 1, 0, -7.0), wd(count + 1, 0, -7.0);
    numerator(x.data(), w.data(), count, f.splats.data(), order);
    numF64(xd.data(), wd.data(), count, f.splats.data(), order);
    for (int k = 0; k <= count; ++k)
        ASSERT_TRUE(sameBits(w[k], wd[k])) << "w[" << k << "]";
    if (order < 1)
        return;
    // Earlier outputs of the size the samples have; every later output comes from the sums.
    std::vector<double> y(order + count + 1, -9.0), yd(order + count + 1, -9.0);
    // The history starts with order earlier outputs, oldest first, and the same values go to both
    // runs. x holds count + order samples, so x[j] exists even when count is 0.
    for (int j = 0; j < order; ++j)
        y[j] = yd[j] = static_cast<double>(x[j]) * 0.5;
    // dst is indexed like y: output k belongs at order + k. The order entries before it and the
    // single entry after it keep the marker 55 unless a kernel writes outside its block.
    std::vector<S> dst(order + count + 1, S(55));
    recursive(w.data(), y.data(), count, f.table.data(), order, dst.data(), scale);
    recF64(wd.data(), yd.data(), count, f.table.data(), order);
    for (int j = 0; j < order; ++j)
        EXPECT_EQ(dst[j], S(55)) << "entry " << j << " before the block";
    for (int k = 0; k < count; ++k)
    {
        // The expected value comes from the float64 kernel's output, not from the typed kernel's
        // own history, so an error in the sums and an error in the conversion both show here.
        S expect;
        if constexpr (std::is_integral_v<S>)
            expect = convertInt<S>(yd[order + k], scale);
        else
            expect = static_cast<float>(yd[order + k]);
        ASSERT_TRUE(sameBits(dst[order + k], expect)) << "output " << k;
    }
    EXPECT_EQ(dst[order + count], S(55)) << "written past the block";
    // The last N outputs stand in the history in float64.
    for (int i = count; i < count + order; ++i)
        ASSERT_TRUE(sameBits(y[i], yd[i])) << "history " << i;
    // The entry just past the history must still hold its preset value, which shows that the typed
    // kernel's float64 writes stop at the block's end.
    EXPECT_EQ(y[order + count], -9.0);
}

// Counts 12 to 15 leave 0, 1, 2 and 3 outputs after whole groups of four, and 0, 1 and 3 run with
// no whole group at all. Order 0 exercises the numerator alone.
TEST_P(IirTypedKernels, RealSamplesGiveTheFloat64KernelsOutputsConverted)
{
    // The float64 reference kernels come from the same class copy as the typed ones, so exact
    // equality is asked for within one class and not between classes.
    auto nf = copyOf(vpk_iir_numerator_block_f64_copies);
    auto rf = copyOf(vpk_iir_recursive_block_f64_copies);
    for (int order : {0, 1, 2, 3, 4, 5, 6, 9})
        for (int count : {0, 1, 3, 12, 13, 14, 15, 41})
        {
            expectMatchesFloat64<int16_t>(copyOf(vpk_iir_numerator_block_s16_f64_copies),
                                          copyOf(vpk_iir_recursive_block_s16_f64_copies), nf, rf, order,
                                          count, 1);
            // Scale -1 doubles each output, so with int32 samples of up to about 1.5e9 an output
            // beyond roughly 1.07e9 in size must saturate.
            expectMatchesFloat64<int32_t>(copyOf(vpk_iir_numerator_block_s32_f64_copies),
                                          copyOf(vpk_iir_recursive_block_s32_f64_copies), nf, rf, order,
                                          count, -1);
            // The float32 kernel has no scale parameter. This wrapper takes one and drops it, so
            // that expectMatchesFloat64 can call the three sample types in the same way.
            auto recF32 =
                [this](const double* w, double* y, int32_t n, const double* t, int32_t o, float* d, int32_t)
            { copyOf(vpk_iir_recursive_block_f32_f64_copies)(w, y, n, t, o, d); };
            expectMatchesFloat64<float>(copyOf(vpk_iir_numerator_block_f32_f64_copies), recF32, nf, rf, order,
                                        count, 0);
        }
}

// With no feedback (a1 = 0) the order-1 recursion passes w through, so each output value below reaches the
// conversion as it stands: alone (the one-at-a-time tail) and as the last of a group of four.
TEST_P(IirTypedKernels, RealOutputConversionsSaturateAndRoundToEven)
{
    struct Case
    {
        double v;
        int s;
        int16_t s16;
        int32_t s32;
    };
    // The halves 2.5, 3.5 and -2.5 tell round-to-even from rounding away from zero. 2147483647.6
    // must be clamped before rounding, or it would round to 2147483648, which int32 cannot hold.
    // The lowest int32 is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {2.5, 0, 2, 2},
        {3.5, 0, 4, 4},
        {-2.5, 0, -2, -2},
        {7.0, 1, 4, 4},
        {3.0, -2, 12, 12},
        {40000.7, 0, 32767, 40001},
        {-40000.2, 0, -32768, -40000},
        {2147483647.6, 0, 32767, 2147483647},
        {-2147483648.5, 0, -32768, -2147483647 - 1},
        {kNan, 0, 32767, 2147483647},
        {kInf, 0, 32767, 2147483647},
        {-kInf, 0, -32768, -2147483647 - 1},
    };
    alignas(16) const double table[16] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (const Case& c : cases)
        for (int count : {1, 4})
        {
            SCOPED_TRACE(::testing::Message() << c.v << " s " << c.s << " count " << count);
            // The value is the last of the four: NaN or infinity times a zero coefficient is NaN,
            // so it could spoil outputs that come after it. For a count of 1 it is put in w[0] as
            // well, which is then the one entry read.
            alignas(16) double w[4] = {0, 0, 0, c.v};
            if (count == 1)
                w[0] = c.v;
            double y[5] = {0, 0, 0, 0, 0};
            int16_t d16[5] = {};
            int32_t d32[5] = {};
            float d32f[5] = {};
            copyOf(vpk_iir_recursive_block_s16_f64_copies)(w, y, count, table, 1, d16, c.s);
            copyOf(vpk_iir_recursive_block_s32_f64_copies)(w, y, count, table, 1, d32, c.s);
            copyOf(vpk_iir_recursive_block_f32_f64_copies)(w, y, count, table, 1, d32f);
            // With order 1 the outputs start at index 1, so output count - 1, the one that carries
            // the value, is at index count.
            EXPECT_EQ(d16[count], c.s16);
            EXPECT_EQ(d32[count], c.s32);
            // Compared by bits because the NaN case would fail under ==.
            EXPECT_TRUE(sameBits(d32f[count], static_cast<float>(c.v)));
        }
    // 1e39 is above the largest float32, about 3.4e38, so the narrowing must give infinity rather
    // than the largest finite value.
    alignas(16) double w[1] = {1e39};
    double y[2] = {0, 0};
    float d[2] = {};
    copyOf(vpk_iir_recursive_block_f32_f64_copies)(w, y, 1, table, 1, d);
    EXPECT_EQ(d[1], std::numeric_limits<float>::infinity());
}

// ---- Complex samples
// -----------------------------------------------------------------------------------------
using C = std::complex<double>;

// Tap record (re, im, im, re).
void putRecord(double* p, C c)
{
    // With this layout a product by u is ur * (p[0], p[1]) combined with ui * (p[2], p[3]),
    // subtracted in the real part and added in the imaginary part, so no shuffle of the
    // coefficient is needed.
    p[0] = c.real();
    p[1] = c.imag();
    p[2] = c.imag();
    p[3] = c.real();
}

// The kernels' complex product: (ur cr - ui ci, ur ci + ui cr), each part rounded as written.
C mulModel(C u, C c)
{
    // Written out instead of using operator* of std::complex, which may treat NaN results
    // specially. The bit comparisons rely on separate multiplications and additions here; a fused
    // multiply-add would round once where two roundings are expected, and the last bit could
    // differ.
    return {u.real() * c.real() - u.imag() * c.imag(), u.real() * c.imag() + u.imag() * c.real()};
}
C addModel(C a, C b)
{
    // Floating-point addition is not associative, so the way callers nest these calls is part of
    // what the models state. Regrouping a sum can change its last bit even though the mathematics
    // is the same.
    return {a.real() + b.real(), a.imag() + b.imag()};
}

// One numerator sum: chunks of eight taps from b_N down, each summed from its first tap, added in turn.
C numeratorModel(const C* x, const std::vector<C>& b, int n)
{
    C acc;
    // For n = 9 the first chunk pairs x[0..7] with b[9] down to b[2], the second pairs x[8] and
    // x[9] with b[1] and b[0], and first = -7 ends the loop. For n = 8 the second chunk holds b[0]
    // alone.
    for (int first = n, o = 0; first >= 0; first -= 8, o += 8)
    {
        C s = mulModel(x[o], b[first]);
        for (int i = 1; i < std::min(first + 1, 8); ++i)
            s = addModel(s, mulModel(x[o + i], b[first - i]));
        // The first chunk is assigned, not added to a zero acc, because 0.0 + -0.0 is +0.0 and
        // would lose the sign of a negative zero sum.
        acc = o == 0 ? s : addModel(acc, s);
    }
    return acc;
}

// The complex recursion table (rows of four records, records 2 and 3 NaN: they must not be read) from
// the feedback coefficients c_1..c_N.
std::vector<double> complexTable(const std::vector<C>& c)
{
    // c[0] is a placeholder that is not used, so that c[j] carries the index of its delay; the
    // order is therefore one less than the size.
    const int n = static_cast<int>(c.size()) - 1;
    std::vector<double> t(16 * n, kNan);
    for (int j = 1; j <= n; ++j)
    {
        putRecord(&t[16 * (j - 1)], c[j]);
        // Look-ahead by one output: putting y[k] into the formula for y[k + 1] gives the weight
        // c_1 c_j + c_(j+1) for y[k - j], with nothing to add at j = N. For c_1 = 0.5 and c_2 =
        // 0.25 the weights are 0.25 + 0.25 = 0.5 and 0.125. Model and kernels read the same table,
        // so its own rounding cannot make them differ.
        putRecord(&t[16 * (j - 1) + 4], c[1] * c[j] + (j < n ? c[j + 1] : C()));
    }
    return t;
}

// Two outputs per step from the outputs before them, each sum oldest first; a lone last output alone.
void recursiveModel(const std::vector<C>& w, std::vector<C>& y, const std::vector<double>& table, int n)
{
    // Reads the first two values of record r in row j, which are the plain real and imaginary
    // parts; the swapped pair repeats them. j counts from 1. The order must be at least 1, and y
    // must hold n earlier outputs plus room for the new ones.
    auto rec = [&](int j, int r)
    {
        const double* p = &table[16 * (j - 1) + 4 * r];
        return C(p[0], p[1]);
    };
    const int count = static_cast<int>(w.size());
    int k = 0;
    for (; k < count; k += 2)
    {
        const int i = n + k;
        // Both sums start from y[k], the oldest output needed, and work towards y[i - 1]. Neither
        // uses y[i], which is what lets two outputs be computed side by side.
        C a0 = mulModel(y[i - n], rec(n, 0)), a1 = mulModel(y[i - n], rec(n, 1));
        for (int j = n - 1; j >= 1; --j)
        {
            a0 = addModel(a0, mulModel(y[i - j], rec(j, 0)));
            a1 = addModel(a1, mulModel(y[i - j], rec(j, 1)));
        }
        y[i] = addModel(a0, w[k]);
        // The part of y[i] that came from w[k] is missing from a1 and is added as c_1 * w[k],
        // before w[k + 1]. With an odd count the final pass has no partner, and a1 is dropped.
        if (k + 1 < count)
            y[i + 1] = addModel(addModel(a1, mulModel(w[k], rec(1, 0))), w[k + 1]);
    }
}

std::vector<C> randomComplex(int count, uint32_t seed, double scale)
{
    // A fixed seed makes a failing case repeat on the next run. The two parts of each number are
    // spread over -scale to scale independently, so the modulus can exceed scale.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<C> v(count);
    for (C& c : v)
        c = C(u(rng) * scale, u(rng) * scale);
    return v;
}

// Orders 6 to 9 lie around the eight-tap chunk limit: order 7 fills one chunk exactly, and order 8
// adds a second with a single tap. Order 17 needs three chunks, of 8, 8 and 2 taps.
TEST_P(IirTypedKernels, ComplexNumeratorSumsForEverySampleType)
{
    for (int order : {0, 1, 2, 3, 6, 7, 8, 9, 12, 17})
        for (int count : {0, 1, 2, 7, 10})
        {
            SCOPED_TRACE(::testing::Message() << "order " << order << ", count " << count);
            // Integral parts, so that every sample type holds the same values exactly.
            std::vector<C> x = randomComplex(count + order, 3u + order, 1.0);
            for (C& v : x)
                v = C(std::round(v.real() * 30000.0), std::round(v.imag() * 30000.0));
            const std::vector<C> b = randomComplex(order + 1, 5u + count, 1.0);
            Buffer<double> taps(4 * (order + 1), 0);
            for (int j = 0; j <= order; ++j)
                putRecord(&taps[4 * j], b[j]);
            std::vector<double> x64;
            std::vector<int32_t> x32;
            std::vector<int16_t> x16;
            std::vector<float> xf;
            for (const C& v : x)
                for (double p : {v.real(), v.imag()})
                {
                    x64.push_back(p);
                    x32.push_back(static_cast<int32_t>(p));
                    x16.push_back(static_cast<int16_t>(p));
                    xf.push_back(static_cast<float>(p));
                }
            // Offset 8 puts the work buffer on an 8-byte boundary only, so a kernel that used
            // aligned 16-byte stores on it would fault. Both offsets must give the same bits.
            for (size_t offset : {0, 8})
            {
                Buffer<double> w(2 * (count + 1), offset, -3.0);
                copyOf(vpk_iir_numerator_block_c64_copies)(x64.data(), w.data(), count, taps.data(), order);
                for (int k = 0; k < count; ++k)
                {
                    // Output k is summed over x[k] to x[k + order], which is why x was made count
                    // + order samples long.
                    const C e = numeratorModel(&x[k], b, order);
                    ASSERT_TRUE(sameBits(w[2 * k], e.real()) && sameBits(w[2 * k + 1], e.imag()))
                        << "c64 output " << k << " work offset " << offset;
                }
                // Only the float64 kernel gets this guard check straight after its outputs, since
                // the converting kernels below may use that space for their converted samples.
                EXPECT_EQ(w[2 * count], -3.0);
            }
            // The converting members use the buffer for n + N samples and end with the same sums.
            auto expectSame = [&](auto kernel, const auto* src, const char* name)
            {
                Buffer<double> w(2 * (count + order + 1), 0, -3.0);
                kernel(src, w.data(), count, taps.data(), order);
                for (int k = 0; k < count; ++k)
                {
                    const C e = numeratorModel(&x[k], b, order);
                    ASSERT_TRUE(sameBits(w[2 * k], e.real()) && sameBits(w[2 * k + 1], e.imag()))
                        << name << " output " << k;
                }
            };
            expectSame(copyOf(vpk_iir_numerator_block_cs32_c64_copies), x32.data(), "cs32");
            expectSame(copyOf(vpk_iir_numerator_block_cs16_c64_copies), x16.data(), "cs16");
            expectSame(copyOf(vpk_iir_numerator_block_c32_c64_copies), xf.data(), "c32");
        }
}

// Two comparisons work together here. Bit equality ties the kernels to recursiveModel, and the
// long double recursion with the original coefficients shows that the model's two-at-a-time form
// computes the right filter.
TEST_P(IirTypedKernels, ComplexRecursionMatchesItsModelAndThePlainRecursion)
{
    for (int order : {1, 2, 3, 4, 5, 8})
        for (int count : {0, 1, 2, 5, 8, 33})
        {
            SCOPED_TRACE(::testing::Message() << "order " << order << ", count " << count);
            // Feedback of a stable filter: poles inside radius 0.7, so c = coefficients of prod (1 - p z^-1).
            std::vector<C> a{C(1.0)};
            const std::vector<C> poles = randomComplex(order, 17u + order, 0.5);
            for (const C& p : poles)
            {
                // Multiplies the polynomial by (1 - p z^-1): the old coefficients stay in place,
                // and a copy times -p is added one place later. From {1}, poles p and q give {1,
                // -p} and then {1, -p - q, p q}.
                std::vector<C> next(a.size() + 1);
                for (size_t i = 0; i < a.size(); ++i)
                {
                    next[i] += a[i];
                    next[i + 1] -= p * a[i];
                }
                a = next;
            }
            std::vector<C> c(order + 1);
            // The recursion adds its feedback, so the polynomial's coefficients change sign; c[0]
            // keeps its zero and is ignored by complexTable.
            for (int j = 1; j <= order; ++j)
                c[j] = -a[j];
            const std::vector<double> table = complexTable(c);
            const std::vector<C> wc = randomComplex(count, 23u + count, 1000.0);
            const std::vector<C> before = randomComplex(order, 29u, 1000.0);
            Buffer<double> w(2 * count + 2, 0);
            for (int k = 0; k < count; ++k)
            {
                w[2 * k] = wc[k].real();
                w[2 * k + 1] = wc[k].imag();
            }
            std::vector<C> model(before);
            // Makes room for the new outputs behind the earlier ones, because recursiveModel
            // writes by index and does not grow the vector.
            model.resize(order + count);
            recursiveModel(wc, model, table, order);

            // Complex float64: the history is the destination and holds every output.
            Buffer<double> y(2 * (order + count) + 2, 8, -5.0);
            for (int j = 0; j < order; ++j)
            {
                y[2 * j] = before[j].real();
                y[2 * j + 1] = before[j].imag();
            }
            copyOf(vpk_iir_recursive_block_c64_copies)(w.data(), y.data(), count, table.data(), order);
            for (int i = order; i < order + count; ++i)
                ASSERT_TRUE(sameBits(y[2 * i], model[i].real()) && sameBits(y[2 * i + 1], model[i].imag()))
                    << "c64 output " << i - order;
            EXPECT_EQ(y[2 * (order + count)], -5.0);

            // The plain recursion, in long double arithmetic, within rounding.
            std::vector<std::complex<long double>> plain(before.begin(), before.end());
            for (int k = 0; k < count; ++k)
            {
                std::complex<long double> v(wc[k]);
                for (int j = 1; j <= order; ++j)
                    v += std::complex<long double>(c[j]) * plain[order + k - j];
                plain.push_back(v);
                // The tolerance is close to absolute for small outputs and relative for large
                // ones, so a value near zero is not held to an impossible relative error.
                EXPECT_LT(std::abs(std::complex<long double>(model[order + k]) - v),
                          1e-9L * (1 + std::abs(v)));
            }

            // Converting members: each part converted, and the last N outputs left in the history.
            auto run = [&](auto kernel, auto* dst, auto convert, const char* name)
            {
                // Each kernel starts from a fresh history, because a run overwrites it with new
                // outputs.
                Buffer<double> h(2 * (order + count) + 2, 0, -5.0);
                for (int j = 0; j < order; ++j)
                {
                    h[2 * j] = before[j].real();
                    h[2 * j + 1] = before[j].imag();
                }
                kernel(w.data(), h.data(), count, table.data(), order, dst);
                for (int i = order; i < order + count; ++i)
                {
                    ASSERT_TRUE(sameBits(dst[2 * i], convert(model[i].real())) &&
                                sameBits(dst[2 * i + 1], convert(model[i].imag())))
                        << name << " output " << i - order;
                }
                // Starts at the later of count and order. For order 3 and count 33 it checks
                // entries 33 to 35, the last three outputs; for order 5 and count 2 it checks just
                // the new entries 5 and 6, as those before them are the seeds.
                for (int i = std::max(count, order); i < order + count; ++i)
                    ASSERT_TRUE(sameBits(h[2 * i], model[i].real()) &&
                                sameBits(h[2 * i + 1], model[i].imag()))
                        << name << " history " << i;
            };
            std::vector<int32_t> d32(2 * (order + count));
            std::vector<int16_t> d16(2 * (order + count));
            std::vector<float> df(2 * (order + count));
            // The wrapper appends the scale that the integer kernels take last, so run can call
            // all three types with the same arguments. Scale 3 divides by 8, and -2 below
            // multiplies by 4.
            run([this](auto... a) { copyOf(vpk_iir_recursive_block_cs32_c64_copies)(a..., 3); }, d32.data(),
                [](double v) { return convertInt<int32_t>(v, 3); }, "cs32");
            run([this](auto... a) { copyOf(vpk_iir_recursive_block_cs16_c64_copies)(a..., -2); }, d16.data(),
                [](double v) { return convertInt<int16_t>(v, -2); }, "cs16");
            run([this](auto... a) { copyOf(vpk_iir_recursive_block_c32_c64_copies)(a...); }, df.data(),
                [](double v) { return static_cast<float>(v); }, "c32");
        }
}

// Order 1 with c_1 = i and w = 1 throughout: y = 1, 1 + i, i, 0, and again, from y = 0 before.
TEST_P(IirTypedKernels, ComplexOrderOneRotatesWithPeriodFour)
{
    // The look-ahead weight is i * i = -1, so both records of the row take part in the result.
    const std::vector<double> table = complexTable({C(), C(0, 1)});
    constexpr int kCount = 12;
    Buffer<double> w(2 * kCount, 0);
    for (int k = 0; k < kCount; ++k)
        w[2 * k] = 1.0;
    std::vector<double> y(2 * (kCount + 1), 0.0);
    copyOf(vpk_iir_recursive_block_c64_copies)(w.data(), y.data(), kCount, table.data(), 1);
    const C expect[4] = {C(1, 0), C(1, 1), C(0, 1), C(0, 0)};
    // Every value here is a small whole number, so the arithmetic is exact and == can be used; it
    // also accepts a zero of either sign. Output k is one complex entry in, after the earlier
    // output.
    for (int k = 0; k < kCount; ++k)
        EXPECT_EQ(C(y[2 * (k + 1)], y[2 * (k + 1) + 1]), expect[k % 4]) << k;
}

TEST_P(IirTypedKernels, ComplexOutputConversionsArePartByPart)
{
    const std::vector<double> table = complexTable({C(), C()}); // no feedback: y = w
    struct Case
    {
        double re, im;
        int16_t r16, s16;
        int32_t r32, s32;
    };
    // The two parts of a case differ, so swapped or shared lanes would show. In the second, a NaN
    // imaginary part must saturate without disturbing the real part beside it.
    const Case cases[] = {{2.5, -2.5, 2, -2, 2, -2},
                          {40000.0, kNan, 32767, 32767, 40000, 2147483647},
                          {-1e300, kInf, -32768, 32767, -2147483647 - 1, 2147483647}};
    for (const Case& c : cases)
        for (int count : {1, 2})
        {
            Buffer<double> w(4, 0);
            // The value goes into the last sample: alone for a count of 1, and as the second of a
            // pair, after a zero, for a count of 2.
            w[2 * (count - 1)] = c.re;
            w[2 * (count - 1) + 1] = c.im;
            double y[6] = {};
            int16_t d16[6] = {};
            int32_t d32[6] = {};
            float df[6] = {};
            copyOf(vpk_iir_recursive_block_cs16_c64_copies)(w.data(), y, count, table.data(), 1, d16, 0);
            copyOf(vpk_iir_recursive_block_cs32_c64_copies)(w.data(), y, count, table.data(), 1, d32, 0);
            copyOf(vpk_iir_recursive_block_c32_c64_copies)(w.data(), y, count, table.data(), 1, df);
            EXPECT_EQ(d16[2 * count], c.r16);
            EXPECT_EQ(d16[2 * count + 1], c.s16);
            EXPECT_EQ(d32[2 * count], c.r32);
            EXPECT_EQ(d32[2 * count + 1], c.s32);
            // The real parts are not NaN, so == is enough; -1e300 becomes minus infinity on both
            // sides.
            EXPECT_EQ(df[2 * count], static_cast<float>(c.re));
        }
    // A float32 part beyond the largest float32 becomes an infinity of its sign.
    Buffer<double> w(2, 0);
    w[0] = 1e39;
    w[1] = -1e39;
    double y[4] = {};
    float df[4] = {};
    copyOf(vpk_iir_recursive_block_c32_c64_copies)(w.data(), y, 1, table.data(), 1, df);
    EXPECT_EQ(df[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(df[3], -std::numeric_limits<float>::infinity());
}

// ---- One-sample steps on float64 states (classes 0 to 4) -------------------------------------------------
// A state's arrays, the delay line and the records 16-byte aligned.
struct StepState
{
    std::vector<double> taps;
    Buffer<double> delay, coeffs;
    // Holds raw pointers into the members above, so a StepState must stay where it was built; the
    // tests construct each one in place and pass it by reference.
    VpIirState s{};
    StepState(const std::vector<double>& t, const std::vector<double>& d, const std::vector<double>& records,
              int32_t order, int32_t sections)
        : taps(t), delay(d.size() + 2, 0), coeffs(records.size() + 2, 0)
    {
        for (size_t i = 0; i < d.size(); ++i)
            delay[i] = d[i];
        for (size_t i = 0; i < records.size(); ++i)
            coeffs[i] = records[i];
        // The state refers to this object's own copies, so a step that updates its delay line
        // leaves the caller's vectors and the other states unchanged. The two entries beyond the
        // given values stay zero.
        s.taps = taps.data();
        s.delay_line = delay.data();
        s.order = order;
        s.section_count = sections;
        s.section_coeffs = coeffs.data();
    }
};

template <typename S> S convertOut(double y, int s)
{
    if constexpr (std::is_integral_v<S>)
        return convertInt<S>(y, s);
    else
        return static_cast<float>(y);
}

// Runs samples through a step and its history variant (each on its own copy of the state) and compares
// with the float64 model step, converted.
template <typename S, typename Model, typename Plain, typename Hist>
void expectSteps(const std::vector<S>& inputs, Model model, Plain plain, Hist hist, StepState& a,
                 StepState& b, int scale)
{
    // The model advances once per sample and serves both variants. The delay lines are not
    // compared directly; an error in updating one appears in the output of a later sample.
    for (size_t t = 0; t < inputs.size(); ++t)
    {
        const double y = model(static_cast<double>(inputs[t]));
        S outA{}, outB{};
        // Preset to a value the step should replace, so a variant that writes no history is likely
        // to fail the comparison below.
        double h = -1;
        plain(&inputs[t], &outA, &a.s);
        hist(&inputs[t], &outB, &h, &b.s);
        const S expect = convertOut<S>(y, scale);
        ASSERT_TRUE(sameBits(outA, expect)) << "sample " << t;
        ASSERT_TRUE(sameBits(outB, expect)) << "sample " << t;
        ASSERT_TRUE(sameBits(h, y)) << "history of sample " << t;
    }
}

TEST_P(IirTypedKernels, RealStepsConvertTheFloat64Step)
{
    if (GetParam() == 5)
        GTEST_SKIP() << "class 5 has no steps of this family";
    for (int n : {0, 1, 2, 5})
    {
        SCOPED_TRACE(::testing::Message() << "order " << n);
        std::mt19937 rng(200u + n);
        std::uniform_real_distribution<double> u(-0.4, 0.4);
        // The taps are b0, then b1 to bn, then a1 to an, 2n + 1 in all. The delay line has n
        // values and a zero after them, which lets the last update use the same formula as the
        // others.
        std::vector<double> taps(2 * n + 1), d(n + 1, 0.0);
        for (double& v : taps)
            v = u(rng);
        taps[0] = 1.5;
        for (int k = 0; k < n; ++k)
            d[k] = u(rng) * 100.0;
        // Each call returns a model with its own delay line starting from d, so the three sample
        // types begin from the same state and do not affect one another.
        auto makeModel = [&]
        {
            return [n, taps, dm = d](double x) mutable
            {
                double y = taps[0] * x;
                if (n > 0)
                {
                    y = y + dm[0];
                    // Goes upwards so that dm[k + 1] is still the old value when it is read. y
                    // must be complete beforehand, since each update feeds it back. For n = 1 this
                    // is dm[0] = taps[1] * x - taps[2] * y + 0.
                    for (int k = 0; k < n; ++k)
                        dm[k] = (taps[k + 1] * x - taps[n + k + 1] * y) + dm[k + 1];
                }
                return y;
            };
        };
        StepState a16(taps, d, {}, n, 0), b16(taps, d, {}, n, 0), a32(taps, d, {}, n, 0),
            b32(taps, d, {}, n, 0), af(taps, d, {}, n, 0), bf(taps, d, {}, n, 0);
        // Scale -2 multiplies by 4, so at order 0 the input 30000 gives 45000 and then 180000,
        // which saturates, while 7 gives 10.5 and then 42.
        expectSteps<int16_t>(
            {1000, 30000, -32768, 7, 20000, -1}, makeModel(),
            [&](auto... a) { copyOf(vpk_iir_step_s16_f64_copies)(a..., -2); },
            [&](auto... a) { copyOf(vpk_iir_step_hist_s16_f64_copies)(a..., -2); }, a16, b16, -2);
        // Scale 1 halves the output. At order 0 the input 2000000000 gives 3e9, beyond int32, and
        // then 1.5e9, which fits: the scaling has to happen before the clamp.
        expectSteps<int32_t>(
            {2000000000, -2147483647 - 1, 5, 1 << 30}, makeModel(),
            [&](auto... a) { copyOf(vpk_iir_step_s32_f64_copies)(a..., 1); },
            [&](auto... a) { copyOf(vpk_iir_step_hist_s32_f64_copies)(a..., 1); }, a32, b32, 1);
        // 0.1f enters as the float32 value exactly, not as the float64 nearest to 0.1.
        expectSteps<float>(
            {0.1f, 1e30f, -3.0f, 1e-3f}, makeModel(),
            [&](auto... a) { copyOf(vpk_iir_step_f32_f64_copies)(a...); },
            [&](auto... a) { copyOf(vpk_iir_step_hist_f32_f64_copies)(a...); }, af, bf, 0);
        EXPECT_EQ(af.delay[n], 0.0) << "the trailing zero";
        if (n == 0)
        {
            EXPECT_EQ(af.delay[0], 0.0) << "order 0 leaves the delay line alone";
        }
    }
}

TEST_P(IirTypedKernels, RealCascadeStepsRunEverySection)
{
    if (GetParam() == 5)
        GTEST_SKIP() << "class 5 has no steps of this family";
    // order 0 with one section: the walk still runs that section.
    for (auto [sections, order] : {std::pair{1, 2}, std::pair{3, 6}, std::pair{1, 0}})
    {
        SCOPED_TRACE(::testing::Message() << sections << " sections, order " << order);
        std::mt19937 rng(300u + sections);
        std::uniform_real_distribution<double> u(-0.5, 0.5);
        std::vector<double> records;
        for (int q = 0; q < sections; ++q)
        {
            const double b0 = u(rng) + 1.0, b1 = u(rng), b2 = u(rng), na1 = u(rng), na2 = u(rng) * 0.5;
            // Six values per section, with b0 stored twice and the feedback coefficients already
            // negated, so the section adds them. The model reads one copy of b0, at r[0].
            records.insert(records.end(), {b0, b0, b1, b2, na1, na2});
        }
        const std::vector<double> d(2 * sections, 0.25);
        auto makeModel = [&]
        {
            return [records, dm = d, sections](double x) mutable
            {
                double u = x;
                for (int q = 0; q < sections; ++q)
                {
                    const double* r = &records[6 * q];
                    const double v = r[0] * u + dm[2 * q];
                    // The new first delay is held in d0 until the second one is stored. It needs
                    // the old dm[2 * q + 1], so it must be worked out before the next line
                    // overwrites that. The brackets fix the order of additions that the
                    // comparisons expect.
                    const double d0 = r[2] * u + (r[4] * v + dm[2 * q + 1]);
                    dm[2 * q + 1] = r[3] * u + r[5] * v;
                    dm[2 * q] = d0;
                    // Each section's output is the next one's input, and the last section's output
                    // is the result of the step.
                    u = v;
                }
                return u;
            };
        };
        StepState s16({}, d, records, order, sections), s32({}, d, records, order, sections),
            sf({}, d, records, order, sections);
        auto m16 = makeModel(), m32 = makeModel(), mf = makeModel();
        for (int t = 0; t < 6; ++t)
        {
            const int16_t x16 = static_cast<int16_t>(t * 9000 - 20000);
            // Computed in 64 bits because the product reaches 3000000000 at t = 5, too large for
            // int32; after the subtraction it is 1500000000 and fits.
            const int32_t x32 = static_cast<int32_t>(int64_t{t} * 600000000 - 1500000000);
            const float xf = static_cast<float>(t) * 0.3f - 1.0f;
            int16_t o16;
            int32_t o32;
            float of;
            copyOf(vpk_iir_biquad_step_s16_f64_copies)(&x16, &o16, &s16.s, 0);
            copyOf(vpk_iir_biquad_step_s32_f64_copies)(&x32, &o32, &s32.s, 2);
            copyOf(vpk_iir_biquad_step_f32_f64_copies)(&xf, &of, &sf.s);
            ASSERT_EQ(o16, convertInt<int16_t>(m16(x16), 0)) << t;
            ASSERT_EQ(o32, convertInt<int32_t>(m32(x32), 2)) << t;
            ASSERT_TRUE(sameBits(of, static_cast<float>(mf(xf)))) << t;
        }
    }
}

// The complex state's records: b0, then b_k and -a_k for k = 1..N (order N); b0, b1, b2, -a1, -a2 per
// section (cascade).
std::vector<double> records(const std::vector<C>& cs)
{
    std::vector<double> r(4 * cs.size());
    for (size_t i = 0; i < cs.size(); ++i)
        putRecord(&r[4 * i], cs[i]);
    return r;
}

TEST_P(IirTypedKernels, ComplexStepsForEverySampleType)
{
    if (GetParam() == 5)
        GTEST_SKIP() << "class 5 has no steps of this family";
    for (int n : {0, 1, 3})
    {
        SCOPED_TRACE(::testing::Message() << "order " << n);
        const std::vector<C> b = randomComplex(n + 1, 400u + n, 1.0),
                             na = randomComplex(n + 1, 410u + n, 0.3);
        std::vector<C> table{b[0]};
        // The records alternate b_k and na_k after b0, so order 3 gives b0, b1, na1, b2, na2, b3,
        // na3. na[0] is drawn but left out of the table.
        for (int k = 1; k <= n; ++k)
            table.insert(table.end(), {b[k], na[k]});
        const std::vector<C> d0 = randomComplex(n, 420u, 100.0);
        std::vector<double> d;
        for (const C& v : d0)
            d.insert(d.end(), {v.real(), v.imag()});
        d.insert(d.end(), {0.0, 0.0});
        auto makeModel = [&]
        {
            return [n, b, na, dm = std::vector<C>(d0.begin(), d0.end())](C x) mutable
            {
                // Adds the trailing zero on the first call and does nothing on later ones.
                dm.resize(n + 1);
                C y = mulModel(x, b[0]);
                // Order 0 returns before the delay line is touched, so the output is the plain
                // product with b0.
                if (n == 0)
                    return y;
                y = addModel(y, dm[0]);
                // The two products are added together first and the old delay value afterwards.
                // The real step groups its terms differently, and each model has to follow the
                // grouping of its own kernels for the bits to agree.
                for (int k = 0; k < n; ++k)
                    dm[k] = addModel(dm[k + 1], addModel(mulModel(x, b[k + 1]), mulModel(y, na[k + 1])));
                return y;
            };
        };
        const std::vector<double> rec = records(table);
        // The plain and history variants need separate states, as each step changes its delay
        // line; one model per sample type is enough, since both variants must give the same
        // result.
        StepState s64({}, d, rec, n, 0), s32({}, d, rec, n, 0), h32({}, d, rec, n, 0), s16({}, d, rec, n, 0),
            h16({}, d, rec, n, 0), sf({}, d, rec, n, 0), hf({}, d, rec, n, 0);
        auto m64 = makeModel(), ms32 = makeModel(), ms16 = makeModel(), mf = makeModel();
        for (int t = 0; t < 5; ++t)
        {
            const double xr = t * 7000.0 - 15000.0, xi = 12000.0 - t * 5000.0;
            const double x64[2] = {xr + 0.25, xi};
            // The factor 1000 takes the inputs well beyond the int16 range, to between -15 and 13
            // million, so the cs32 steps see values that need more than 16 bits.
            const int32_t x32[2] = {static_cast<int32_t>(xr) * 1000, static_cast<int32_t>(xi) * 1000};
            const int16_t x16[2] = {static_cast<int16_t>(xr), static_cast<int16_t>(xi)};
            const float xf[2] = {static_cast<float>(xr) * 0.001f, static_cast<float>(xi)};
            double o64[2];
            copyOf(vpk_iir_step_c64_copies)(x64, o64, &s64.s);
            const C e64 = m64(C(x64[0], x64[1]));
            ASSERT_TRUE(sameBits(o64[0], e64.real()) && sameBits(o64[1], e64.imag())) << t;

            const C e32 = ms32(C(x32[0], x32[1])), e16 = ms16(C(x16[0], x16[1])), ef = mf(C(xf[0], xf[1]));
            int32_t o32[2], p32[2];
            int16_t o16[2], p16[2];
            float of[2], pf[2];
            double h[3][2];
            copyOf(vpk_iir_step_cs32_c64_copies)(x32, o32, &s32.s, 3);
            copyOf(vpk_iir_step_hist_cs32_c64_copies)(x32, p32, h[0], &h32.s, 3);
            copyOf(vpk_iir_step_cs16_c64_copies)(x16, o16, &s16.s, 0);
            copyOf(vpk_iir_step_hist_cs16_c64_copies)(x16, p16, h[1], &h16.s, 0);
            copyOf(vpk_iir_step_c32_c64_copies)(xf, of, &sf.s);
            copyOf(vpk_iir_step_hist_c32_c64_copies)(xf, pf, h[2], &hf.s);
            for (int p = 0; p < 2; ++p)
            {
                const double v32 = p == 0 ? e32.real() : e32.imag(), v16 = p == 0 ? e16.real() : e16.imag(),
                             vf = p == 0 ? ef.real() : ef.imag();
                ASSERT_EQ(o32[p], convertInt<int32_t>(v32, 3));
                // The history variant must return the same converted output as the plain step, and
                // in addition the output before conversion, which is compared with the model by
                // bits.
                ASSERT_EQ(p32[p], o32[p]);
                ASSERT_TRUE(sameBits(h[0][p], v32));
                ASSERT_EQ(o16[p], convertInt<int16_t>(v16, 0));
                ASSERT_EQ(p16[p], o16[p]);
                ASSERT_TRUE(sameBits(h[1][p], v16));
                ASSERT_TRUE(sameBits(of[p], static_cast<float>(vf)));
                ASSERT_TRUE(sameBits(pf[p], of[p]));
                ASSERT_TRUE(sameBits(h[2][p], vf));
            }
        }
        EXPECT_EQ(s64.delay[2 * n], 0.0) << "the trailing zero";
        if (n == 0)
        {
            EXPECT_EQ(s64.delay[0], 0.0) << "order 0 leaves the delay line alone";
        }
    }
}

TEST_P(IirTypedKernels, ComplexCascadeStepsRunAtLeastOneSection)
{
    if (GetParam() == 5)
        GTEST_SKIP() << "class 5 has no steps of this family";
    // The second pair has a section count of 0 but records and delays for one section. The model
    // runs one section for it, so a step that treated 0 as a pass-through would fail.
    for (auto [sections, count] : {std::pair{2, 2}, std::pair{1, 0}})
    {
        SCOPED_TRACE(::testing::Message() << count << " sections counted");
        const std::vector<C> t = randomComplex(5 * sections, 500u + sections, 0.5); // b0 b1 b2 -a1 -a2
        const std::vector<double> d(4 * sections, 0.5);
        auto makeModel = [&]
        {
            return [t, dm = std::vector<C>(2 * sections, C(0.5, 0.5)), sections](C x) mutable
            {
                C u = x;
                for (int q = 0; q < sections; ++q)
                {
                    const C* r = &t[5 * q];
                    const C v = addModel(mulModel(u, r[0]), dm[2 * q]);
                    // Sums the old second delay with u * b1 first and adds v * -a1 last. The old
                    // dm[2 * q + 1] is read here, before the next line replaces it.
                    const C d0 = addModel(addModel(dm[2 * q + 1], mulModel(u, r[1])), mulModel(v, r[3]));
                    dm[2 * q + 1] = addModel(mulModel(v, r[4]), mulModel(u, r[2]));
                    dm[2 * q] = d0;
                    u = v;
                }
                return u;
            };
        };
        const std::vector<double> rec = records(t);
        StepState s64({}, d, rec, 0, count), s32({}, d, rec, 0, count), s16({}, d, rec, 0, count),
            sf({}, d, rec, 0, count);
        auto m64 = makeModel(), ms32 = makeModel(), ms16 = makeModel(), mf = makeModel();
        for (int k = 0; k < 5; ++k)
        {
            const double x64[2] = {k * 3.0 - 4.0, 1.5 * k};
            const int32_t x32[2] = {k * 100000, -k * 300000};
            const int16_t x16[2] = {static_cast<int16_t>(k * 3000), static_cast<int16_t>(-k * 7000)};
            const float xf[2] = {0.1f * k, -0.2f};
            double o64[2];
            int32_t o32[2];
            int16_t o16[2];
            float of[2];
            copyOf(vpk_iir_biquad_step_c64_copies)(x64, o64, &s64.s);
            copyOf(vpk_iir_biquad_step_cs32_c64_copies)(x32, o32, &s32.s, 0);
            copyOf(vpk_iir_biquad_step_cs16_c64_copies)(x16, o16, &s16.s, 1);
            copyOf(vpk_iir_biquad_step_c32_c64_copies)(xf, of, &sf.s);
            // The models keep their own delay lines, so running them after the kernels gives the
            // same values as running them before.
            const C e64 = m64(C(x64[0], x64[1])), e32 = ms32(C(x32[0], x32[1])),
                    e16 = ms16(C(x16[0], x16[1])), ef = mf(C(xf[0], xf[1]));
            ASSERT_TRUE(sameBits(o64[0], e64.real()) && sameBits(o64[1], e64.imag())) << k;
            ASSERT_EQ(o32[0], convertInt<int32_t>(e32.real(), 0));
            ASSERT_EQ(o32[1], convertInt<int32_t>(e32.imag(), 0));
            ASSERT_EQ(o16[0], convertInt<int16_t>(e16.real(), 1));
            ASSERT_EQ(o16[1], convertInt<int16_t>(e16.imag(), 1));
            ASSERT_TRUE(sameBits(of[0], static_cast<float>(ef.real())) &&
                        sameBits(of[1], static_cast<float>(ef.imag())));
        }
    }
}

// The values index kClassNames, which also supplies the readable suffix of each test's name;
// GetParam() == 5 in the step tests refers to the last of them.
INSTANTIATE_TEST_SUITE_P(Classes, IirTypedKernels, ::testing::Values(0, 2, 4, 5),
                         [](const ::testing::TestParamInfo<int>& i) { return vptest::kClassNames[i.param]; });
} // namespace
} // namespace KQ_UNITY_ID
