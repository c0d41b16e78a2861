// Magnitude and difference statistics beside the sum of squares, every class copy. The float kernels keep
// the sum of squares' lane pattern, so their bits are fixed: each is checked against a lane model at every
// count to past several blocks, every head split of the first array (including addresses that are not a
// multiple of the element size), arrays against inaccessible pages, and NaN payloads, zeros, infinities,
// overflow and denormals under every flush and rounding mode. The int16 kernels are exact: checked against
// 64-bit sums at every byte offset, with the integer limits.
#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "basic/stats_internal_copies.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;

enum class Op
{
    Sum,
    Max
};
enum class Elem
{
    Magnitude,
    Square,
    DiffMagnitude,
    DiffSquare
};

template <typename T> bool isTwo(Elem e)
{
    return e == Elem::DiffMagnitude || e == Elem::DiffSquare;
}

template <typename T> T quiet(T x)
{
    // The processor passes a NaN on with its quiet bit set.
    if constexpr (sizeof(T) == 4)
        return vptest::floatOf(vptest::bitsOf(x) | 0x00400000u);
    else
    {
        uint64_t b;
        std::memcpy(&b, &x, 8);
        b |= uint64_t{1} << 51;
        std::memcpy(&x, &b, 8);
        return x;
    }
}

// The accumulator's NaN wins a sum; a maximum follows the processor (the newcomer when either is NaN).
template <typename T> T combine(Op op, T acc, T v)
{
    if (op == Op::Sum)
        return std::isnan(acc) ? quiet(acc) : std::isnan(v) ? quiet(v) : acc + v;
    if constexpr (sizeof(T) == 4)
        return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(acc), _mm_set_ss(v)));
    else
        return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(acc), _mm_set_sd(v)));
}

template <typename T> T element(Elem e, T x, T y)
{
    switch (e)
    {
    case Elem::Magnitude:
        return std::fabs(x);
    case Elem::Square:
        return x * x;
    case Elem::DiffMagnitude:
        return std::fabs(x - y);
    default:
    {
        const T d = x - y;
        return d * d;
    }
    }
}

// The last steps of both lane patterns: two elements into lanes 0 and 1, then one into lane 0.
template <typename Put, typename T> void pairThenOne(const Put& put, T* A, size_t n, size_t i)
{
    if (n - i >= 2)
    {
        put(A, 0, i);
        put(A, 1, i + 1);
        i += 2;
    }
    if (n - i == 1)
        put(A, 0, i);
}

// float32 lanes: a head of h elements up to the first array's 16-byte boundary (when more than h are
// given), A and B over blocks of 8, a 4/2/1 tail into A, then (L1 . L3) . (L0 . L2) with Lk = Ak . Bk.
float modelF32(Op op, Elem e, const std::vector<float>& a, const std::vector<float>& b, uintptr_t addressA)
{
    float A[4] = {0, 0, 0, 0}, B[4] = {0, 0, 0, 0};
    const size_t n = a.size();
    size_t i = 0;
    const auto put = [&](float* lanes, int lane, size_t k)
    { lanes[lane] = combine(op, lanes[lane], element(e, a[k], b[k])); };
    if (addressA % 4 == 0 && addressA % 16 != 0)
    {
        const size_t h = (16 - addressA % 16) / 4;
        if (n > h)
        {
            put(A, 0, 0);
            if (h >= 2)
                put(A, 1, 1);
            if (h == 3)
                put(A, 0, 2);
            i = h;
        }
    }
    for (; n - i >= 8; i += 8)
        for (int j = 0; j < 4; ++j)
        {
            put(A, j, i + j);
            put(B, j, i + 4 + j);
        }
    if (n - i >= 4)
    {
        for (int j = 0; j < 4; ++j)
            put(A, j, i + j);
        i += 4;
    }
    pairThenOne(put, A, n, i);
    float L[4];
    for (int j = 0; j < 4; ++j)
        L[j] = combine(op, A[j], B[j]);
    return combine(op, combine(op, L[1], L[3]), combine(op, L[0], L[2]));
}

// float64 lanes: one head element at 8 past a 16-byte boundary, A and B over blocks of 4, a 2/1 tail into
// A, then (A0 . B0) . (A1 . B1).
double modelF64(Op op, Elem e, const std::vector<double>& a, const std::vector<double>& b, uintptr_t addressA)
{
    double A[2] = {0, 0}, B[2] = {0, 0};
    const size_t n = a.size();
    size_t i = 0;
    const auto put = [&](double* lanes, int lane, size_t k)
    { lanes[lane] = combine(op, lanes[lane], element(e, a[k], b[k])); };
    if (addressA % 16 == 8)
        put(A, 0, i++);
    for (; n - i >= 4; i += 4)
        for (int j = 0; j < 2; ++j)
        {
            put(A, j, i + j);
            put(B, j, i + 2 + j);
        }
    pairThenOne(put, A, n, i);
    return combine(op, combine(op, A[0], B[0]), combine(op, A[1], B[1]));
}

