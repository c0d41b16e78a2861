// Unrolled FFT kernels of classes 4 and 5: complex and real, forward and inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fft/fft_small_copies.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "primitives/fft/fft_reference.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
// The order of the enumerators matters: name() uses the value as an index into its table of texts.
enum class Kind
{
    ComplexForward,
    ComplexInverse,
    RealForward,
    RealInverse
};

// One transform as one class runs it. Both pointers come from the same kCopies row at index cls,
// so a single reference result serves the plain and the scaled kernel.
struct Kernel
{
    Kind kind;
    int order;
    VpFftKernel plain;
    VpFftScaledKernel scaled;
    int cls; // 4 or 5
};

// The copies classes 0 to 5 run of one transform; the one- and two-point kernels serve both directions.
struct Copies
{
    Kind kind;
    int order;
    // Points to an array indexed by class; ownKernels() reads entries 0, 4 and 5.
    const VpFftKernel* plain;
    const VpFftScaledKernel* scaled;
};

// Complex rows run to order 6, real ones to order 5. Orders 0 and 1 list the same arrays for both
// directions because the sign of the exponent has no effect there: the twiddles are 1 and -1, and
// two points give (a + b, a - b) either way.
const Copies kCopies[] = {
    {Kind::ComplexForward, 0, vpk_fft_complex_order0_c32_copies, vpk_fft_complex_order0_scaled_c32_copies},
    {Kind::ComplexInverse, 0, vpk_fft_complex_order0_c32_copies, vpk_fft_complex_order0_scaled_c32_copies},
    {Kind::ComplexForward, 1, vpk_fft_complex_order1_c32_copies, vpk_fft_complex_order1_scaled_c32_copies},
    {Kind::ComplexInverse, 1, vpk_fft_complex_order1_c32_copies, vpk_fft_complex_order1_scaled_c32_copies},
    {Kind::RealForward, 0, vpk_fft_real_order0_f32_copies, vpk_fft_real_order0_scaled_f32_copies},
    {Kind::RealInverse, 0, vpk_fft_real_order0_f32_copies, vpk_fft_real_order0_scaled_f32_copies},
    {Kind::RealForward, 1, vpk_fft_real_order1_f32_copies, vpk_fft_real_order1_scaled_f32_copies},
    {Kind::RealInverse, 1, vpk_fft_real_order1_f32_copies, vpk_fft_real_order1_scaled_f32_copies},
    {Kind::ComplexForward, 2, vpk_fft_complex_forward_order2_c32_copies,
     vpk_fft_complex_forward_order2_scaled_c32_copies},
    {Kind::ComplexInverse, 2, vpk_fft_complex_inverse_order2_c32_copies,
     vpk_fft_complex_inverse_order2_scaled_c32_copies},
    {Kind::RealForward, 2, vpk_fft_real_forward_order2_f32_copies,
     vpk_fft_real_forward_order2_scaled_f32_copies},
    {Kind::RealInverse, 2, vpk_fft_real_inverse_order2_f32_copies,
     vpk_fft_real_inverse_order2_scaled_f32_copies},
    {Kind::ComplexForward, 3, vpk_fft_complex_forward_order3_c32_copies,
     vpk_fft_complex_forward_order3_scaled_c32_copies},
    {Kind::ComplexInverse, 3, vpk_fft_complex_inverse_order3_c32_copies,
     vpk_fft_complex_inverse_order3_scaled_c32_copies},
    {Kind::RealForward, 3, vpk_fft_real_forward_order3_f32_copies,
     vpk_fft_real_forward_order3_scaled_f32_copies},
    {Kind::RealInverse, 3, vpk_fft_real_inverse_order3_f32_copies,
     vpk_fft_real_inverse_order3_scaled_f32_copies},
    {Kind::ComplexForward, 4, vpk_fft_complex_forward_order4_c32_copies,
     vpk_fft_complex_forward_order4_scaled_c32_copies},
    {Kind::ComplexInverse, 4, vpk_fft_complex_inverse_order4_c32_copies,
     vpk_fft_complex_inverse_order4_scaled_c32_copies},
    {Kind::RealForward, 4, vpk_fft_real_forward_order4_f32_copies,
     vpk_fft_real_forward_order4_scaled_f32_copies},
    {Kind::RealInverse, 4, vpk_fft_real_inverse_order4_f32_copies,
     vpk_fft_real_inverse_order4_scaled_f32_copies},
    {Kind::ComplexForward, 5, vpk_fft_complex_forward_order5_c32_copies,
     vpk_fft_complex_forward_order5_scaled_c32_copies},
    {Kind::ComplexInverse, 5, vpk_fft_complex_inverse_order5_c32_copies,
     vpk_fft_complex_inverse_order5_scaled_c32_copies},
    {Kind::RealForward, 5, vpk_fft_real_forward_order5_f32_copies,
     vpk_fft_real_forward_order5_scaled_f32_copies},
    {Kind::RealInverse, 5, vpk_fft_real_inverse_order5_f32_copies,
     vpk_fft_real_inverse_order5_scaled_f32_copies},
    {Kind::ComplexForward, 6, vpk_fft_complex_forward_order6_c32_copies,
     vpk_fft_complex_forward_order6_scaled_c32_copies},
    {Kind::ComplexInverse, 6, vpk_fft_complex_inverse_order6_c32_copies,
     vpk_fft_complex_inverse_order6_scaled_c32_copies},
};

