// Complex float64 multiply-accumulate, classes 0 to 4: every element accumulates first, one rounded float64
// operation per step with the operands in the written order, so results (NaN payloads included) match a
// scalar model bit for bit at every count through 40, every 4-byte offset of the three arrays, the
// destination ending at an inaccessible page, with flush-to-zero and denormals-are-zero off and on.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "basic/data_typed_copies.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;

class MulAccC64 : public ClassCopies
{
};

// One float64 operation as the processor does it: the first NaN operand's payload comes out quietened, an
// invalid operation gives the default NaN.
template <typename F> double op(double x, double y, F f)
{
    if (std::isnan(x))
        return doubleOf(bitsOfD(x) | 0x0008000000000000ull);
    if (std::isnan(y))
        return doubleOf(bitsOfD(y) | 0x0008000000000000ull);
    return f(runtime(x), runtime(y));
}
double add(double x, double y)
{
    return op(x, y, [](double p, double q) { return p + q; });
}
double sub(double x, double y)
{
    return op(x, y, [](double p, double q) { return p - q; });
}
double mul(double x, double y)
{
    return op(x, y, [](double p, double q) { return p * q; });
}

// Accumulator first: (ar br + dr) - ai bi, (ai br + di) + ar bi.
void model(const double a[2], const double b[2], double d[2])
{
    const double re = sub(add(mul(a[0], b[0]), d[0]), mul(a[1], b[1]));
    const double im = add(add(mul(a[1], b[0]), d[1]), mul(a[0], b[1]));
    d[0] = re, d[1] = im;
}

// Rows of special values, each operand triple (a, b, accumulator) planted among random values.
struct Row
{
    double a[2], b[2], d[2];
};
const double kInf = std::numeric_limits<double>::infinity();
const double kDenorm = doubleOf(0x000000000000BEEFull);
const double kNanA = doubleOf(0x7FF0000000001234ull), kNanB = doubleOf(0xFFF8000000005678ull);
const Row kRows[] = {
    {{1, 2}, {3, 4}, {1, 1}},                   // (1, 2)(3, 4) + (1, 1) = (-4, 11)
    {{1, 1}, {1, 1}, {0x1p-54, 0}},             // accumulator first: (0, 2), product first would keep 2^-54
    {{kNanA, 1}, {kNanB, 2}, {3, 4}},           // two NaNs meet: the first operand's payload
    {{1, kNanB}, {2, 3}, {kNanA, 0}},           // NaN accumulator against a NaN product term
    {{kInf, 0}, {0, 1}, {1, 1}},                // infinity times zero: the default NaN
    {{-0.0, -0.0}, {0.0, -0.0}, {-0.0, -0.0}},  // signed zeros
    {{kDenorm, 1}, {1, kDenorm}, {kDenorm, 0}}, // denormals: flushed or kept as the thread says
    {{1e300, 1e300}, {1e300, -1e300}, {0, 0}},  // overflow to infinities
};

TEST_P(MulAccC64, MatchesTheModelBitForBit)
{
    std::mt19937 gen(21);
    std::uniform_real_distribution<double> value(-4, 4);
    for (uint32_t mode : {0x1F80u, 0x9FC0u}) // FTZ and DAZ off, then on
    {
        MxcsrGuard m(mode);
        for (size_t count = 1; count <= 40; ++count)
            for (size_t offsets = 0; offsets < 64; ++offsets)
            {
                const size_t oa = 4 * (offsets % 4), ob = 4 * (offsets / 4 % 4), od = 4 * (offsets / 16);
                Placed<double> a(2 * count, oa), b(2 * count, ob);
                // The destination ends od bytes before an inaccessible page.
                GuardedBuffer<unsigned char> dBytes(16 * count + od, 0);
                auto* d = reinterpret_cast<double*>(dBytes.data());
                std::vector<double> av(2 * count), bv(2 * count), dv(2 * count);
                for (size_t i = 0; i < 2 * count; ++i)
                    av[i] = value(gen), bv[i] = value(gen), dv[i] = value(gen);
                const Row& r = kRows[(count + offsets) % std::size(kRows)];
                const size_t at = gen() % count;
                for (int k = 0; k < 2; ++k)
                    av[2 * at + k] = r.a[k], bv[2 * at + k] = r.b[k], dv[2 * at + k] = r.d[k];
                a.fill(av), b.fill(bv);
                std::memcpy(d, dv.data(), 16 * count);
                std::vector<double> want = dv;
                for (size_t i = 0; i < count; ++i)
                    model(&av[2 * i], &bv[2 * i], &want[2 * i]);
                copyOf(vpk_vec_mul_acc_c64_copies)(a.data(), b.data(), d, static_cast<int32_t>(count));
                ASSERT_EQ(std::memcmp(d, want.data(), 16 * count), 0)
                    << "count " << count << " offsets " << oa << " " << ob << " " << od << " mxcsr "
                    << std::hex << mode;
                ASSERT_TRUE(std::all_of(dBytes.data() + 16 * count, dBytes.data() + dBytes.size(),
                                        [](unsigned char c) { return c == 0; }));
            }
    }
}

VP_INSTANTIATE_CLASSES_0_TO_4(MulAccC64);
} // namespace
} // namespace KQ_UNITY_ID