template <typename T> struct FloatDesign
{
    const char* name;
    Op op;
    Elem elem;
    void (*const* one)(const T*, uint32_t, T*); // copy tables, indexed by class
    void (*const* two)(const T*, const T*, uint32_t, T*);
};

const FloatDesign<float> kF32[] = {
    {"max_abs_f32", Op::Max, Elem::Magnitude, vpk_stat_max_abs_f32_copies, nullptr},
    {"sum_abs_f32", Op::Sum, Elem::Magnitude, vpk_stat_sum_abs_f32_copies, nullptr},
    {"max_abs_diff_f32", Op::Max, Elem::DiffMagnitude, nullptr, vpk_stat_max_abs_diff_f32_copies},
    {"sum_abs_diff_f32", Op::Sum, Elem::DiffMagnitude, nullptr, vpk_stat_sum_abs_diff_f32_copies},
    {"sum_squares_diff_f32", Op::Sum, Elem::DiffSquare, nullptr, vpk_stat_sum_squares_diff_f32_copies},
};
const FloatDesign<double> kF64[] = {
    {"max_abs_f64", Op::Max, Elem::Magnitude, vpk_stat_max_abs_f64_copies, nullptr},
    {"sum_abs_f64", Op::Sum, Elem::Magnitude, vpk_stat_sum_abs_f64_copies, nullptr},
    {"sum_squares_f64", Op::Sum, Elem::Square, vpk_stat_sum_squares_f64_copies, nullptr},
    {"max_abs_diff_f64", Op::Max, Elem::DiffMagnitude, nullptr, vpk_stat_max_abs_diff_f64_copies},
    {"sum_abs_diff_f64", Op::Sum, Elem::DiffMagnitude, nullptr, vpk_stat_sum_abs_diff_f64_copies},
    {"sum_squares_diff_f64", Op::Sum, Elem::DiffSquare, nullptr, vpk_stat_sum_squares_diff_f64_copies},
};

// Special rows: values sprinkled among ordinary ones (bit patterns of the element type).
struct Row
{
    const char* name;
    std::vector<double> specials; // as values; NaN payloads come from payloads below
    std::vector<uint64_t> payloads;
};
const Row kRows[] = {
    {"ordinary", {}, {}},
    {"nan payloads", {}, {1, 0x1234, 0xABCD}},
    {"zeros and infinities", {0.0, -0.0, INFINITY, -INFINITY}, {}},
    {"overflow", {3e38, -3e38, 1.7e308, -1.7e308, 2e19, 1.9e19}, {}},
    {"denormals", {1e-40, -1e-41, 1.2e-38, 4e-320, -2.3e-308, 1.1e-19}, {}},
};

template <typename T> T nanWith(uint64_t payload, bool negative)
{
    if constexpr (sizeof(T) == 4)
        return vptest::floatOf((negative ? 0xFF800000u : 0x7F800000u) |
                               static_cast<uint32_t>(payload & 0x3FFFFF));
    else
    {
        const uint64_t bits =
            (negative ? 0xFFF0000000000000ull : 0x7FF0000000000000ull) | (payload & 0x7FFFFFFFFFFFFull);
        T x;
        std::memcpy(&x, &bits, 8);
        return x;
    }
}

template <typename T> std::vector<T> valuesFor(const Row& row, size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<T> mant(-1, 1);
    std::uniform_int_distribution<int> expo(-6, 6);
    std::vector<T> v(n);
    for (T& x : v)
    {
        x = std::ldexp(mant(gen), expo(gen));
        if (gen() % 4 != 0)
            continue;
        if (!row.payloads.empty())
            x = nanWith<T>(row.payloads[gen() % row.payloads.size()], gen() % 2 == 0);
        else if (!row.specials.empty())
            x = static_cast<T>(row.specials[gen() % row.specials.size()]);
    }
    return v;
}

// An array of T at a byte offset: starting just after an inaccessible page (offset counted from it), or,
// with atEnd, ending just before one (the start then follows the length).
template <typename T> class Guarded
{
  public:
    Guarded(const std::vector<T>& v, size_t offset, bool atEnd)
        : bytes_(v.size() * sizeof(T), atEnd ? 0 : offset, !atEnd)
    {
        std::memcpy(bytes_.data(), v.data(), v.size() * sizeof(T));
    }
    const T* data() { return reinterpret_cast<const T*>(bytes_.data()); }

  private:
    GuardedBuffer<unsigned char> bytes_;
};