// Every kernel of the two classes' own: the class runs another copy than the baseline one, plain or scaled.
std::vector<Kernel> ownKernels()
{
    // Copies are told apart by address. A row is kept when either pointer differs from the
    // baseline, so the other pointer of a listed kernel may still be the baseline copy.
    std::vector<Kernel> list;
    for (int cls : {4, 5})
        for (const Copies& c : kCopies)
            if (c.plain[cls] != c.plain[0] || c.scaled[cls] != c.scaled[0])
                list.push_back({c.kind, c.order, c.plain[cls], c.scaled[cls], cls});
    return list;
}
// Filled during static initialisation. It has to stay below kCopies, since objects in one source
// file are initialised in the order of their definitions.
const std::vector<Kernel> kKernels = ownKernels();

bool isComplex(const Kernel& k)
{
    return k.kind == Kind::ComplexForward || k.kind == Kind::ComplexInverse;
}
// Floats the kernel reads and writes.
int floats(const Kernel& k)
{
    // At order 5 a complex kernel handles 2 << 5 = 64 floats and a real one 32. The real count
    // holds in both directions because the half spectrum is packed into N floats.
    return (isComplex(k) ? 2 : 1) << k.order;
}
bool runnable(const Kernel& k)
{
    return vptest::canRun(k.cls);
}
std::string name(const Kernel& k)
{
    // Listed in the order of Kind, whose value is the index.
    static const char* const kinds[] = {"complex forward", "complex inverse", "real forward", "real inverse"};
    return std::string(kinds[static_cast<int>(k.kind)]) + " order " + std::to_string(k.order) + " class " +
           std::to_string(k.cls);
}

// The exact result in the kernel's output layout.
std::vector<long double> reference(const Kernel& k, const std::vector<float>& x)
{
    const int n = 1 << k.order;
    std::vector<long double> out(floats(k));
    if (isComplex(k))
    {
        std::vector<vptest::CLD> c(n);
        for (int j = 0; j < n; ++j)
            c[j] = {x[2 * j], x[2 * j + 1]};
        const auto y = vptest::referenceDft(c, k.kind == Kind::ComplexForward ? -1 : +1);
        for (int j = 0; j < n; ++j)
        {
            out[2 * j] = y[j].real();
            out[2 * j + 1] = y[j].imag();
        }
    }
    else if (k.kind == Kind::RealForward)
    {
        const auto y = vptest::referenceRealForward(x);
        // For real input the bins 0 and N/2 have no imaginary part, so their real parts share the
        // first two floats. With N = 8 the layout is X0, X4, re1, im1, re2, im2, re3, im3. With N
        // = 1 there is just one output float, hence the check before out[1].
        out[0] = y[0].real();
        if (n > 1)
            out[1] = y[n / 2].real();
        for (int j = 1; j < n / 2; ++j)
        {
            out[2 * j] = y[j].real();
            out[2 * j + 1] = y[j].imag();
        }
    }
    else
    {
        // Packed (X0, X[N/2], re1, im1, ...) to the (re, im) pairs of bins 0 .. N/2 the reference reads.
        std::vector<float> half(n + 2, 0.0f);
        // Bin N/2 moves from float 1 to float N, while bins 1 to N/2 - 1 already sit where the
        // reference reads them. For N = 8, x[1] goes to half[8] and x[2] to x[7] keep their index.
        // The imaginary slots of bins 0 and N/2 stay zero.
        half[0] = x[0];
        if (n > 1)
            half[n] = x[1];
        for (int j = 2; j < n; ++j)
            half[j] = x[j];
        const auto y = vptest::referenceRealInverse(half);
        for (int j = 0; j < n; ++j)
            out[j] = y[j].real();
    }
    return out;
}

