// The threshold kernels beyond the float32 clamps: every class copy against a scalar model of its element
// rule, bit for bit, at every destination and source offset within 16 bytes and every count up to a few
// blocks (so every single-element start, block and tail is met), with the bytes around the destination
// checked untouched; then the special values that the rules must reproduce.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "math/math_kernels.h"
#include "primitives/class_support.h"
#include "primitives/math_support.h"
#include "vp.h"

namespace
{
using vptest::floatOf;

// Results are compared bit for bit, so the two quiet NaNs, which differ only in the sign bit, show
// whether a kernel passed an element's NaN through or put another value in its place.
const float kNanF = floatOf(0x7FC00000u);
const float kNegNanF = floatOf(0xFFC00000u);
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Parameter: the class group whose copy runs (0: _sse2, 2: _ssse3, 4: _sse41).
class MathThresholdKernels : public ::testing::TestWithParam<int>
{
  protected:
    // A skip raised in SetUp also keeps the test body from running, so no kernel copy executes
    // instructions that the processor lacks.
    void SetUp() override
    {
        if (!vptest::canRun(GetParam()))
            GTEST_SKIP() << "processor cannot run class " << vptest::kClassNames[GetParam()];
    }
    // The single type F forces the three copies to share one signature. Any parameter other than 0
    // or 2 falls through to the SSE4.1 copy, so a new class group needs a branch here as well as a
    // value in the instantiation at the end.
    template <typename F> F* pick(F* sse2, F* ssse3, F* sse41) const
    {
        return GetParam() == 0 ? sse2 : GetParam() == 2 ? ssse3 : sse41;
    }
};
// Pastes the three suffixes onto the kernel name and yields a function pointer that the following
// parentheses call. It uses the member pick, so it works only inside the fixture's tests,
// including lambdas that capture this through [&].
#define K(name) pick(name##_sse2, name##_ssse3, name##_sse41)

// Comparing bytes is both stricter and looser than ==: 0.0 and -0.0 count as different, while a
// NaN matches a NaN with the same sign and payload.
template <typename T> bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Prints the bytes from the highest address down, which on little-endian x86 gives the usual
// hexadecimal form: 1.0f prints as 3f800000. This keeps NaN payloads and the sign of zero visible
// in failure messages.
template <typename T> std::string show(const T& x)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&x);
    std::string s;
    char buf[4];
    // The test compares before it decrements, so the unsigned index visits sizeof(T) - 1 down to 0
    // and the loop ends without using a wrapped value.
    for (size_t i = sizeof(T); i-- > 0;)
    {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        s += buf;
    }
    return s;
}