template <typename T> bool sameResult(T got, T want)
{
    return std::memcmp(&got, &want, sizeof(T)) == 0;
}

class NormTyped : public vptest::ClassCopies
{
  protected:
    template <typename T, typename Model>
    void checkFloat(const FloatDesign<T>& d, const std::vector<T>& a, const std::vector<T>& b, size_t offA,
                    size_t offB, bool atEnd, Model model)
    {
        Guarded<T> ga(a, offA, atEnd), gb(b, offB, atEnd);
        const uintptr_t address = reinterpret_cast<uintptr_t>(ga.data());
        const T want = model(d.op, d.elem, a, isTwo<T>(d.elem) ? b : a, address);
        T got = -7;
        const int c = GetParam();
        if (isTwo<T>(d.elem))
            d.two[c](ga.data(), gb.data(), static_cast<uint32_t>(a.size()), &got);
        else
            d.one[c](ga.data(), static_cast<uint32_t>(a.size()), &got);
        ASSERT_TRUE(sameResult(got, want))
            << d.name << " n=" << a.size() << " address mod 16 " << address % 16 << " offB=" << offB
            << " atEnd=" << atEnd << " got " << got << " want " << want << " mxcsr " << std::hex
            << _mm_getcsr();
    }

    template <typename T, typename Model, size_t N>
    void allCounts(const FloatDesign<T> (&designs)[N], std::initializer_list<size_t> offsets, Model model)
    {
        for (const auto& d : designs)
            for (size_t n = 1; n <= 70; n += n < 41 ? 1 : 29)
            {
                const std::vector<T> a = valuesFor<T>(kRows[0], n, static_cast<uint32_t>(n)),
                                     b = valuesFor<T>(kRows[0], n, static_cast<uint32_t>(n + 1000));
                for (size_t offA : offsets)
                    for (size_t offB : {offA, (offA + 4) % 16})
                    {
                        checkFloat(d, a, b, offA, offB, false, model);
                        if (HasFatalFailure())
                            return;
                    }
                checkFloat(d, a, b, 0, 0, true, model);
                if (HasFatalFailure())
                    return;
            }
    }

    template <typename T, typename Model, size_t N>
    void specialRows(const FloatDesign<T> (&designs)[N], Model model)
    {
        // Default, flush-to-zero, denormals-are-zero, both; then the three directed rounding modes.
        for (uint32_t mode : {0x1F80u, 0x9F80u, 0x1FC0u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u})
            for (const Row& row : kRows)
                for (const auto& d : designs)
                    for (size_t n : {1, 3, 9, 17, 40})
                        for (int seed = 0; seed < 3; ++seed)
                        {
                            SCOPED_TRACE(row.name);
                            const auto s = static_cast<uint32_t>(mode + n * 10 + static_cast<size_t>(seed));
                            const std::vector<T> a = valuesFor<T>(row, n, s), b = valuesFor<T>(row, n, s + 7);
                            vptest::MxcsrGuard guard(mode);
                            for (size_t off : {0, 4, 8})
                                checkFloat(d, a, b, off, 8 - off, false, model);
                            if (HasFatalFailure())
                                return;
                        }
    }
};

TEST_P(NormTyped, Float32MatchesLaneModel)
{
    allCounts(kF32, {0, 4, 8, 12, 2}, modelF32);
}

TEST_P(NormTyped, Float64MatchesLaneModel)
{
    allCounts(kF64, {0, 8, 4, 2}, modelF64);
}

TEST_P(NormTyped, SpecialValuesUnderEveryMode)
{
    specialRows(kF32, modelF32);
    specialRows(kF64, modelF64);
}

// The lane pattern shows in the bits: the nine values {2^24, 1, ..., 1}, aligned, give 2^24 + 6 (the ones
// meet in lanes before they reach 2^24; only the tail's one is lost), where a running sum stays at 2^24.
TEST_P(NormTyped, LanePatternShowsInTheSum)
{
    std::vector<float> x(9, 1.0f);
    x[0] = 16777216.0f;
    Guarded<float> g(x, 0, false);
    float got = 0;
    copyOf(vpk_stat_sum_abs_f32_copies)(g.data(), 9, &got);
    EXPECT_EQ(got, 16777222.0f);
    // A NaN among the maxima need not reach the result: the newcomer wins when either is NaN.
    std::vector<float> m = {std::nanf(""), 2.0f};
    Guarded<float> gm(m, 0, false);
    copyOf(vpk_stat_max_abs_f32_copies)(gm.data(), 2, &got);
    EXPECT_TRUE(std::isnan(got) || got == 2.0f);
}

