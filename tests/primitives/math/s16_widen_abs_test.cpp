// int16 -> float conversions (with and without a scale) and the absolute values of float64, int16 and
// int32, every class copy. Each is checked bit for bit against the element rule at every length up to 41,
// every destination byte offset within 16 and several source offsets, with the bytes around the
// destination left alone; the conversions under both denormal settings and every rounding mode with scales
// that round, overflow, underflow or carry NaN payloads, and past their streaming thresholds.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "math/math_copies.h"
#include "primitives/math/math_support.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;
using vptest::MxcsrGuard;
using vptest::Placed;

// MXCSR settings: default, flush-to-zero with denormals-are-zero, and the three directed roundings.
constexpr uint32_t kMxcsrRows[] = {0x1F80u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u};

std::vector<int16_t> s16Inputs(size_t n)
{
    static const int16_t kLimits[] = {INT16_MIN, INT16_MAX, 0, -1, 1, INT16_MIN + 1, 12345, -32767};
    mathtest::Lcg g(35);
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = i < 8 ? kLimits[i] : static_cast<int16_t>(g.next());
    return v;
}

// Runs fn(src, dst, n) at every length 1..41, destination byte offsets 0..15 and source byte offsets 0, 1,
// 3, and compares every element with want(in[i]) byte for byte.
template <typename S, typename D, typename Run, typename Want>
void checkEveryLayout(const std::vector<S>& in, Run run, Want want, const char* what)
{
    for (size_t n = 1; n <= 41; ++n)
        for (size_t dOff = 0; dOff < 16; ++dOff)
            for (size_t sOff : {0, 1, 3})
            {
                Placed<S> src(n, sOff);
                Placed<D> dst(n, dOff);
                src.fill(in);
                run(src.data(), dst.data(), static_cast<int32_t>(n));
                for (size_t i = 0; i < n; ++i)
                {
                    const D w = want(in[i]);
                    ASSERT_TRUE(vptest::sameBytes(dst.get(i), w))
                        << what << " n " << n << " dst+" << dOff << " src+" << sOff << " i " << i << " got "
                        << +dst.get(i) << " want " << +w;
                }
                ASSERT_TRUE(dst.untouchedOutside(n)) << what << " n " << n << " dst+" << dOff;
            }
}

class S16Widen : public vptest::ClassCopies
{
};

const double kNanPayload = vptest::runtime(std::bit_cast<double>(0x7FF8000000012345ull));
const float kNanPayloadF = vptest::runtime(std::bit_cast<float>(0x7FC12345u));

// Scales that round, overflow (32767 * 1e305), give denormals (or zero with flush-to-zero), are denormal
// themselves (zero with denormals-are-zero), signed zero, infinity (NaN for the zero element) and NaN.
TEST_P(S16Widen, EveryLayoutScaleAndMode)
{
    const std::vector<int16_t> in = s16Inputs(41);
    const double scales[] = {1.0,      1.0 / 3.0, -3.0517578125e-05, 1e305,      1e-310,
                             4.9e-324, -0.0,      INFINITY,          kNanPayload};
    const float scalesF[] = {1.0f,     1.0f / 3.0f, -3.0517578125e-05f, 1e35f,       1e-40f,
                             1.4e-45f, -0.0f,       INFINITY,           kNanPayloadF};
    auto* toF64 = copyOf(vpk_cvt_s16_to_f64_copies);
    auto* toF32 = copyOf(vpk_cvt_s16_to_f32_copies);
    auto* toF64s = copyOf(vpk_cvt_s16_to_f64_scale_copies);
    auto* toF32s = copyOf(vpk_cvt_s16_to_f32_scale_copies);
    for (uint32_t csr : kMxcsrRows)
    {
        MxcsrGuard mode(csr);
        checkEveryLayout<int16_t, double>(
            in, [&](const int16_t* s, double* d, int32_t n) { toF64(s, d, n); },
            [](int16_t x) { return static_cast<double>(x); }, "f64");
        checkEveryLayout<int16_t, float>(
            in, [&](const int16_t* s, float* d, int32_t n) { toF32(s, d, n); },
            [](int16_t x) { return static_cast<float>(x); }, "f32");
        for (size_t r = 0; r < std::size(scales); ++r)
        {
            const double scale = vptest::runtime(scales[r]);
            const float scaleF = vptest::runtime(scalesF[r]);
            checkEveryLayout<int16_t, double>(
                in, [&](const int16_t* s, double* d, int32_t n) { toF64s(s, d, n, &scale); },
                [&](int16_t x) { return static_cast<double>(x) * scale; }, "f64 scaled");
            checkEveryLayout<int16_t, float>(
                in, [&](const int16_t* s, float* d, int32_t n) { toF32s(s, d, n, &scaleF); },
                [&](int16_t x) { return static_cast<float>(x) * scaleF; }, "f32 scaled");
        }
    }
}