// Runs the kernel for counts 1..maxCount at every source and destination offset (multiples of the smaller
// of the element size and 4 bytes, 2 for int16) and compares with model applied to every element; the
// bytes before and after the destination range must stay as they were. inPlace: the kernel gets the
// destination as its source, after the input was copied there.
template <typename T>
void expectElementRule(const std::vector<T>& input, const std::function<void(const T*, T*, int32_t)>& kernel,
                       const std::function<T(const T&)>& model, bool inPlace, int32_t maxCount = 37)
{
    // For double the step is 4, so offsets 4 and 12 place elements off their natural 8-byte
    // alignment, where no number of single-element steps can reach a 16-byte boundary. For int16
    // the step is 2, giving eight offsets.
    constexpr size_t step = sizeof(T) < 4 ? sizeof(T) : 4;
    constexpr size_t guard = 32;
    // Behind the longest destination there remain two elements plus 48 bytes minus the offset, so
    // more than 32 checked bytes follow it even at the largest offset.
    const size_t bytes = (static_cast<size_t>(maxCount) + 2) * sizeof(T) + 2 * guard + 16;
    // Rounding the start up to a multiple of 64 loses at most 63 bytes, so the extra 64 keep the
    // whole working range inside the vector.
    std::vector<unsigned char> srcStore(bytes + 64), dstStore(bytes + 64);
    // Adding 63 and clearing the low six bits rounds up: an address ending in 0x10 becomes one
    // ending in 0x40. As the guard is a multiple of 16, srcOff and dstOff are then the exact
    // misalignments that the kernel sees.
    unsigned char* srcBase = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(srcStore.data()) + 63) & ~uintptr_t(63));
    unsigned char* dstBase = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(dstStore.data()) + 63) & ~uintptr_t(63));
    for (size_t srcOff = 0; srcOff < 16; srcOff += step)
        for (size_t dstOff = 0; dstOff < 16; dstOff += step)
        {
            // In place, the source offset plays no part, so other values of srcOff would only
            // repeat the same runs.
            if (inPlace && srcOff != 0)
                break;
            for (int32_t n = 1; n <= maxCount; ++n)
            {
                // This copy keeps the input for the model, since an in-place run overwrites the
                // only other one.
                std::vector<T> x(static_cast<size_t>(n));
                // The starting input moves with the destination offset, so a given special value
                // lands in different positions of a block. With int16 at offset 6 the first
                // element is input[3]. The index wraps, so the input list must not be empty.
                for (int32_t i = 0; i < n; ++i)
                    x[static_cast<size_t>(i)] =
                        input[(static_cast<size_t>(i) + dstOff / step) % input.size()];
                // Refilled before each run, so that neither results of the previous count nor an
                // earlier stray write can hide what this call does.
                std::memset(dstBase, 0xA5, bytes);
                unsigned char* dst = dstBase + guard + dstOff;
                unsigned char* src = srcBase + guard + srcOff;
                // Elements may sit at addresses unsuitable for T, so the harness moves them with
                // memcpy and leaves direct access to the kernel.
                std::memcpy(inPlace ? dst : src, x.data(), static_cast<size_t>(n) * sizeof(T));
                kernel(reinterpret_cast<const T*>(inPlace ? dst : src), reinterpret_cast<T*>(dst), n);
                for (int32_t i = 0; i < n; ++i)
                {
                    T got;
                    std::memcpy(&got, dst + static_cast<size_t>(i) * sizeof(T), sizeof(T));
                    const T want = model(x[static_cast<size_t>(i)]);
                    // A failed ASSERT returns from this function only. The calling test goes on
                    // with its next form or level, which is why the loops there add a trace or the
                    // message carries the offsets.
                    ASSERT_TRUE(sameBits(got, want))
                        << "n " << n << " src+" << srcOff << " dst+" << dstOff << " element " << i << ": in "
                        << show(x[static_cast<size_t>(i)]) << " got " << show(got) << " want " << show(want);
                }
                for (size_t b = 0; b < bytes; ++b)
                {
                    // Skips exactly the n written elements. For three doubles at offset 4 these
                    // are bytes 36 to 59, so bytes 35 and 60 must still hold the fill.
                    if (b < guard + dstOff || b >= guard + dstOff + static_cast<size_t>(n) * sizeof(T))
                    {
                        ASSERT_EQ(dstBase[b], 0xA5) << "byte outside the destination written, n " << n;
                    }
                }
            }
        }
}

// Both forms: separate arrays, then the destination given as the source.
template <typename T>
void expectBothForms(const std::vector<T>& input, const std::function<void(const T*, T*, int32_t)>& kernel,
                     const std::function<T(const T&)>& model, int32_t maxCount = 37)
{
    expectElementRule<T>(input, kernel, model, false, maxCount);
    expectElementRule<T>(input, kernel, model, true, maxCount);
}