// int16: exact results against 64-bit sums at every byte offset, the arrays against inaccessible pages.
TEST_P(NormTyped, Int16IsExact)
{
    std::mt19937 gen(5);
    for (size_t n = 1; n <= 80; ++n)
        for (int limits = 0; limits < 2; ++limits)
        {
            std::vector<int16_t> a(n), b(n);
            for (size_t i = 0; i < n; ++i)
            {
                const int16_t ends[] = {-32768, 32767, 0, -1};
                a[i] = limits ? ends[gen() % 4] : static_cast<int16_t>(gen());
                b[i] = limits ? ends[gen() % 4] : static_cast<int16_t>(gen());
            }
            int64_t lo = 0, hi = 0, maxDiff = 0, sumDiff = 0;
            uint64_t sumAbs = 0, sumSq = 0, sumSqDiff = 0;
            lo = hi = a[0];
            for (size_t i = 0; i < n; ++i)
            {
                lo = std::min<int64_t>(lo, a[i]);
                hi = std::max<int64_t>(hi, a[i]);
                sumAbs += static_cast<uint64_t>(std::abs(int64_t{a[i]}));
                sumSq += static_cast<uint64_t>(int64_t{a[i]} * a[i]);
                const int64_t d = int64_t{a[i]} - b[i];
                maxDiff = std::max(maxDiff, std::abs(d));
                sumDiff += std::abs(d);
                sumSqDiff += static_cast<uint64_t>(d * d);
            }
            for (size_t offset = 0; offset < 16; ++offset)
                for (bool atEnd : {false, true})
                {
                    Guarded<int16_t> ga(a, offset, atEnd), gb(b, 15 - offset, atEnd);
                    const auto count = static_cast<uint32_t>(n);
                    int32_t r32 = -1;
                    int64_t r64 = -1;
                    copyOf(vpk_stat_max_abs_s16_copies)(ga.data(), count, &r32);
                    ASSERT_EQ(r32, std::max(-lo, hi)) << n << " " << offset;
                    copyOf(vpk_stat_sum_abs_s16_copies)(ga.data(), count, &r32);
                    ASSERT_EQ(static_cast<uint32_t>(r32), static_cast<uint32_t>(sumAbs))
                        << n << " " << offset;
                    copyOf(vpk_stat_sum_squares_s16_copies)(ga.data(), count, &r64);
                    ASSERT_EQ(static_cast<uint64_t>(r64), sumSq) << n << " " << offset;
                    copyOf(vpk_stat_max_abs_diff_s16_copies)(ga.data(), gb.data(), count, &r64);
                    ASSERT_EQ(r64, maxDiff) << n << " " << offset;
                    copyOf(vpk_stat_sum_abs_diff_s16_copies)(ga.data(), gb.data(), count, &r64);
                    ASSERT_EQ(r64, sumDiff) << n << " " << offset;
                    copyOf(vpk_stat_sum_squares_diff_s16_copies)(ga.data(), gb.data(), count, &r64);
                    ASSERT_EQ(static_cast<uint64_t>(r64), sumSqDiff) << n << " " << offset;
                }
        }
}

// The magnitude sum is 32 bits wide: 2^17 elements of -32768 wrap to 0, one more gives 32768. Pairs of
// -32768 squares (2^31 each, beyond int32) still add exactly.
TEST_P(NormTyped, Int16Limits)
{
    const std::vector<int16_t> low(131073, -32768);
    int32_t r32 = -1;
    int64_t r64 = -1;
    copyOf(vpk_stat_sum_abs_s16_copies)(low.data(), 131072, &r32);
    EXPECT_EQ(r32, 0);
    copyOf(vpk_stat_sum_abs_s16_copies)(low.data(), 131073, &r32);
    EXPECT_EQ(r32, 32768);
    copyOf(vpk_stat_max_abs_s16_copies)(low.data(), 9, &r32);
    EXPECT_EQ(r32, 32768);
    copyOf(vpk_stat_sum_squares_s16_copies)(low.data(), 131073, &r64);
    EXPECT_EQ(r64, int64_t{131073} << 30);
    const std::vector<int16_t> high(17, 32767);
    copyOf(vpk_stat_max_abs_diff_s16_copies)(high.data(), low.data(), 17, &r64);
    EXPECT_EQ(r64, 65535);
    copyOf(vpk_stat_sum_squares_diff_s16_copies)(high.data(), low.data(), 17, &r64);
    EXPECT_EQ(r64, int64_t{17} * 65535 * 65535);
}

VP_INSTANTIATE_ALL_COPIES(NormTyped);
} // namespace
} // namespace KQ_UNITY_ID