// The factor scales the exact values, not the measured ones, so a scaled kernel is judged against
// factor times the transform. At least one value in want has to be nonzero for the quotient to
// mean anything.
double relativeError(const std::vector<float>& got, const std::vector<long double>& want, long double factor)
{
    long double num = 0, den = 0;
    for (size_t i = 0; i < want.size(); ++i)
    {
        const long double d = got[i] - factor * want[i];
        num += d * d;
        den += factor * want[i] * factor * want[i];
    }
    return static_cast<double>(std::sqrt(num / den));
}

// Stricter than ==, since 0 and -0 differ here, and it accepts equal NaN patterns, which == would
// reject. The count is in floats.
bool sameBits(const float* a, const float* b, int count)
{
    return std::memcmp(a, b, sizeof(float) * count) == 0;
}

using Buffer = vptest::AlignedFloats;

// Runs out of place, with an output as long as the input because a kernel reads and writes the
// same number of floats. Any floats beyond the kernel's length remain zero in the result.
std::vector<float> run(VpFftKernel kernel, std::vector<float> x)
{
    std::vector<float> y(x.size());
    kernel(x.data(), y.data());
    return y;
}
std::vector<float> run(VpFftScaledKernel kernel, std::vector<float> x, float factor)
{
    std::vector<float> y(x.size());
    kernel(x.data(), y.data(), factor);
    return y;
}

// The worked values below are compared with ==, so the kernels have to produce exactly this float
// for the square root of two.
const float kSqrt2 = 1.41421356f;
} // namespace

TEST(FftWideSmall, AgreesWithTheDft)
{
    for (const Kernel& k : kKernels)
    {
        if (!runnable(k))
            continue;
        // The seed depends on the order alone, so kernels of equal order and length get the same
        // input in both classes.
        const std::vector<float> x = vptest::randomFloats(floats(k), 7 + k.order);
        const auto want = reference(k, x);
        // The allowance on top of fftBound matters most at small orders: order 0 gets 2e-7 + 1e-7
        // = 3e-7, order 5 gets 1.1e-6. The scaled check has more room, as 0.3f differs from 0.3L
        // by about 4e-8 relative before any arithmetic is done.
        EXPECT_LT(relativeError(run(k.plain, x), want, 1), vptest::fftBound(k.order) + 1e-7) << name(k);
        EXPECT_LT(relativeError(run(k.scaled, x, 0.3f), want, 0.3L), vptest::fftBound(k.order) + 2e-7)
            << name(k) << ", scaled";
    }
}

TEST(FftWideSmall, ImpulseAndConstantAreExact)
{
    for (const Kernel& k : kKernels)
    {
        if (!runnable(k))
            continue;
        const int n = 1 << k.order, count = floats(k);
        std::vector<float> x(count, 0.0f);
        // The spectrum 1 in bin 0 is the impulse's counterpart for a real inverse: ones out.
        x[0] = 1.0f;
        const auto y = run(k.plain, x);
        const bool complexOut = isComplex(k) || k.kind == Kind::RealForward;
        for (int i = 0; i < count; ++i)
        {
            // Odd floats are imaginary parts and must be zero, except float 1 of a real forward
            // transform, which holds the real bin N/2 and is 1 for an impulse. A real inverse
            // yields samples only, so all its floats are 1.
            const bool imaginary = complexOut && (i & 1) != 0 && !(k.kind == Kind::RealForward && i == 1);
            EXPECT_EQ(y[i], imaginary ? 0.0f : 1.0f) << name(k) << " float " << i;
        }
        // Ones in a packed half spectrum are not a constant signal, so the second half of the test
        // does not apply to a real inverse.
        if (k.kind == Kind::RealInverse)
            continue;
        // Ones in: N in X[0], zero elsewhere.
        for (int i = 0; i < count; i += isComplex(k) ? 2 : 1)
            x[i] = 1.0f;
        // The complex input has ones in its real parts only, the odd floats still being zero from
        // the start. Order 5 therefore gives 32 in float 0 and zero in the rest, the packed bin
        // N/2 included.
        const auto z = run(k.plain, x);
        EXPECT_EQ(z[0], static_cast<float>(n)) << name(k);
        for (int i = 1; i < count; ++i)
            EXPECT_EQ(z[i], 0.0f) << name(k) << " float " << i;
    }
}