// Past the threshold (destination 16-byte aligned) the float64 forms stream their stores; the values are the
// same on both sides of it.
TEST_P(S16Widen, StreamingThresholdGivesTheSameValues)
{
    const int32_t threshold = GetParam() == 0 ? 209715 : 419430;
    const double scale = vptest::runtime(0.25);
    for (int32_t n : {threshold + 8, threshold + 9})
    {
        std::vector<int16_t> in(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            in[static_cast<size_t>(i)] = static_cast<int16_t>(i * 7919);
        Placed<double> plain(static_cast<size_t>(n), 0), scaled(static_cast<size_t>(n), 0);
        copyOf(vpk_cvt_s16_to_f64_copies)(in.data(), plain.data(), n);
        copyOf(vpk_cvt_s16_to_f64_scale_copies)(in.data(), scaled.data(), n, &scale);
        for (int32_t i = 0; i < n; ++i)
        {
            const size_t j = static_cast<size_t>(i);
            ASSERT_EQ(plain.get(j), in[j]) << n << " " << i;
            ASSERT_EQ(scaled.get(j), 0.25 * in[j]) << n << " " << i;
        }
    }
}

// Source and destination ending at an inaccessible page: no read or write past the last element.
TEST_P(S16Widen, ArraysEndingAtAGuardPage)
{
    const double scale = 2.0;
    const float scaleF = 2.0f;
    for (size_t n = 1; n <= 33; ++n)
        for (size_t off : {0, 2, 6})
        {
            GuardedBuffer<int16_t> src(n, off);
            // Element-aligned destinations (misaligned ones are covered above through byte copies).
            GuardedBuffer<double> d64(n, off == 2 ? 8 : 0);
            GuardedBuffer<float> d32(n, off == 6 ? 4 : 0);
            for (size_t i = 0; i < n; ++i)
                src[i] = static_cast<int16_t>(1000 - 77 * static_cast<int>(i));
            const int32_t c = static_cast<int32_t>(n);
            copyOf(vpk_cvt_s16_to_f64_scale_copies)(src.data(), d64.data(), c, &scale);
            copyOf(vpk_cvt_s16_to_f32_scale_copies)(src.data(), d32.data(), c, &scaleF);
            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ(d64[i], 2.0 * src[i]);
                ASSERT_EQ(d32[i], 2.0f * src[i]);
            }
            copyOf(vpk_cvt_s16_to_f64_copies)(src.data(), d64.data(), c);
            copyOf(vpk_cvt_s16_to_f32_copies)(src.data(), d32.data(), c);
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(d64[i] == src[i] && d32[i] == src[i]);
        }
}

VP_INSTANTIATE_ALL_COPIES(S16Widen);

class TypedAbs : public vptest::ClassCopies
{
};

double absRule(double x)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & 0x7FFFFFFFFFFFFFFFull);
}
int16_t absRule(int16_t x)
{
    return x == INT16_MIN ? INT16_MAX : static_cast<int16_t>(std::abs(x));
}
int32_t absRule(int32_t x)
{
    return x == INT32_MIN ? INT32_MAX : std::abs(x);
}

template <typename T> std::vector<T> absInputs(std::vector<T> limits)
{
    mathtest::Lcg g(103);
    while (limits.size() < 41)
        limits.push_back(static_cast<T>(static_cast<int32_t>(g.next())));
    return limits;
}

// The limits first: signed zeros, infinities, NaN payloads of both signs and denormals; the most negative
// integers saturate.
TEST_P(TypedAbs, EveryLayoutAgainstTheRule)
{
    const std::vector<double> f64 = {-1.5,
                                     -0.0,
                                     0.0,
                                     -INFINITY,
                                     INFINITY,
                                     std::bit_cast<double>(0xFFF4000000000077ull),
                                     std::bit_cast<double>(0x7FF8000000000001ull),
                                     -4.9e-324,
                                     -std::numeric_limits<double>::max(),
                                     -1e-300,
                                     3.25,
                                     -7.0};
    std::vector<double> f64In = f64;
    for (size_t i = f64.size(); i < 41; ++i)
        f64In.push_back(f64[i % f64.size()] * (i % 2 ? -1 : 1));
    const auto s16In = absInputs<int16_t>({INT16_MIN, INT16_MAX, -32767, -1, 0, 1, INT16_MIN, -2});
    const auto s32In = absInputs<int32_t>({INT32_MIN, INT32_MAX, INT32_MIN + 1, -1, 0, 1, INT32_MIN, -65536});
    // No floating-point operation: the modes must not matter.
    for (uint32_t csr : {0x1F80u, 0x9FC0u})
    {
        MxcsrGuard mode(csr);
        if (auto* f = copyOf(vpk_math_abs_f64_copies))
            checkEveryLayout<double, double>(
                f64In, f, [](double x) { return absRule(x); }, "f64");
        checkEveryLayout<int16_t, int16_t>(
            s16In, copyOf(vpk_math_abs_s16_copies), [](int16_t x) { return absRule(x); }, "s16");
        checkEveryLayout<int32_t, int32_t>(
            s32In, copyOf(vpk_math_abs_s32_copies), [](int32_t x) { return absRule(x); }, "s32");
    }
}

// In place (each block is read before it is written) and at the end of an accessible page.
template <typename T, typename F> void checkInPlaceAtGuardPage(F* kernel, const std::vector<T>& in)
{
    for (size_t n = 1; n <= 41; ++n)
        for (size_t off : {size_t{0}, sizeof(T), 3 * sizeof(T)})
        {
            GuardedBuffer<T> data(n, off);
            for (size_t i = 0; i < n; ++i)
                data[i] = in[i];
            kernel(data.data(), data.data(), static_cast<int32_t>(n));
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(vptest::sameBytes(data[i], absRule(in[i]))) << n << " " << off << " " << i;
        }
}

TEST_P(TypedAbs, InPlaceAtAGuardPage)
{
    if (auto* f = copyOf(vpk_math_abs_f64_copies))
        checkInPlaceAtGuardPage<double>(f, std::vector<double>(41, -2.5));
    checkInPlaceAtGuardPage<int16_t>(copyOf(vpk_math_abs_s16_copies), absInputs<int16_t>({INT16_MIN, -3}));
    checkInPlaceAtGuardPage<int32_t>(copyOf(vpk_math_abs_s32_copies), absInputs<int32_t>({INT32_MIN, -3}));
}

VP_INSTANTIATE_ALL_COPIES(TypedAbs);
} // namespace
} // namespace KQ_UNITY_ID