// The added values lie on, between and beyond the levels used below, such as 0.25 and 0.999 just
// under 1. The fixed seed gives the same random tail on each call, which doubleInputs relies on to
// widen the same list.
std::vector<float> floatInputs()
{
    std::vector<float> v = mathtest::specialFloats();
    for (float x : {0.5f, -0.5f, 2.0f, -2.0f, 0.25f, -0.25f, 1.5f, -1.5f, 0.999f, kNegNanF})
        v.push_back(x);
    mathtest::Lcg g(7);
    for (int i = 0; i < 23; ++i)
        v.push_back(g.uniform(-3.0f, 3.0f));
    return v;
}
std::vector<double> doubleInputs()
{
    std::vector<double> v;
    for (float x : floatInputs())
        v.push_back(static_cast<double>(x));
    // 1e300, 5e-324 and 1.0 + 1e-15 have no exact float32 counterpart. The last one would round to
    // 1.0f, so a comparison made in single precision would wrongly find it equal to level 1.
    for (double x : {1e300, -1e300, 5e-324, -kNan, 1.0 + 1e-15})
        v.push_back(x);
    return v;
}
std::vector<int16_t> i16Inputs()
{
    // The values sit on and beside the levels of the tests. 9029 is 0x2345, the low half of the
    // level 0x12345, and 9030 is its upper neighbour. The extremes catch a comparison that wraps.
    std::vector<int16_t> v = {-32768, 32767, 0,  -1,  1,   99,   100,  101, -99,
                              -100,   -101,  50, -50, 200, -200, 9029, 9030};
    mathtest::Lcg g(11);
    for (int i = 0; i < 23; ++i)
        v.push_back(static_cast<int16_t>(g.next()));
    return v;
}
std::vector<int32_t> i32Inputs()
{
    // Holds the levels -5, 3, 5, 10 and 100 together with neighbours, so an off-by-one or a
    // swapped strict comparison changes a result.
    std::vector<int32_t> v = {INT32_MIN, INT32_MAX, 0,   -1,  1,    -5, -6, 5, 6, 10,
                              11,        99,        100, 101, -100, 7,  3,  2, 4};
    mathtest::Lcg g(13);
    for (int i = 0; i < 23; ++i)
        v.push_back(static_cast<int32_t>(g.next()));
    return v;
}

// Element-first choices: the level wins when the comparison fails (equal values, NaN).
template <typename T> T minFirst(T x, T l)
{
    // std::min(x, l) would return x for a NaN element or for zeros of opposite sign; this order
    // returns l, as the SSE minimum does with the level as its second operand. For x = -0.0 and l
    // = 0.0 the result is 0.0.
    return x < l ? x : l;
}
template <typename T> T maxFirst(T x, T l)
{
    // The mirror of minFirst: a NaN element gives the level, and a NaN level gives NaN for any
    // element, because the comparison is false either way.
    return x > l ? x : l;
}

TEST_P(MathThresholdKernels, ClampsToALevel)
{
    // Both zeros are levels because an equal element must take on the level's sign, which only the
    // bit comparison can see.
    for (const double level : {1.5, 0.0, -0.0, -1.0, kNan})
        for (int32_t flag : {0, 1, 2})
        {
            SCOPED_TRACE(testing::Message() << "level " << level << " flag " << flag);
            const auto model = [&](const double& x)
            { return flag == 0 ? maxFirst(x, level) : minFirst(x, level); };
            // The element type is spelled out because a lambda does not let the compiler deduce T
            // through the std::function parameters.
            expectBothForms<double>(
                doubleInputs(),
                [&](const double* s, double* d, int32_t n)
                {
                    K(vpk_cvt_clamp_f64)
                    (&level, s, d, n, flag);
                },
                model);
            // This kernel takes no source pointer. The lambda ignores the first argument, and the
            // final true makes the harness put the input into the destination beforehand.
            expectElementRule<double>(
                doubleInputs(),
                [&](const double*, double* d, int32_t n) {
                    K(vpk_cvt_clamp_inplace_f64)(&level, d, n, flag);
                },
                model, true);
        }
    // Only the low 16 bits of the level count; any nonzero flag is above.
    for (const int32_t level : {100, 0x12345, -32768, 32767, -1})
        for (int32_t flag : {0, 1, 7})
        {
            // Narrowing keeps the low half, so 0x12345 acts as 9029, while the kernel receives the
            // full int32. Integers have neither NaN nor signed zero, so std::max and std::min
            // suffice as the model.
            const int16_t l = static_cast<int16_t>(level);
            expectBothForms<int16_t>(
                i16Inputs(),
                [&](const int16_t* s, int16_t* d, int32_t n)
                {
                    K(vpk_cvt_clamp_i16)
                    (level, s, d, n, flag);
                },
                [&](const int16_t& x) { return flag == 0 ? std::max(x, l) : std::min(x, l); });
        }
    // The extreme levels cover both ends: clamping below at INT32_MIN changes nothing, and
    // clamping below at INT32_MAX turns each element into the level.
    for (const int32_t level : {-5, 10, INT32_MIN, INT32_MAX, 0})
    {
        const auto below = [&](const int32_t& x) { return std::max(x, level); };
        const auto above = [&](const int32_t& x) { return std::min(x, level); };
        expectBothForms<int32_t>(
            i32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_below_i32)
                (s, d, n, level);
            },
            below);
        expectBothForms<int32_t>(
            i32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_above_i32)
                (s, d, n, level);
            },
            above);
        expectElementRule<int32_t>(
            i32Inputs(),
            [&](const int32_t*, int32_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_below_inplace_i32)
                (d, n, level);
            },
            below, true);
        expectElementRule<int32_t>(
            i32Inputs(),
            [&](const int32_t*, int32_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_above_inplace_i32)
                (d, n, level);
            },
            above, true);
    }
}