TEST(FftWideSmall, InverseWorkedValues)
{
    if (!vptest::canRun(4))
        GTEST_SKIP();
    // Inverse sign: x1 = 1 gives 1, i, -1, -i.
    for (auto kernel : {vpk_fft_complex_inverse_order2_c32_sse41, vpk_fft_complex_inverse_order2_c32_avx})
    {
        // The test as a whole needs class 4 only, so each AVX kernel is guarded by its own check
        // for class 5.
        if (kernel == vpk_fft_complex_inverse_order2_c32_avx && !vptest::canRun(5))
            continue;
        EXPECT_EQ(run(kernel, {0, 0, 1, 0, 0, 0, 0, 0}), (std::vector<float>{1, 0, 0, 1, -1, 0, 0, -1}));
    }
    struct Case
    {
        std::vector<float> packed, samples;
    };
    // Input is packed as X0, X4, re1, im1 and so on. Sample j is X0 + (-1)^j X4 plus twice the
    // real part of each inner bin's term: re1 = 1 gives 2 cos(pi j / 4), so sample 1 is the square
    // root of two, and im1 = 1 gives -2 sin(pi j / 4), so sample 2 is -2.
    const Case eight[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {{0, 1, 0, 0, 0, 0, 0, 0}, {1, -1, 1, -1, 1, -1, 1, -1}},
        {{0, 0, 1, 0, 0, 0, 0, 0}, {2, kSqrt2, 0, -kSqrt2, -2, -kSqrt2, 0, kSqrt2}},
        {{0, 0, 0, 1, 0, 0, 0, 0}, {0, -kSqrt2, -2, -kSqrt2, 0, kSqrt2, 2, kSqrt2}},
    };
    for (const Case& c : eight)
    {
        EXPECT_EQ(run(vpk_fft_real_inverse_order3_f32_sse41, c.packed), c.samples);
        if (vptest::canRun(5))
        {
            EXPECT_EQ(run(vpk_fft_real_inverse_order3_f32_avx, c.packed), c.samples);
        }
    }
    EXPECT_EQ(run(vpk_fft_real_inverse_order3_scaled_f32_sse41, eight[0].packed, 0.125f),
              std::vector<float>(8, 0.125f));
    if (!vptest::canRun(5))
        return;
    // With four points the packing is X0, X2, re1, im1, so the two inputs give 2 cos(pi j / 2) and
    // -2 sin(pi j / 2).
    EXPECT_EQ(run(vpk_fft_real_inverse_order2_f32_avx, {0, 0, 1, 0}), (std::vector<float>{2, 0, -2, 0}));
    EXPECT_EQ(run(vpk_fft_real_inverse_order2_f32_avx, {0, 0, 0, 1}), (std::vector<float>{0, -2, 0, 2}));
    // 64 complex points take 128 floats. The factor 1/64 is a power of two, so the expected value
    // is exact and can be compared with ==.
    std::vector<float> impulse(128, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run(vpk_fft_complex_inverse_order6_scaled_c32_avx, impulse, 1.0f / 64);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(y[i], (i & 1) != 0 ? 0.0f : 1.0f / 64) << i;
}

TEST(FftWideSmall, InPlaceOffsetAndScaleGiveTheSameBits)
{
    for (const Kernel& k : kKernels)
    {
        if (!runnable(k))
            continue;
        const int count = floats(k);
        const std::vector<float> x = vptest::randomFloats(count, 11 + k.order);
        Buffer a(count), b(count);
        k.plain(x.data(), a.data());
        // Offsets count floats: 2 moves the data by one complex value, an odd offset by half of
        // one, so results may not depend on how the data is aligned.
        for (int off : {0, 1, 2, 3, 5, 7})
        {
            float* shifted = b.data() + off;
            std::memcpy(shifted, x.data(), sizeof(float) * count);
            // Source and destination are the same here, so a kernel must have loaded each input
            // before a store overwrites it.
            k.plain(shifted, shifted);
            EXPECT_TRUE(sameBits(a.data(), shifted, count)) << name(k) << " offset " << off;
            // The plain call has replaced the input with its output, so the samples are copied in
            // again before the scaled kernel runs.
            std::memcpy(shifted, x.data(), sizeof(float) * count);
            k.scaled(shifted, shifted, 1.0f);
            EXPECT_TRUE(sameBits(a.data(), shifted, count)) << name(k) << ", scaled, offset " << off;
        }
        // A power-of-two factor scales every value exactly.
        const auto quarter = run(k.scaled, x, 0.25f);
        // This holds wherever in the kernel the factor is applied, since multiplying by 0.25
        // changes just the exponent of these values.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(quarter[i], a.data()[i] * 0.25f) << name(k) << " float " << i;
    }
}

TEST(FftWideSmall, ClassTwinsAgreeBitForBit)
{
    if (!vptest::canRun(5))
        GTEST_SKIP();
    for (const Kernel& k4 : kKernels)
    {
        if (k4.cls != 4)
            continue;
        const Kernel* k5 = nullptr;
        // Finds the class 5 entry of the same kind and order, the one whose results are comparable
        // with k4's.
        for (const Kernel& k : kKernels)
            if (k.cls == 5 && k.order == k4.order && k.kind == k4.kind)
                k5 = &k;
        const std::vector<float> x = vptest::randomFloats(floats(k4), 3 + k4.order);
        EXPECT_TRUE(run(k4.plain, x) == run(k5->plain, x)) << name(k4);
        // 0.1 is not a power of two, so each product rounds and the stage at which the factor
        // enters can show in the last bits. That is why the larger complex kernels get a tolerance
        // below instead of equality.
        const auto a = run(k4.scaled, x, 0.1f), b = run(k5->scaled, x, 0.1f);
        // The factor enters at another stage in the scaled complex 16- and 32-point kernels.
        if (!isComplex(k4) || k4.order < 4)
            EXPECT_TRUE(a == b) << name(k4) << ", scaled";
        else
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_NEAR(a[i], b[i], 1e-6) << name(k4) << ", scaled";
    }
}

// Class 4 takes its smallest kernels from the baseline set (shared by classes 0-4); class 5's own twins give
// the same bits in every rounding mode, scaled or not, values near the largest float included.
TEST(FftWideSmall, BaselineTwinsAgreeBitForBit)
{
    if (!vptest::canRun(5))
        GTEST_SKIP();
    // Pairs the baseline and the class 5 kernel of one transform; Scaled does the same for the
    // kernels that take a factor.
    struct Plain
    {
        VpFftKernel base, wide;
        const char* name;
    };
    struct Scaled
    {
        VpFftScaledKernel base, wide;
        const char* name;
    };
    const Plain plain[] = {
        {vpk_fft_real_order1_f32_sse2, vpk_fft_real_order1_f32_avx, "real order 1"},
        {vpk_fft_real_forward_order2_f32_sse2, vpk_fft_real_forward_order2_f32_avx, "real forward order 2"},
        {vpk_fft_real_inverse_order2_f32_sse2, vpk_fft_real_inverse_order2_f32_avx, "real inverse order 2"},
        {vpk_fft_complex_order1_c32_sse2, vpk_fft_complex_order1_c32_avx, "complex order 1"},
    };
    const Scaled scaled[] = {
        {vpk_fft_real_order0_scaled_f32_sse2, vpk_fft_real_order0_scaled_f32_avx, "real order 0"},
        {vpk_fft_real_order1_scaled_f32_sse2, vpk_fft_real_order1_scaled_f32_avx, "real order 1"},
        {vpk_fft_real_forward_order2_scaled_f32_sse2, vpk_fft_real_forward_order2_scaled_f32_avx,
         "real forward order 2"},
        {vpk_fft_real_inverse_order2_scaled_f32_sse2, vpk_fft_real_inverse_order2_scaled_f32_avx,
         "real inverse order 2"},
        {vpk_fft_complex_order0_scaled_c32_sse2, vpk_fft_complex_order0_scaled_c32_avx, "complex order 0"},
        {vpk_fft_complex_order1_scaled_c32_sse2, vpk_fft_complex_order1_scaled_c32_avx, "complex order 1"},
    };
    // Each row has four floats, enough for the longest kernel listed. Shorter ones leave the tail
    // of both outputs zero, so comparing the whole row is still valid. The last two rows overflow:
    // 1e38 four times sums to 4e38, above the largest float of about 3.4e38.
    const std::vector<std::vector<float>> rows = {vptest::randomFloats(4, 5),
                                                  {1.5f, 0.1f, -2.0f, 0.1f},
                                                  {1e38f, 1e38f, 1e38f, 1e38f},
                                                  {3e38f, -3e38f, 3e38f, 3e38f}};
    // The values differ only in bits 13 and 14, the rounding field of MXCSR: to nearest, down, up
    // and toward zero. 0x3F80, for one, is 0x1F80 with bit 13 (0x2000) set.
    for (const uint32_t mode : {0x1F80u, 0x3F80u, 0x5F80u, 0x7F80u})
    {
        // Lives for one pass of the loop, so the overflow checks after the loop are outside its
        // scope. They depend on that: rounding toward zero would turn an overflow into the largest
        // finite float, not infinity.
        vptest::MxcsrGuard guard(mode);
        for (const std::vector<float>& x : rows)
        {
            const int count = static_cast<int>(x.size());
            for (const Plain& k : plain)
                EXPECT_TRUE(sameBits(run(k.base, x).data(), run(k.wide, x).data(), count))
                    << k.name << " mode " << std::hex << mode;
            // 0.1 and 3 make products round, while 0.25 and 1 are exact, so both kinds of factor
            // are compared in each mode.
            for (const Scaled& k : scaled)
                for (const float factor : {0.1f, 0.25f, 1.0f, 3.0f})
                    EXPECT_TRUE(sameBits(run(k.base, x, factor).data(), run(k.wide, x, factor).data(), count))
                        << k.name << " scaled by " << factor << " mode " << std::hex << mode;
        }
    }
    // The factor multiplies the first sums and differences, so a scaled four-point transform whose plain
    // outputs overflow stays finite in every class: forward, (1e38 x 4) by 1/4 is (1e38, 0, 0, 0); inverse,
    // R0 = RH = re1 = 1e38 (plain x0 = R0 + RH + 2 re1 = 4e38) by 1/4 is (1e38, 0, 0, 0).
    const std::vector<float> big = {1e38f, 1e38f, 1e38f, 1e38f},
                             bigHalfSpectrum = {1e38f, 1e38f, 1e38f, 0.0f};
    const std::vector<float> first = {1e38f, 0.0f, 0.0f, 0.0f};
    for (VpFftScaledKernel k :
         {vpk_fft_real_forward_order2_scaled_f32_sse2, vpk_fft_real_forward_order2_scaled_f32_avx})
        EXPECT_EQ(run(k, big, 0.25f), first);
    for (VpFftScaledKernel k :
         {vpk_fft_real_inverse_order2_scaled_f32_sse2, vpk_fft_real_inverse_order2_scaled_f32_avx})
    {
        // Scaled first, R0 and RH become 2.5e37 each and twice re1 becomes 5e37, which add up to
        // 1e38 with no overflow on the way. Scaling the finished sum would come too late, as it is
        // already infinite.
        EXPECT_EQ(run(k, bigHalfSpectrum, 0.25f), first);
        // With factor 1 the same input does overflow, which shows that the finite result above
        // comes from where the factor is applied and not from input that is too small.
        EXPECT_TRUE(std::isinf(run(k, bigHalfSpectrum, 1.0f)[0]));
    }
}
} // namespace KQ_UNITY_ID