TEST_P(MathThresholdKernels, ClampSpecialValues)
{
    // Equal elements take the level's bits; NaN elements become the level; a NaN level spreads.
    const double zero = 0.0, negZero = -0.0, nanLevel = kNan, one5 = 1.5;
    double a[5] = {-1.0, -0.0, 0.0, 2.0, kNan};
    K(vpk_cvt_clamp_inplace_f64)(&zero, a, 5, 1);
    EXPECT_EQ(a[0], -1.0);
    // A surviving NaN fails here too, since NaN != 0.0 is true. The -0.0 at index 1 must have
    // become +0.0.
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(std::signbit(a[i]) || a[i] != 0.0) << i;
    double b[1] = {0.0};
    K(vpk_cvt_clamp_inplace_f64)(&negZero, b, 1, 1);
    EXPECT_TRUE(std::signbit(b[0]));
    const double c[3] = {1.0, 2.0, kNan};
    double d[3];
    K(vpk_cvt_clamp_f64)(&one5, c, d, 3, 1);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 1.5);
    EXPECT_EQ(d[2], 1.5);
    K(vpk_cvt_clamp_f64)(&nanLevel, c, d, 3, 0);
    for (double x : d)
        EXPECT_TRUE(std::isnan(x));
    // The int32 in-place clamp leaves data already in range exactly as it was.
    std::vector<int32_t> e = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    const std::vector<int32_t> before = e;
    // The level equals the smallest element. With 17 elements the array is longer than four
    // registers of four, so a remainder is covered as well.
    K(vpk_cvt_clamp_below_inplace_i32)(e.data(), static_cast<int32_t>(e.size()), 5);
    EXPECT_EQ(e, before);
    int16_t f[4] = {-32768, 99, 100, 32767}, g[4];
    K(vpk_cvt_clamp_i16)(100, f, g, 4, 0);
    EXPECT_EQ(std::vector<int16_t>(g, g + 4), (std::vector<int16_t>{100, 100, 100, 32767}));
}

TEST_P(MathThresholdKernels, ReplacesOnOneSide)
{
    for (const float level : {0.0f, -0.0f, 1.0f, kNanF})
    {
        const float value = -7.0f;
        SCOPED_TRACE(testing::Message() << "level " << level);
        // The below model keeps x only when level <= x holds, so a NaN element or a NaN level
        // leads to replacement. The above model replaces only when level < x holds, so the same
        // NaNs leave x alone. Equal elements keep their own bits: -0.0 at level 0.0 stays -0.0,
        // unlike in a clamp.
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n) {
                K(vpk_cvt_replace_below_f32)(s, d, n, &level, &value);
            },
            [&](const float& x) { return level <= x ? x : value; });
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n) {
                K(vpk_cvt_replace_above_f32)(s, d, n, &level, &value);
            },
            [&](const float& x) { return level < x ? value : x; });
    }
    for (const double level : {0.0, -0.0, 1.0, kNan})
    {
        // A replacement with its sign bit set and no ordinary numeric value shows that the kernel
        // copies its bits unchanged.
        const double value = -kNan;
        const auto below = [&](const double& x) { return level <= x ? x : value; };
        const auto above = [&](const double& x) { return level < x ? value : x; };
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n) {
                K(vpk_cvt_replace_below_f64)(s, d, n, &level, &value);
            },
            below);
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n) {
                K(vpk_cvt_replace_above_f64)(s, d, n, &level, &value);
            },
            above);
        expectElementRule<double>(
            doubleInputs(),
            [&](const double*, double* d, int32_t n) {
                K(vpk_cvt_replace_below_inplace_f64)(d, n, &level, &value);
            },
            below, true);
        expectElementRule<double>(
            doubleInputs(),
            [&](const double*, double* d, int32_t n) {
                K(vpk_cvt_replace_above_inplace_f64)(d, n, &level, &value);
            },
            above, true);
    }
    // 0x10064 narrows to 100. Level 0x7FFF leaves nothing to replace above, and -32768 leaves
    // nothing to replace below.
    for (const int32_t level : {-100, 100, 0x7FFF, -32768, 0x10064})
    {
        // Only the low half, 0x1234 or 4660, may reach the elements; the high half is set to
        // reveal a kernel that lets it through.
        const int32_t value = 0xABCD1234;
        const int16_t l = static_cast<int16_t>(level), v = static_cast<int16_t>(value);
        // The count goes up to 40 here, which is 80 bytes or five full registers of int16.
        expectBothForms<int16_t>(
            i16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n) {
                K(vpk_cvt_replace_below_i16)(s, d, n, level, value);
            },
            [&](const int16_t& x) { return x < l ? v : x; }, 40);
        expectBothForms<int16_t>(
            i16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n) {
                K(vpk_cvt_replace_above_i16)(s, d, n, level, value);
            },
            [&](const int16_t& x) { return x > l ? v : x; });
    }
    // NaN elements: replaced below, kept above.
    const double lv = 0.0, rv = -1.0;
    const double in[6] = {-2.0, -0.0, 0.0, 3.0, kNan, -kInf};
    double out[6];
    K(vpk_cvt_replace_below_f64)(in, out, 6, &lv, &rv);
    EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{-1.0, -0.0, 0.0, 3.0, -1.0, -1.0}));
    // The vector comparison above treats -0.0 and 0.0 as equal, so the kept sign needs its own
    // check.
    EXPECT_TRUE(std::signbit(out[1]));
}

TEST_P(MathThresholdKernels, ReplacesOutsideTwoLevels)
{
    // lv replaces elements under lo and hv those over hi; lo and hi themselves pass.
    struct Levels
    {
        float lo, lv, hi, hv;
    };
    // The second set has lo equal to hi, so only the two zeros pass, each with its own sign. The
    // third uses a NaN with a payload as the lower value, which must arrive intact.
    for (const Levels& c : {Levels{-1.0f, -100.0f, 1.0f, 100.0f}, Levels{0.0f, -0.0f, 0.0f, kNegNanF},
                            Levels{-0.0f, floatOf(0x7FC12345u), 3.0f, 4.0f}})
    {
        // Written as a negated <= rather than x < lo so that NaN takes the lower branch. That
        // branch is decided first, so NaN never reaches the upper comparison.
        const auto model = [&](const float& x) { return !(c.lo <= x) ? c.lv : c.hi < x ? c.hv : x; };
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n) {
                K(vpk_cvt_replace_outside_f32)(s, d, n, &c.lo, &c.lv, &c.hi, &c.hv);
            },
            model);
        expectElementRule<float>(
            floatInputs(),
            [&](const float*, float* d, int32_t n) {
                K(vpk_cvt_replace_outside_inplace_f32)(d, n, &c.lo, &c.lv, &c.hi, &c.hv);
            },
            model, true);
        // Widened once, and the same four doubles feed both the kernel and the model, so the two
        // agree on the bits of a converted NaN.
        const double lo = c.lo, lv = c.lv, hi = c.hi, hv = c.hv;
        const auto model64 = [&](const double& x) { return !(lo <= x) ? lv : hi < x ? hv : x; };
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n) {
                K(vpk_cvt_replace_outside_f64)(s, d, n, &lo, &lv, &hi, &hv);
            },
            model64);
        expectElementRule<double>(
            doubleInputs(),
            [&](const double*, double* d, int32_t n) {
                K(vpk_cvt_replace_outside_inplace_f64)(d, n, &lo, &lv, &hi, &hv);
            },
            model64, true);
    }
    struct IntLevels
    {
        int32_t lo, lv, hi, hv;
    };
    for (const IntLevels& c :
         {IntLevels{-5, -32768, 5, 32767}, IntLevels{3, 0, 3, 100}, IntLevels{0x1FFFB, 7, 0x70005, 0x12345}})
    {
        // In the third set the low halves are -5, 7, 5 and 9029, while the full int32 values would
        // give a quite different range.
        const int16_t lo = static_cast<int16_t>(c.lo), lv = static_cast<int16_t>(c.lv),
                      hi = static_cast<int16_t>(c.hi), hv = static_cast<int16_t>(c.hv);
        const auto model = [&](const int16_t& x) { return x < lo ? lv : x > hi ? hv : x; };
        expectBothForms<int16_t>(
            i16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n) {
                K(vpk_cvt_replace_outside_i16)(s, d, n, c.lo, c.lv, c.hi, c.hv);
            },
            model);
        expectElementRule<int16_t>(
            i16Inputs(),
            [&](const int16_t*, int16_t* d, int32_t n) {
                K(vpk_cvt_replace_outside_inplace_i16)(d, n, c.lo, c.lv, c.hi, c.hv);
            },
            model, true);
    }
    // With lo at INT32_MIN and hi at INT32_MAX no element lies outside, so neither 9 nor 8 may be
    // written as a replacement.
    for (const IntLevels& c :
         {IntLevels{-5, 0, 5, 100}, IntLevels{3, -1, 3, 1}, IntLevels{INT32_MIN, 9, INT32_MAX, 8}})
    {
        const auto model = [&](const int32_t& x) { return x < c.lo ? c.lv : x > c.hi ? c.hv : x; };
        expectBothForms<int32_t>(
            i32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n) {
                K(vpk_cvt_replace_outside_i32)(s, d, n, c.lo, c.lv, c.hi, c.hv);
            },
            model);
        expectElementRule<int32_t>(
            i32Inputs(),
            [&](const int32_t*, int32_t* d, int32_t n) {
                K(vpk_cvt_replace_outside_inplace_i32)(d, n, c.lo, c.lv, c.hi, c.hv);
            },
            model, true);
    }
    // NaN goes to the lower value; equal elements pass.
    const float lo = -1.0f, lv = -100.0f, hi = 1.0f, hv = 100.0f;
    float d[6] = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f, kNanF};
    K(vpk_cvt_replace_outside_inplace_f32)(d, 6, &lo, &lv, &hi, &hv);
    EXPECT_EQ(std::vector<float>(d, d + 6),
              (std::vector<float>{-100.0f, -1.0f, 0.0f, 1.0f, 100.0f, -100.0f}));
}

TEST_P(MathThresholdKernels, AbsoluteValueThresholds)
{
    for (const float level : {1.0f, 0.0f, 0.25f})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        // Subtracting from 0.0f gives +0.0 for level 0, where a plain negation would give -0.0. At
        // level 0 the element -2 first stays -2 under the minimum, then the maximum picks this
        // bound, so its sign shows in the result.
        const float neg = 0.0f - level;
        // The minimum comes first: it turns NaN into the level, which the maximum with the
        // negative bound then keeps. In the opposite order NaN would end as the negative bound.
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_above_f32)
                (s, d, n, &level);
            },
            [&](const float& x) { return maxFirst(minFirst(x, level), neg); });
        const double l64 = level, neg64 = 0.0 - l64;
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_above_f64)
                (s, d, n, &l64);
            },
            [&](const double& x) { return maxFirst(minFirst(x, l64), neg64); });
        // The below form runs only for the nonzero levels.
        if (level == 0.0f)
            continue;
        // The magnitude is raised to the level and the sign of x put back. A NaN magnitude fails
        // the comparison and becomes the level, so a negative NaN gives -level, and -0.0 does too.
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_below_f32)
                (s, d, n, &level);
            },
            [&](const float& x) { return std::copysign(maxFirst(std::fabs(x), level), x); });
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_below_f64)
                (s, d, n, &l64);
            },
            [&](const double& x) { return std::copysign(maxFirst(std::fabs(x), l64), x); });
    }
    for (const int32_t level : {100, 32767, 1, 0x10064})
    {
        // The narrowed levels are positive, so the negation fits in int16. At level 32767 the
        // bound is -32767: the above form raises -32768 to it, while the below form leaves -32768
        // as it is.
        const int16_t l = static_cast<int16_t>(level), neg = static_cast<int16_t>(-l);
        expectBothForms<int16_t>(
            i16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_above_i16)
                (s, d, n, level);
            },
            [&](const int16_t& x) { return std::max(std::min(x, l), neg); }, 40);
        // Zero counts as nonnegative and moves up to the level, whereas -1 moves down to its
        // negative.
        expectBothForms<int16_t>(
            i16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_below_i16)
                (s, d, n, level);
            },
            [&](const int16_t& x) { return x >= 0 ? std::max(x, l) : std::min(x, neg); }, 40);
    }
    // Negating INT32_MIN would overflow in the models, so the levels stay positive; INT32_MAX
    // negates to INT32_MIN + 1.
    for (const int32_t level : {100, INT32_MAX, 1})
    {
        expectBothForms<int32_t>(
            i32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_above_i32)
                (s, d, n, level);
            },
            [&](const int32_t& x) { return std::max(std::min(x, level), -level); });
        expectBothForms<int32_t>(
            i32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            {
                K(vpk_cvt_clamp_abs_below_i32)
                (s, d, n, level);
            },
            [&](const int32_t& x) { return x >= 0 ? std::max(x, level) : std::min(x, -level); });
    }
    // Signs of zeros and NaN under the below form; NaN gives the level under the above form.
    const float one = 1.0f;
    const float in[7] = {0.5f, -0.5f, 0.0f, -0.0f, kNanF, kNegNanF, -INFINITY};
    float out[7];
    K(vpk_cvt_clamp_abs_below_f32)(in, out, 7, &one);
    EXPECT_EQ(std::vector<float>(out, out + 7),
              (std::vector<float>{1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -INFINITY}));
    K(vpk_cvt_clamp_abs_above_f32)(in, out, 7, &one);
    EXPECT_EQ(std::vector<float>(out, out + 7),
              (std::vector<float>{0.5f, -0.5f, 0.0f, -0.0f, 1.0f, 1.0f, -1.0f}));
    // Equality cannot tell the zeros apart, so this confirms that an element inside the range
    // keeps its sign.
    EXPECT_TRUE(std::signbit(out[3]));
    const int16_t i16[6] = {0, -1, 50, -50, 200, -32768};
    int16_t o16[6];
    K(vpk_cvt_clamp_abs_below_i16)(i16, o16, 6, 100);
    EXPECT_EQ(std::vector<int16_t>(o16, o16 + 6), (std::vector<int16_t>{100, -100, 100, -100, 200, -32768}));
}

// The values are the ones that pick distinguishes, and they also index kClassNames, so the test
// names carry the class name.
INSTANTIATE_TEST_SUITE_P(Classes, MathThresholdKernels, ::testing::Values(0, 2, 4),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return vptest::kClassNames[info.param]; });
} // namespace
