// The threshold kernels beyond the float32 clamps: every class copy against a scalar model of its element
// rule, bit for bit, at every destination and source offset within 16 bytes and every count up to a few
// blocks (so every single-element start, block and tail is met), with the bytes around the destination
// checked untouched; then the special values that the rules must reproduce.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "math/math_copies.h"
#include "support/processor_class.h"
#include "primitives/math/math_support.h"
#include "primitives/typed_kernel_support.h"
#include "vp.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::floatOf;

// Both patterns have the same payload and differ in the sign bit alone, so a kernel that loses or
// invents a NaN sign is caught by the bitwise comparison.
const float kNanF = floatOf(0x7FC00000u);
const float kNegNanF = floatOf(0xFFC00000u);
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each TEST_P body runs once for each class value listed in the instantiation at the end, and
// reaches its kernels through copyOf, which takes a table of copies and yields the one to call.
class MathThresholdKernels : public vptest::ClassCopies
{
};

// Compares bytes, not values: a NaN matches itself when its payload and sign agree, and -0.0 does
// not match 0.0. It suits only types without padding, because padding bytes would be compared too;
// the complex structs below are two equal parts and have none.
template <typename T> bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Prints the bytes from the highest address down, so on a little-endian processor a scalar reads
// as its usual hex number: 1.0f gives 3f800000. For a complex struct the im part therefore comes
// first, then re.
template <typename T> std::string show(const T& x)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&x);
    std::string s;
    // Two hex digits and the terminator need three of the four bytes.
    char buf[4];
    // The test happens before the decrement, so the body sees sizeof(T) - 1 down to 0 and the
    // unsigned index is never used after it wraps.
    for (size_t i = sizeof(T); i-- > 0;)
    {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        s += buf;
    }
    return s;
}

// Runs the kernel for counts 1..maxCount at every source and destination offset (multiples of the smaller
// of the element size and 4 bytes, 2 for int16) and compares with model applied to every element; the
// bytes before and after the destination range must stay as they were; in both MXCSR modes. inPlace: the
// kernel gets the destination as its source, after the input was copied there.
template <typename T>
void expectElementRule(const std::vector<T>& input, const std::function<void(const T*, T*, int32_t)>& kernel,
                       const std::function<T(const T&)>& model, bool inPlace, int32_t maxCount = 37)
{
    // Gives 2 for int16 and 4 for the other element types used here. Doubles and complex elements
    // are thus also placed at offsets 4 and 12, where they are not aligned to their own size.
    constexpr size_t step = sizeof(T) < 4 ? sizeof(T) : 4;
    constexpr size_t guard = 32;
    // Leaves room for the largest offset and count with guard bytes on both sides. For double and
    // 37 elements this is 39 * 8 + 64 + 16 = 392 bytes, while the last element ends at most at 32
    // + 12 + 296 = 340, so at least 52 checked bytes follow it.
    const size_t bytes = (static_cast<size_t>(maxCount) + 2) * sizeof(T) + 2 * guard + 16;
    std::vector<unsigned char> srcStore(bytes + 64), dstStore(bytes + 64);
    // Rounding up to a multiple of 64 moves the base by at most 63 bytes, which the extra 64 in
    // the vectors covers. As guard is a multiple of 16, srcOff and dstOff are then the exact
    // offsets within a 16-byte block.
    unsigned char* srcBase = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(srcStore.data()) + 63) & ~uintptr_t(63));
    unsigned char* dstBase = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(dstStore.data()) + 63) & ~uintptr_t(63));
    // Default mode and flush-to-zero with denormals-are-zero (the mode the product runs in); the model
    // runs in the same mode.
    for (const uint32_t mode : mathtest::kModes)
        for (size_t srcOff = 0; srcOff < 16; srcOff += step)
            for (size_t dstOff = 0; dstOff < 16; dstOff += step)
            {
                // Must live across both the kernel call and the model calls below:
                // denormals-are-zero changes comparisons and results, so a model run in another
                // mode would disagree with a correct kernel.
                vptest::MxcsrGuard modeGuard(mode);
                // In place the source offset is not used, so only the passes with srcOff 0 run;
                // for the later values of srcOff the inner loop is left at once.
                if (inPlace && srcOff != 0)
                    break;
                for (int32_t n = 1; n <= maxCount; ++n)
                {
                    std::vector<T> x(static_cast<size_t>(n));
                    // Starting the list at a different element for each destination offset moves
                    // the special values through different lanes. With a step of 4 and dstOff 8,
                    // element 0 is input[2]; the index wraps at the end of the list.
                    for (int32_t i = 0; i < n; ++i)
                        x[static_cast<size_t>(i)] =
                            input[(static_cast<size_t>(i) + dstOff / step) % input.size()];
                    // The whole buffer is refilled for every count, so a stray write cannot hide
                    // behind an earlier run. This has to come before the copy below, since in
                    // place the input lies inside this buffer.
                    std::memset(dstBase, 0xA5, bytes);
                    unsigned char* dst = dstBase + guard + dstOff;
                    unsigned char* src = srcBase + guard + srcOff;
                    // Copied as bytes, because the offset may leave the address unaligned for T.
                    // The result is read back in the same way.
                    std::memcpy(inPlace ? dst : src, x.data(), static_cast<size_t>(n) * sizeof(T));
                    kernel(reinterpret_cast<const T*>(inPlace ? dst : src), reinterpret_cast<T*>(dst), n);
                    for (int32_t i = 0; i < n; ++i)
                    {
                        T got;
                        std::memcpy(&got, dst + static_cast<size_t>(i) * sizeof(T), sizeof(T));
                        // The model reads the kept copy x, not the source buffer, which an
                        // in-place kernel has already overwritten.
                        const T want = model(x[static_cast<size_t>(i)]);
                        ASSERT_TRUE(sameBits(got, want))
                            << "mode " << std::hex << mode << std::dec << " n " << n << " src+" << srcOff
                            << " dst+" << dstOff << " element " << i << ": in "
                            << show(x[static_cast<size_t>(i)]) << " got " << show(got) << " want "
                            << show(want);
                    }
                    // First byte after the last element. The two checks cover everything before
                    // the destination range and everything from here to the end of the buffer, so
                    // only the range itself may have changed.
                    const size_t end = guard + dstOff + static_cast<size_t>(n) * sizeof(T);
                    ASSERT_TRUE(vptest::bytesAre(dstBase, guard + dstOff, 0xA5) &&
                                vptest::bytesAre(dstBase + end, bytes - end, 0xA5))
                        << "byte outside the destination written, n " << n;
                }
            }
}

// Both forms: separate arrays, then the destination given as the source.
template <typename T>
void expectBothForms(const std::vector<T>& input, const std::function<void(const T*, T*, int32_t)>& kernel,
                     const std::function<T(const T&)>& model, int32_t maxCount = 37)
{
    // A failed ASSERT in the helper returns from the helper alone, so the in-place form still runs
    // and reports after a failure of the separate form.
    expectElementRule<T>(input, kernel, model, false, maxCount);
    expectElementRule<T>(input, kernel, model, true, maxCount);
}

// The hand-picked values include ones that sit exactly on levels used below, such as 0.25 for the
// absolute value clamps and 1.5 for the float64 clamp. The random values lie within -3 to 3, so
// they fall on both sides of the levels near 1.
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
// Widening a float is exact, so ties with levels survive. Float denormals become normal doubles,
// however, so a float64 denormal (5e-324) is added, together with magnitudes and a last-digits
// difference that a float cannot hold.
std::vector<double> doubleInputs()
{
    std::vector<double> v;
    for (float x : floatInputs())
        v.push_back(static_cast<double>(x));
    for (double x : {1e300, -1e300, 5e-324, -kNan, 1.0 + 1e-15})
        v.push_back(x);
    return v;
}
// Holds both ends of the range and the neighbours of 100 and -100, so that an off-by-one between
// "less" and "less or equal" shows up. The random entries keep just the low 16 bits of a draw. The
// list has 40 entries, which is why some calls ask for counts up to 40.
std::vector<int16_t> s16Inputs()
{
    std::vector<int16_t> v = {-32768, 32767, 0,  -1,  1,   99,   100,  101, -99,
                              -100,   -101,  50, -50, 200, -200, 9029, 9030};
    mathtest::Lcg g(11);
    for (int i = 0; i < 23; ++i)
        v.push_back(static_cast<int16_t>(g.next()));
    return v;
}
// Includes INT32_MIN and INT32_MAX and values next to the levels used below: -6 and -5, 5 and 6,
// 10 and 11, and 2, 3, 4 around the case where both levels are 3.
std::vector<int32_t> s32Inputs()
{
    std::vector<int32_t> v = {INT32_MIN, INT32_MAX, 0,   -1,  1,    -5, -6, 5, 6, 10,
                              11,        99,        100, 101, -100, 7,  3,  2, 4};
    mathtest::Lcg g(13);
    for (int i = 0; i < 23; ++i)
        v.push_back(static_cast<int32_t>(g.next()));
    return v;
}

// Element-first choices: the level wins when the comparison fails (equal values, NaN).
// x < l ? x : l and x > l ? x : l as the processor's min and max instructions compute them: under
// denormals-are-zero they return a denormal x flushed, which a compare and branch would pass unchanged (and
// the compiler picks one or the other by optimisation level).
inline float minFirst(float x, float l)
{
    // The operand order is the rule: the instruction returns its second operand when either one is
    // NaN or when both are zeros. So minFirst(NaN, 1.5) is 1.5 and minFirst(-0.0, 0.0) is 0.0;
    // swapping the arguments would let the element through in both cases.
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(x), _mm_set_ss(l)));
}
inline float maxFirst(float x, float l)
{
    // Same tie and NaN rule as the min: the level is the second operand, so a NaN element becomes
    // the level and a NaN level replaces every element.
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(x), _mm_set_ss(l)));
}
inline double minFirst(double x, double l)
{
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(x), _mm_set_sd(l)));
}
inline double maxFirst(double x, double l)
{
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(x), _mm_set_sd(l)));
}

// Flag 0 raises elements to at least the level (a max) and a nonzero flag lowers them to at most
// the level (a min). The int32 kernels have no flag and come as separate below and above
// functions.
TEST_P(MathThresholdKernels, ClampsToALevel)
{
    for (const double level : {1.5, 0.0, -0.0, -1.0, kNan})
        for (int32_t flag : {0, 1, 2})
        {
            // The checks fail inside the shared helper, whose own message does not know the level
            // or flag; the trace adds them.
            SCOPED_TRACE(testing::Message() << "level " << level << " flag " << flag);
            const auto model = [&](const double& x)
            { return flag == 0 ? maxFirst(x, level) : minFirst(x, level); };
            expectBothForms<double>(
                doubleInputs(),
                [&](const double* s, double* d, int32_t n)
                { copyOf(vpk_cvt_clamp_f64_copies)(&level, s, d, n, flag); },
                model);
            // The in-place kernels take a single array, so the lambda ignores its source argument.
            // The final true makes the helper put the input into the destination first.
            expectElementRule<double>(
                doubleInputs(),
                [&](const double*, double* d, int32_t n)
                { copyOf(vpk_cvt_clamp_inplace_f64_copies)(&level, d, n, flag); },
                model, true);
        }
    // Only the low 16 bits of the level count; any nonzero flag is above.
    for (const int32_t level : {100, 0x12345, -32768, 32767, -1})
        for (int32_t flag : {0, 1, 7})
        {
            // 0x12345 is cut to 0x2345, which is 9029; the input list holds 9029 and 9030, one on
            // that level and one just above. The kernel still receives the full 32-bit number and
            // has to make the cut itself.
            const int16_t l = static_cast<int16_t>(level);
            expectBothForms<int16_t>(
                s16Inputs(),
                [&](const int16_t* s, int16_t* d, int32_t n)
                { copyOf(vpk_cvt_clamp_s16_copies)(level, s, d, n, flag); },
                [&](const int16_t& x) { return flag == 0 ? std::max(x, l) : std::min(x, l); });
        }
    // The extreme levels give the two trivial results: clamping below INT32_MIN changes nothing,
    // while clamping above INT32_MIN turns every element into INT32_MIN, and the other way round
    // for INT32_MAX.
    for (const int32_t level : {-5, 10, INT32_MIN, INT32_MAX, 0})
    {
        const auto below = [&](const int32_t& x) { return std::max(x, level); };
        const auto above = [&](const int32_t& x) { return std::min(x, level); };
        expectBothForms<int32_t>(
            s32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_below_s32_copies)(s, d, n, level); },
            below);
        expectBothForms<int32_t>(
            s32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_above_s32_copies)(s, d, n, level); },
            above);
        expectElementRule<int32_t>(
            s32Inputs(),
            [&](const int32_t*, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_below_inplace_s32_copies)(d, n, level); },
            below, true);
        expectElementRule<int32_t>(
            s32Inputs(),
            [&](const int32_t*, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_above_inplace_s32_copies)(d, n, level); },
            above, true);
    }
}

TEST_P(MathThresholdKernels, ClampSpecialValues)
{
    // Equal elements take the level's bits; NaN elements become the level; a NaN level spreads.
    const double zero = 0.0, negZero = -0.0, nanLevel = kNan, one5 = 1.5;
    // With level 0.0 and an upper clamp just the first element stays. The -0.0 ties with the level
    // and takes its positive sign, 2.0 is lowered, and NaN becomes the level.
    double a[5] = {-1.0, -0.0, 0.0, 2.0, kNan};
    copyOf(vpk_cvt_clamp_inplace_f64_copies)(&zero, a, 5, 1);
    EXPECT_EQ(a[0], -1.0);
    // A NaN also fails here, since NaN != 0.0 is true. The sign bit is tested apart because -0.0
    // compares equal to 0.0.
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(std::signbit(a[i]) || a[i] != 0.0) << i;
    double b[1] = {0.0};
    // The reverse tie: a positive zero meets a level of -0.0 and has to come out negative.
    copyOf(vpk_cvt_clamp_inplace_f64_copies)(&negZero, b, 1, 1);
    EXPECT_TRUE(std::signbit(b[0]));
    const double c[3] = {1.0, 2.0, kNan};
    double d[3];
    copyOf(vpk_cvt_clamp_f64_copies)(&one5, c, d, 3, 1);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 1.5);
    EXPECT_EQ(d[2], 1.5);
    // A NaN level makes every comparison false, so each element takes the level, whichever side is
    // clamped.
    copyOf(vpk_cvt_clamp_f64_copies)(&nanLevel, c, d, 3, 0);
    for (double x : d)
        EXPECT_TRUE(std::isnan(x));
    // The int32 in-place clamp leaves data already in range exactly as it was.
    std::vector<int32_t> e = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    const std::vector<int32_t> before = e;
    // The smallest element equals the level of 5, so nothing lies below it.
    copyOf(vpk_cvt_clamp_below_inplace_s32_copies)(e.data(), static_cast<int32_t>(e.size()), 5);
    EXPECT_EQ(e, before);
    // Data in range is not even written (a read-only page survives), also where the lanes that pad a single
    // head or tail element would change: zero is below 5 and above -5.
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* mem = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mem, MAP_FAILED);
        auto* ints = static_cast<int32_t*>(mem);
        // With a 4096-byte page there are 1024 values: 5 to 516 in the first half, then -517 down
        // to -1028. The first half is in range for the clamp below 5 and the second for the clamp
        // above -5.
        const int32_t count = static_cast<int32_t>(page / 4);
        // The first half at or above 5, the second at or below -5.
        for (int32_t k = 0; k < count; ++k)
            ints[k] = k < count / 2 ? 5 + k : -5 - k;
        // From here a store to the page raises a memory fault instead of failing an expectation,
        // so even writing back an unchanged value is noticed. The values must be filled in before
        // this call.
        mprotect(mem, page, PROT_READ);
        // The page start is aligned, so at from 0 to 3 gives each position of an int32 within a
        // 16-byte block, and the lengths add single head elements, blocks and tails.
        for (int32_t at = 0; at < 4; ++at)
            for (int32_t len = 1; len <= 17; ++len)
            {
                copyOf(vpk_cvt_clamp_below_inplace_s32_copies)(ints + at, len, 5);
                // The largest case, at 3 with 17 elements, ends at count - 20 + 3 + 17 = count,
                // exactly on the last element of the page.
                copyOf(vpk_cvt_clamp_above_inplace_s32_copies)(ints + count - 20 + at, len, -5);
            }
        munmap(mem, page);
    }
    int16_t f[4] = {-32768, 99, 100, 32767}, g[4];
    // Flag 0 with level 100: -32768 and 99 rise to 100, the equal element stays at 100, and 32767
    // passes.
    copyOf(vpk_cvt_clamp_s16_copies)(100, f, g, 4, 0);
    EXPECT_EQ(std::vector<int16_t>(g, g + 4), (std::vector<int16_t>{100, 100, 100, 32767}));
}

TEST_P(MathThresholdKernels, ReplacesOnOneSide)
{
    // The NaN level replaces every element in the below form and none in the above form. The level
    // 1e-40f is denormal: for a zero element the test level <= x is false in the default mode, so
    // it is replaced, but true under denormals-are-zero, where the level counts as zero, so it is
    // kept.
    for (const float level : {0.0f, -0.0f, 1.0f, kNanF, 1e-40f})
    {
        const float value = -7.0f;
        SCOPED_TRACE(testing::Message() << "level " << level);
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n)
            { copyOf(vpk_cvt_replace_below_f32_copies)(s, d, n, &level, &value); },
            [&](const float& x) { return level <= x ? x : value; });
        // The two models are not mirror images. A comparison with NaN is false, so "level <= x ? x
        // : value" replaces a NaN element, while "level < x ? value : x" keeps it.
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n)
            { copyOf(vpk_cvt_replace_above_f32_copies)(s, d, n, &level, &value); },
            [&](const float& x) { return level < x ? value : x; });
    }
    for (const double level : {0.0, -0.0, 1.0, kNan, -1e-310})
    {
        // A NaN with the sign bit set as the replacement value shows that the kernels move its
        // bits unchanged, as the comparison is bitwise.
        const double value = -kNan;
        const auto below = [&](const double& x) { return level <= x ? x : value; };
        const auto above = [&](const double& x) { return level < x ? value : x; };
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n)
            { copyOf(vpk_cvt_replace_below_f64_copies)(s, d, n, &level, &value); },
            below);
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n)
            { copyOf(vpk_cvt_replace_above_f64_copies)(s, d, n, &level, &value); },
            above);
        expectElementRule<double>(
            doubleInputs(),
            [&](const double*, double* d, int32_t n)
            { copyOf(vpk_cvt_replace_below_inplace_f64_copies)(d, n, &level, &value); },
            below, true);
        expectElementRule<double>(
            doubleInputs(),
            [&](const double*, double* d, int32_t n)
            { copyOf(vpk_cvt_replace_above_inplace_f64_copies)(d, n, &level, &value); },
            above, true);
    }
    for (const int32_t level : {-100, 100, 0x7FFF, -32768, 0x10064})
    {
        // Only the low 16 bits count for the value too: 0xABCD1234 is written as 0x1234. Among the
        // levels, 0x10064 acts as 100.
        const int32_t value = 0xABCD1234;
        const int16_t l = static_cast<int16_t>(level), v = static_cast<int16_t>(value);
        // A count of 40 takes in the whole int16 input list and makes exactly five 16-byte blocks
        // of eight elements.
        expectBothForms<int16_t>(
            s16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n)
            { copyOf(vpk_cvt_replace_below_s16_copies)(s, d, n, level, value); },
            [&](const int16_t& x) { return x < l ? v : x; }, 40);
        expectBothForms<int16_t>(
            s16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n)
            { copyOf(vpk_cvt_replace_above_s16_copies)(s, d, n, level, value); },
            [&](const int16_t& x) { return x > l ? v : x; });
    }
    // NaN elements: replaced below, kept above.
    const double lv = 0.0, rv = -1.0;
    const double in[6] = {-2.0, -0.0, 0.0, 3.0, kNan, -kInf};
    double out[6];
    // Traced with level 0 and value -1: -2 and negative infinity lie below and are replaced, NaN
    // fails the comparison and is replaced, while both zeros equal the level and pass.
    copyOf(vpk_cvt_replace_below_f64_copies)(in, out, 6, &lv, &rv);
    EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{-1.0, -0.0, 0.0, 3.0, -1.0, -1.0}));
    // The vector comparison treats -0.0 and 0.0 as equal, so the kept sign needs its own check.
    EXPECT_TRUE(std::signbit(out[1]));
}

TEST_P(MathThresholdKernels, ReplacesOutsideTwoLevels)
{
    // Elements below lo become lv and elements above hi become hv; the rest pass. The replacement
    // values need not lie anywhere near the levels.
    struct Levels
    {
        float lo, lv, hi, hv;
    };
    // In the second set lo equals hi, so only zeros pass, and the values written are -0.0 and a
    // negative NaN. The third set has a NaN with a distinct payload as the lower value, which must
    // arrive bit for bit.
    for (const Levels& c : {Levels{-1.0f, -100.0f, 1.0f, 100.0f}, Levels{0.0f, -0.0f, 0.0f, kNegNanF},
                            Levels{-0.0f, floatOf(0x7FC12345u), 3.0f, 4.0f}})
    {
        // The lower test is written as a negated "less or equal" and comes first, so a NaN element
        // takes lv and never reaches the upper test.
        const auto model = [&](const float& x) { return !(c.lo <= x) ? c.lv : c.hi < x ? c.hv : x; };
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_f32_copies)(s, d, n, &c.lo, &c.lv, &c.hi, &c.hv); },
            model);
        expectElementRule<float>(
            floatInputs(),
            [&](const float*, float* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_inplace_f32_copies)(d, n, &c.lo, &c.lv, &c.hi, &c.hv); },
            model, true);
        // The kernels take the float64 levels by address, so they need double variables of their
        // own; the widening keeps the same ordering between levels.
        const double lo = c.lo, lv = c.lv, hi = c.hi, hv = c.hv;
        const auto model64 = [&](const double& x) { return !(lo <= x) ? lv : hi < x ? hv : x; };
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_f64_copies)(s, d, n, &lo, &lv, &hi, &hv); },
            model64);
        expectElementRule<double>(
            doubleInputs(),
            [&](const double*, double* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_inplace_f64_copies)(d, n, &lo, &lv, &hi, &hv); },
            model64, true);
    }
    struct IntLevels
    {
        int32_t lo, lv, hi, hv;
    };
    // In the last set just the low halves count: 0x1FFFB is -5, 0x70005 is 5 and 0x12345 is 9029,
    // so elements below -5 become 7 and elements above 5 become 9029. A kernel comparing all 32
    // bits would put every int16 below 0x1FFFB.
    for (const IntLevels& c :
         {IntLevels{-5, -32768, 5, 32767}, IntLevels{3, 0, 3, 100}, IntLevels{0x1FFFB, 7, 0x70005, 0x12345}})
    {
        const int16_t lo = static_cast<int16_t>(c.lo), lv = static_cast<int16_t>(c.lv),
                      hi = static_cast<int16_t>(c.hi), hv = static_cast<int16_t>(c.hv);
        const auto model = [&](const int16_t& x) { return x < lo ? lv : x > hi ? hv : x; };
        expectBothForms<int16_t>(
            s16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_s16_copies)(s, d, n, c.lo, c.lv, c.hi, c.hv); },
            model);
        expectElementRule<int16_t>(
            s16Inputs(),
            [&](const int16_t*, int16_t* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_inplace_s16_copies)(d, n, c.lo, c.lv, c.hi, c.hv); },
            model, true);
    }
    // The last set spans the whole int32 range, so no element is outside it and neither 9 nor 8
    // may be written. The middle set lets just the value 3 through.
    for (const IntLevels& c :
         {IntLevels{-5, 0, 5, 100}, IntLevels{3, -1, 3, 1}, IntLevels{INT32_MIN, 9, INT32_MAX, 8}})
    {
        const auto model = [&](const int32_t& x) { return x < c.lo ? c.lv : x > c.hi ? c.hv : x; };
        expectBothForms<int32_t>(
            s32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_s32_copies)(s, d, n, c.lo, c.lv, c.hi, c.hv); },
            model);
        expectElementRule<int32_t>(
            s32Inputs(),
            [&](const int32_t*, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_replace_outside_inplace_s32_copies)(d, n, c.lo, c.lv, c.hi, c.hv); },
            model, true);
    }
    // NaN goes to the lower value; equal elements pass.
    const float lo = -1.0f, lv = -100.0f, hi = 1.0f, hv = 100.0f;
    float d[6] = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f, kNanF};
    // -1 and 1 sit on the levels and stay, -2 and 2 are replaced on their own side, and NaN joins
    // the lower side.
    copyOf(vpk_cvt_replace_outside_inplace_f32_copies)(d, 6, &lo, &lv, &hi, &hv);
    EXPECT_EQ(std::vector<float>(d, d + 6),
              (std::vector<float>{-100.0f, -1.0f, 0.0f, 1.0f, 100.0f, -100.0f}));
}

TEST_P(MathThresholdKernels, AbsoluteValueThresholds)
{
    for (const float level : {1.0f, 0.0f, 0.25f})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        // Subtracting from zero gives +0.0 for level 0, where a plain negation would give -0.0.
        // The sign matters because a tie in maxFirst returns this bound's bits.
        const float neg = 0.0f - level;
        // The order of min and max decides what NaN becomes: minFirst turns it into the level,
        // which the max against the negative bound then keeps. With max first it would end at the
        // negative bound.
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_above_f32_copies)(s, d, n, &level); },
            [&](const float& x) { return maxFirst(minFirst(x, level), neg); });
        const double l64 = level, neg64 = 0.0 - l64;
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_above_f64_copies)(s, d, n, &l64); },
            [&](const double& x) { return maxFirst(minFirst(x, l64), neg64); });
        if (level == 0.0f)
            continue;
        // Works on the magnitude and puts the sign back afterwards: at level 1, -0.5 becomes -1
        // and -0.0 becomes -1. A NaN magnitude is replaced by the level, but the sign of the NaN
        // survives.
        expectBothForms<float>(
            floatInputs(),
            [&](const float* s, float* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_below_f32_copies)(s, d, n, &level); },
            [&](const float& x) { return std::copysign(maxFirst(std::fabs(x), level), x); });
        expectBothForms<double>(
            doubleInputs(),
            [&](const double* s, double* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_below_f64_copies)(s, d, n, &l64); },
            [&](const double& x) { return std::copysign(maxFirst(std::fabs(x), l64), x); });
    }
    for (const int32_t level : {100, 32767, 1, 0x10064})
    {
        // 0x10064 acts as 100. For 32767 the negative bound is -32767, so the above form moves
        // -32768 to -32767, while the below form leaves it alone because its magnitude already
        // exceeds the level.
        const int16_t l = static_cast<int16_t>(level), neg = static_cast<int16_t>(-l);
        expectBothForms<int16_t>(
            s16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_above_s16_copies)(s, d, n, level); },
            [&](const int16_t& x) { return std::max(std::min(x, l), neg); }, 40);
        // Integers have no negative zero, so zero counts as positive here and becomes +l.
        expectBothForms<int16_t>(
            s16Inputs(),
            [&](const int16_t* s, int16_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_below_s16_copies)(s, d, n, level); },
            [&](const int16_t& x) { return x >= 0 ? std::max(x, l) : std::min(x, neg); }, 40);
    }
    // The listed levels are positive, so -level cannot overflow; INT32_MIN as a level would have
    // no negation in this model.
    for (const int32_t level : {100, INT32_MAX, 1})
    {
        expectBothForms<int32_t>(
            s32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_above_s32_copies)(s, d, n, level); },
            [&](const int32_t& x) { return std::max(std::min(x, level), -level); });
        expectBothForms<int32_t>(
            s32Inputs(),
            [&](const int32_t* s, int32_t* d, int32_t n)
            { copyOf(vpk_cvt_clamp_abs_below_s32_copies)(s, d, n, level); },
            [&](const int32_t& x) { return x >= 0 ? std::max(x, level) : std::min(x, -level); });
    }
    // Signs of zeros and NaN under the below form; NaN gives the level under the above form.
    const float one = 1.0f;
    const float in[7] = {0.5f, -0.5f, 0.0f, -0.0f, kNanF, kNegNanF, -INFINITY};
    float out[7];
    // At level 1 each element short of the level goes to 1 with its own sign, zeros and NaNs
    // included. Negative infinity is already beyond the level and stays.
    copyOf(vpk_cvt_clamp_abs_below_f32_copies)(in, out, 7, &one);
    EXPECT_EQ(std::vector<float>(out, out + 7),
              (std::vector<float>{1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -INFINITY}));
    // The above form loses the sign of a NaN: both NaNs give +1. Negative infinity is cut to -1,
    // and values within the range, -0.0 among them, pass.
    copyOf(vpk_cvt_clamp_abs_above_f32_copies)(in, out, 7, &one);
    EXPECT_EQ(std::vector<float>(out, out + 7),
              (std::vector<float>{0.5f, -0.5f, 0.0f, -0.0f, 1.0f, 1.0f, -1.0f}));
    EXPECT_TRUE(std::signbit(out[3]));
    const int16_t s16[6] = {0, -1, 50, -50, 200, -32768};
    int16_t o16[6];
    // Zero counts as positive and goes to 100, while -1 goes to -100. Both 200 and -32768 are
    // already far enough from zero to stay.
    copyOf(vpk_cvt_clamp_abs_below_s16_copies)(s16, o16, 6, 100);
    EXPECT_EQ(std::vector<int16_t>(o16, o16 + 6), (std::vector<int16_t>{100, -100, 100, -100, 200, -32768}));
}

// Two adjacent int16 parts without padding. The kernels get the address of the first re and walk
// the parts as a plain int16 array, so the order and size of the fields must not change.
struct Cs16
{
    int16_t re, im;
};
// Passed to the kernels by casting the pointer to VpComplexF32, so it has to keep the same layout
// of two floats, re first.
struct C32
{
    float re, im;
};
struct C64
{
    double re, im;
};
// The first part of an element that may sit at any byte offset (no member access through it).
inline const double* parts(const C64* z)
{
    // The helper places elements at offsets such as 4 or 12, so the pointer is converted without
    // naming a member of an element that may not be aligned.
    return reinterpret_cast<const double*>(static_cast<const void*>(z));
}
inline double* parts(C64* z)
{
    return reinterpret_cast<double*>(static_cast<void*>(z));
}

// {3, 4} has squared magnitude 25 and so ties with level 5, as {6, 8} does with level 10. {-32768,
// -32768} gives the largest possible squared magnitude, 2^31, which no longer fits a signed 32-bit
// integer.
std::vector<Cs16> cs16Inputs()
{
    std::vector<Cs16> v = {{3, 4},   {3, 3},    {0, 0},         {4, 4},     {-32768, -32768}, {6, 8},
                           {30, 40}, {-30, 40}, {1, 1},         {100, 100}, {-32768, 0},      {2, 3},
                           {0, -7},  {-5, 0},   {32767, 32767}, {-1, 0},    {0, 32767}};
    mathtest::Lcg g(17);
    for (int i = 0; i < 19; ++i)
        v.push_back({static_cast<int16_t>(g.next()), static_cast<int16_t>(g.next() >> 20)});
    return v;
}
// Has NaN in either part, an infinity, both signs of a zero im part and ties with levels 5 and 10.
// The squares of 1e20 and 1e-30 leave the float range but are ordinary doubles, so the same list
// tests different paths for the two types. Its 37 entries match the default largest count.
template <typename C, typename R> std::vector<C> complexInputs()
{
    const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
    std::vector<C> v = {{3, 4},        {3, 3},   {0, 0},           {0, -R(0)}, {4, 4},
                        {6, 8},        {2, 0},   {R(0.3), R(0.4)}, {nan, 0},   {nan, 5},
                        {R(0.1), nan}, {inf, 0}, {R(1e-30), 0},    {-5, 0},    {R(1e20), R(-1e20)},
                        {1, 1}};
    mathtest::Lcg g(19);
    for (int i = 0; i < 21; ++i)
        v.push_back({static_cast<R>(g.uniform(-6.0f, 6.0f)), static_cast<R>(g.uniform(-6.0f, 6.0f))});
    return v;
}

uint32_t squaredMagnitude(const Cs16& z)
{
    // Each product is at most 2^30 and fits an int, but the sum can reach 2^31, so the addition is
    // done unsigned.
    return static_cast<uint32_t>(z.re * z.re) + static_cast<uint32_t>(z.im * z.im);
}

TEST_P(MathThresholdKernels, ReplacesByMagnitude)
{
    const Cs16 v16{100, -100};
    for (const int32_t level : {5, -5, 0, 32767, -32768, 0x70005})
    {
        SCOPED_TRACE(testing::Message() << "int16 level " << level);
        // 0x70005 is cut to 5. As the level enters only as a square, -5 acts like 5, and {3, 4}
        // with square 25 is then neither below nor above it. Level 0 has nothing below it.
        const int32_t l = static_cast<int16_t>(level);
        const uint32_t t = static_cast<uint32_t>(l * l);
        expectBothForms<Cs16>(
            cs16Inputs(),
            [&](const Cs16* s, Cs16* d, int32_t n)
            { copyOf(vpk_cvt_replace_magnitude_below_cs16_copies)(&s->re, &d->re, n, level, &v16.re); },
            [&](const Cs16& z) { return squaredMagnitude(z) < t ? v16 : z; });
        expectBothForms<Cs16>(
            cs16Inputs(),
            [&](const Cs16* s, Cs16* d, int32_t n)
            { copyOf(vpk_cvt_replace_magnitude_above_cs16_copies)(&s->re, &d->re, n, level, &v16.re); },
            [&](const Cs16& z) { return squaredMagnitude(z) > t ? v16 : z; });
    }
    // Negative zero and a negative NaN as the replacement show that both parts are copied as bits.
    const VpComplexF32 v32{-0.0f, kNegNanF};
    for (const float level : {5.0f, -2.0f, 0.0f, kNanF})
    {
        SCOPED_TRACE(testing::Message() << "float32 level " << level);
        // With a NaN level every comparison is false, so the below form keeps all elements and the
        // above form, which keeps only what is "less or equal", replaces all. A NaN element
        // behaves likewise: kept below, replaced above. That is the opposite of the one-sided real
        // kernels.
        const float t = level * level;
        const C32 v{v32.re, v32.im};
        const auto s2 = [](const C32& z) { return z.re * z.re + z.im * z.im; };
        expectBothForms<C32>(
            complexInputs<C32, float>(),
            [&](const C32* s, C32* d, int32_t n)
            {
                copyOf(vpk_cvt_replace_magnitude_below_c32_copies)(reinterpret_cast<const VpComplexF32*>(s),
                                                                   reinterpret_cast<VpComplexF32*>(d), n,
                                                                   &level, &v32);
            },
            [&](const C32& z) { return s2(z) < t ? v : z; });
        expectBothForms<C32>(
            complexInputs<C32, float>(),
            [&](const C32* s, C32* d, int32_t n)
            {
                copyOf(vpk_cvt_replace_magnitude_above_c32_copies)(reinterpret_cast<const VpComplexF32*>(s),
                                                                   reinterpret_cast<VpComplexF32*>(d), n,
                                                                   &level, &v32);
            },
            [&](const C32& z) { return s2(z) <= t ? z : v; });
    }
    const C64 v64{-0.0, -kNan};
    for (const double level : {5.0, -2.0, 1e-170, kNan})
    {
        SCOPED_TRACE(testing::Message() << "float64 level " << level);
        // The square of 1e-170 underflows to zero, so nothing counts as below that level, and the
        // above form replaces every element whose own square is not zero.
        const double t = level * level;
        const auto s2 = [](const C64& z) { return z.re * z.re + z.im * z.im; };
        const auto below = [&](const C64& z) { return s2(z) < t ? v64 : z; };
        const auto above = [&](const C64& z) { return s2(z) <= t ? z : v64; };
        expectBothForms<C64>(
            complexInputs<C64, double>(),
            [&](const C64* s, C64* d, int32_t n)
            { copyOf(vpk_cvt_replace_magnitude_below_c64_copies)(parts(s), parts(d), n, &level, &v64.re); },
            below);
        expectBothForms<C64>(
            complexInputs<C64, double>(),
            [&](const C64* s, C64* d, int32_t n)
            { copyOf(vpk_cvt_replace_magnitude_above_c64_copies)(parts(s), parts(d), n, &level, &v64.re); },
            above);
        expectElementRule<C64>(
            complexInputs<C64, double>(),
            [&](const C64*, C64* d, int32_t n)
            { copyOf(vpk_cvt_replace_magnitude_below_inplace_c64_copies)(parts(d), n, &level, &v64.re); },
            below, true);
        expectElementRule<C64>(
            complexInputs<C64, double>(),
            [&](const C64*, C64* d, int32_t n)
            { copyOf(vpk_cvt_replace_magnitude_above_inplace_c64_copies)(parts(d), n, &level, &v64.re); },
            above, true);
    }
}

// Scaling of one complex int16 part: |c|·f plus the bias, truncated, saturated, the sign put back.
int16_t scaledPart(int16_t c, double f, bool above)
{
    // Above scales down and truncates, and its tiny bias keeps a product that falls just short of
    // a whole number from losing one. Below scales up and nearly always rounds up: {1, 1} at level
    // 10 gives 7.07 + 0.99... = 8.07, so 8, while an exact 6 becomes 6.99... and stays 6.
    const double r = std::fabs(static_cast<double>(c)) * f + (above ? 1.25e-11 : 0.9999999999582077);
    // The limit is applied in double, before the narrowing cast, so a large scaled part cannot
    // overflow it. The sign is restored afterwards, hence a scaled part lies between -32767 and
    // 32767.
    const double q = std::min(std::trunc(r), 32767.0);
    return static_cast<int16_t>(c >= 0 ? q : -q);
}

TEST_P(MathThresholdKernels, ClampsComplexIntegerAndFloat64Magnitudes)
{
    for (const int32_t level : {10, 4, 1, 100, -5, -32768, 32767, 0})
        for (const int32_t flag : {0, 1, 4})
        {
            SCOPED_TRACE(testing::Message() << "int16 level " << level << " flag " << flag);
            const int16_t l = static_cast<int16_t>(level);
            // The square of the cut level, at most 2^30. The sign of the level is lost here but
            // still matters for zero elements below.
            const uint32_t l2 = static_cast<uint32_t>(l * l);
            const auto model = [&](const Cs16& z)
            {
                const uint32_t s = squaredMagnitude(z);
                // Any nonzero flag selects the above relation, which is why 4 is tried besides 1.
                // Elements exactly at the level are returned untouched, without the rounding that
                // scaling would add.
                if (!(flag != 0 ? s > l2 : s < l2))
                    return z;
                // Zero has no direction to scale along and would divide by zero, so it becomes the
                // level on the real axis, sign included: level -5 gives {-5, 0}. Only flag 0 gets
                // here, since a zero square is never above the level.
                if (s == 0)
                    return Cs16{l, 0};
                const double f = std::sqrt(static_cast<double>(l2) / static_cast<double>(s));
                return Cs16{scaledPart(z.re, f, flag != 0), scaledPart(z.im, f, flag != 0)};
            };
            expectBothForms<Cs16>(
                cs16Inputs(),
                [&](const Cs16* s, Cs16* d, int32_t n)
                { copyOf(vpk_cvt_clamp_magnitude_cs16_copies)(level, &s->re, &d->re, n, flag); },
                model);
        }
    // Squares in range: the plain factor sqrt(L2 / s), bit for bit (out of range: WideFloat64Magnitudes).
    for (const double level : {5.0, 10.0, 1.0})
        for (const int32_t flag : {0, 1, 4})
        {
            SCOPED_TRACE(testing::Message() << "float64 level " << level << " flag " << flag);
            const double l2 = level * level;
            const auto model = [&](const C64& z)
            {
                // A NaN part makes s NaN, both relations false, and the element passes unchanged.
                // An infinite re under the above relation gives a factor of 0, and infinity times
                // 0 makes that part NaN.
                const double s = z.re * z.re + z.im * z.im;
                if (!(flag != 0 ? l2 < s : s < l2))
                    return z;
                // The im part is passed on rather than set to 0, so a -0.0 there keeps its sign.
                if (s == 0.0)
                    return C64{level, z.im};
                const double f = std::sqrt(l2 / s);
                return C64{z.re * f, z.im * f};
            };
            expectBothForms<C64>(
                complexInputs<C64, double>(),
                [&](const C64* s, C64* d, int32_t n)
                { copyOf(vpk_cvt_clamp_magnitude_c64_copies)(&level, parts(s), parts(d), n, flag); },
                model);
        }
    // Fixed cases: rounding down when scaling down, up when scaling up, and the 2^31 squared magnitude.
    struct Case
    {
        // One call with a single element: in goes to the kernel and out is the exact pair
        // expected.
        int32_t level, flag;
        Cs16 in, out;
    };
    // For {2, 3} at level 4 the factor is sqrt(16 / 13) = 1.109, so 2.22 and 3.33 round up to 3
    // and 4. For {-32768, -32768} at level 100 each part is 70.7 before truncation, giving -70.
    // {-32768, 0} at level -32768 sits on the level and keeps its value, which the scaling limit
    // of 32767 could not produce.
    for (const Case& c :
         {Case{10, 0, {3, 4}, {6, 8}}, Case{10, 0, {1, 1}, {8, 8}}, Case{10, 0, {0, 0}, {10, 0}},
          Case{-5, 0, {0, 0}, {-5, 0}}, Case{4, 0, {2, 3}, {3, 4}}, Case{10, 1, {30, 40}, {6, 8}},
          Case{10, 1, {-30, 40}, {-6, 8}}, Case{10, 1, {6, 8}, {6, 8}}, Case{1, 1, {1, 1}, {0, 0}},
          Case{100, 1, {-32768, -32768}, {-70, -70}}, Case{-32768, 1, {-32768, 0}, {-32768, 0}},
          Case{100, 1, {100, 100}, {70, 70}}, Case{2, 1, {65, 0}, {2, 0}}})
    {
        Cs16 out{};
        copyOf(vpk_cvt_clamp_magnitude_cs16_copies)(c.level, &c.in.re, &out.re, 1, c.flag);
        EXPECT_TRUE(out.re == c.out.re && out.im == c.out.im)
            << "level " << c.level << " flag " << c.flag << " (" << c.in.re << ", " << c.in.im << ") gave ("
            << out.re << ", " << out.im << ")";
    }
    const double five = 5.0, ten = 10.0;
    C64 z[3] = {{6, 8}, {3, 4}, {0, -0.0}};
    // Lowers the first two elements to magnitude 5: {6, 8} is halved and {3, 4} is already there.
    // The next call relies on {3, 4} being intact, as it raises that element to {6, 8} and turns
    // the zero into {10, -0.0}.
    copyOf(vpk_cvt_clamp_magnitude_c64_copies)(&five, &z[0].re, &z[0].re, 2, 1);
    EXPECT_TRUE(z[0].re == 3.0 && z[0].im == 4.0 && z[1].re == 3.0 && z[1].im == 4.0);
    copyOf(vpk_cvt_clamp_magnitude_c64_copies)(&ten, &z[1].re, &z[1].re, 2, 0);
    EXPECT_TRUE(z[1].re == 6.0 && z[1].im == 8.0 && z[2].re == 10.0 && std::signbit(z[2].im));
}

// A complex magnitude clamp's level, relation flag and elements.
template <typename C, typename R> struct ClampRow
{
    // Nonnegative in every row used here, because the check compares it directly with |z|.
    R level;
    int32_t flag;
    // Passed to the kernel in one call, so elements that change and elements that must not can
    // share a block.
    std::vector<C> in;
};

// The listed rows and eight rows of random elements and levels over the whole range of R (denormals
// included), each run separately and in place: every element that |z| against |L| says to change has each
// part within relative |part| + absolute of z |L| / |z| in long double; the others keep their bits.
template <typename C, typename R>
void expectClampedToTheLevel(std::vector<ClampRow<C, R>> rows,
                             const std::function<void(const R*, const C*, C*, int32_t, int32_t)>& clamp,
                             long double relative, long double absolute)
{
    using L = std::numeric_limits<R>;
    mathtest::Lcg g(23);
    const auto anyValue = [&]
    {
        // For double this is -1021 - 53 = -1074 and for float -125 - 24 = -149.
        const int lowest = L::min_exponent - L::digits; // the smallest denormal's exponent
        // A factor from 1 up to just under 2 times a power of two between the lowest exponent and
        // max_exponent - 1, so the value is finite and not zero. For float the exponent runs from
        // -149 to 127, which spreads the values evenly over magnitudes rather than crowding them
        // near the top.
        const R m =
            std::ldexp(R(1) + static_cast<R>(g.next() % 65536) / R(65536),
                       static_cast<int>(g.next() % static_cast<uint32_t>(L::max_exponent - lowest)) + lowest);
        return g.next() % 2 ? -m : m;
    };
    for (int r = 0; r < 8; ++r)
    {
        // Odd rows use the above relation and even rows the below relation. The absolute value
        // keeps the level nonnegative.
        ClampRow<C, R> row{std::fabs(anyValue()), static_cast<int32_t>(r % 2), {}};
        for (int k = 0; k < 80; ++k)
            row.in.push_back({anyValue(), anyValue()});
        rows.push_back(row);
    }
    for (const ClampRow<C, R>& row : rows)
        for (const bool inPlace : {false, true})
        {
            const int32_t n = static_cast<int32_t>(row.in.size());
            // Starts as a copy of the input, which is what the in-place run needs, since it passes
            // this array as source and destination.
            std::vector<C> out(row.in);
            clamp(&row.level, inPlace ? out.data() : row.in.data(), out.data(), n, row.flag);
            for (int32_t k = 0; k < n; ++k)
            {
                const C& z = row.in[static_cast<size_t>(k)];
                // The 80-bit long double of x86 has a wide enough exponent to square any double
                // without overflow or underflow, so |z| can be computed directly here: 1e300
                // squared is just 1e600.
                const long double re = z.re, im = z.im, level = row.level;
                const long double m = std::sqrt(re * re + im * im);
                SCOPED_TRACE(testing::Message() << "level " << row.level << " flag " << row.flag << " ("
                                                << z.re << ", " << z.im << ") in place " << inPlace);
                // Elements on the level or on the side that needs no change must come back bit for
                // bit, not merely close.
                if (!(row.flag != 0 ? m > level : m < level))
                {
                    EXPECT_TRUE(sameBits(out[static_cast<size_t>(k)], z));
                    continue;
                }
                // Dividing first gives a ratio of at most 1, so the product cannot exceed the
                // level. A zero element that has to be raised would give 0 / 0, so the listed rows
                // must not contain one.
                const long double want[2] = {re / m * level, im / m * level};
                const R got[2] = {out[static_cast<size_t>(k)].re, out[static_cast<size_t>(k)].im};
                // The absolute term matters for tiny results, where the spacing of denormals is
                // far coarser than the relative bound.
                for (int j = 0; j < 2; ++j)
                    EXPECT_NEAR(got[j], static_cast<R>(want[j]),
                                static_cast<double>(std::fabs(want[j]) * relative + absolute))
                        << "part " << j;
            }
        }
}

// Squared magnitudes (of the element or of the level) that overflow or underflow, and elements and levels
// over the whole range: within a few ulp, down to parts far smaller than the other.
TEST_P(MathThresholdKernels, ClampsWideFloat64Magnitudes)
{
    // In the second row {3e200, 4e200} has a square that overflows, yet has to come out as {3, 4};
    // {3, 4} beside it is on the level and must not change. The bound 9e-16 is about four times
    // the double epsilon, and 2e-323 is four of the smallest denormals.
    expectClampedToTheLevel<C64, double>(
        {
            {1, 1, {{1e200, 0}, {-1e-200, 0}}},
            {5, 1, {{3e200, 4e200}, {3, 4}}},
            {5, 0, {{3e-200, -4e-200}, {0, 5e-324}, {6, 8}}},
            {1e200, 1, {{3e300, 4e300}, {1e300, -1e-300}, {1e100, 1e100}}},
            {1e-200, 0, {{0, 5e-324}, {-5e-324, 5e-324}}},
            {1e-200, 1, {{1, 0}, {1e-100, -1e-250}, {1e-201, 0}}},
            {1e-170, 1, {{3e-160, 4e-160}, {1e-150, 1e-300}}},
            {1e44, 1, {{1e183, -1e-159}, {-1e300, 1e-200}, {1e-10, 1e308}}},
            {1e-300, 0, {{1e-310, 1e-320}, {-1e-320, 0}, {1e-300, 1e-300}}},
            {1e300, 0, {{1e-300, -1e-310}, {2e300, 0}}},
        },
        [&](const double* level, const C64* src, C64* dst, int32_t n, int32_t flag)
        { copyOf(vpk_cvt_clamp_magnitude_c64_copies)(level, parts(src), parts(dst), n, flag); },
        9e-16L, 2e-323L);
}

// The complex float32 magnitude clamp, lane by lane as the kernel evaluates it: the grouping follows the
// address of the source; only marked elements change by the estimate's factor, while elements with finite
// parts (not both zero) whose square or the level's square leaves the normal range, or whose factor's first
// product y L/2 does, are decided and scaled by L / |z| in float64.
std::vector<C32> clampMagnitudeModel(const std::vector<C32>& in, float level, bool above,
                                     uintptr_t srcAddress, bool inPlace, const std::vector<C32>& dstBefore)
{
    // Squaring in float makes l2 infinite for level 1e30 and zero for 1e-30. The factor below
    // works with half the level, and a raised zero gets the sum of the two halves.
    const float l2 = level * level, half = level * 0.5f, full = half + half;
    // False for zero, denormals, infinities and NaN.
    const auto normal = [](float v) { return std::fabs(v) >= FLT_MIN && std::fabs(v) <= FLT_MAX; };
    // With such a level the float comparison against l2 means nothing, so every finite nonzero
    // element takes the float64 route.
    const bool levelOut = level != 0 && std::isfinite(level) && !normal(l2);
    // In place, elements that are not written keep what the destination already held, so the model
    // starts from those contents.
    std::vector<C32> out = dstBefore;
    const int32_t n = static_cast<int32_t>(in.size());
    const auto isZero = [](const C32& z) { return z.re == 0.0f && z.im == 0.0f; };
    // True for an element such as {1e-30, 0}, whose float square is zero, or {1e20, -1e20}, whose
    // square is infinite. NaN and infinite parts are excluded and stay with the estimate.
    const auto wide = [&](const C32& z, float sj)
    { return std::isfinite(z.re) && std::isfinite(z.im) && !isZero(z) && (!normal(sj) || levelOut); };
    // Handles k neighbouring elements from index at on. A first pass finds out whether any of them
    // needs work; if none does, the whole group passes through.
    const auto group = [&](int32_t at, int32_t k)
    {
        bool any = false;
        for (int32_t j = 0; j < k; ++j)
        {
            const C32& z = in[static_cast<size_t>(at + j)];
            const float sj = z.re * z.re + z.im * z.im;
            // In the below relation the negated comparison also marks NaN. The last term is for a
            // zero element whose level squared underflowed: 0 <= 0 holds, so it is not marked, yet
            // it still has to be raised to the level.
            any = any || (above ? l2 < sj : !(l2 <= sj)) || wide(z, sj) ||
                  (!above && isZero(z) && levelOut && l2 < FLT_MIN);
        }
        for (int32_t j = 0; j < k; ++j)
        {
            const C32 z = in[static_cast<size_t>(at + j)];
            C32& o = out[static_cast<size_t>(at + j)];
            const float sj = z.re * z.re + z.im * z.im;
            const bool marked = above ? l2 < sj : !(l2 <= sj);
            // The precision of this estimate is fixed by the instruction set but its exact bits
            // are not, so the model executes the same instruction instead of computing 1 / sqrt,
            // which could never match bit for bit.
            const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(sj)));
            const bool factorOut = marked && std::isfinite(z.re) && std::isfinite(z.im) && !normal(y * half);
            const bool raised = !above && isZero(z) && (marked || (levelOut && l2 < FLT_MIN));
            // The in-place kernel leaves unaffected elements unwritten, while the separate form
            // must still copy them, hence the inner test on inPlace.
            if (!any || (inPlace && !marked && !wide(z, sj) && !raised))
            {
                if (!inPlace)
                    o = z;
                continue;
            }
            // Comes before the scaling branches, because a zero has no direction and its estimate
            // would be infinite. Only re changes, so im keeps its sign of zero.
            if (raised)
                o = C32{full, z.im};
            else if (wide(z, sj) || factorOut)
            {
                // The square of any finite float, even the smallest denormal, is within the double
                // range, so the relation is decided again here. {1e20, 1e20} at level 2 gives s2 =
                // 2e40 and a factor of about 1.41e-20, so both parts end near 1.414.
                const double x = z.re, v = z.im, s2 = x * x + v * v, dl2 = double{level} * level;
                if (above ? dl2 < s2 : s2 < dl2)
                {
                    const double f = level / std::sqrt(s2);
                    o = C32{static_cast<float>(x * f), static_cast<float>(v * f)};
                }
                else
                    o = z;
            }
            else if (!marked)
                o = z;
            else
            {
                // One Newton step on the estimate, multiplied by the level. For {3, 4} at level 2:
                // sj is 25, y about 0.2 and half is 1, so f is about 0.2 * (3 - 1) = 0.4 and the
                // result {1.2, 1.6}. The grouping of the products has to stay as written, since
                // regrouping changes the last bits.
                const float f = (y * half) * (3.0f - (sj * y) * y);
                o = C32{z.re * f, z.im * f};
            }
        }
    };
    // One leading element brings a source at offset 8 to a 16-byte boundary. Sources at offsets 4
    // or 12 cannot get there in steps of 8 bytes and start with blocks directly. Eight elements at
    // offset 8 are grouped as 1, 4, 2 and 1.
    int32_t i = 0;
    if (srcAddress % 16 == 8)
        group(i++, 1);
    for (; n - i >= 4; i += 4)
        group(i, 4);
    if (n - i >= 2)
    {
        group(i, 2);
        i += 2;
    }
    if (i < n)
        group(i, 1);
    return out;
}

TEST_P(MathThresholdKernels, ClampsComplexFloat32Magnitudes)
{
    const std::vector<C32> inputs = complexInputs<C32, float>();
    // Holds 512 bytes. The source ends at most 12 + 13 * 8 = 116 bytes after the aligned base and
    // the separate destination starts at 224 or later, so the two never overlap, and both fit.
    std::vector<C32> store(64);
    for (const float level : {2.0f, 0.5f, 5.0f, 1e30f, 1e-30f})
        for (const int32_t flag : {0, 1, 4})
            for (const bool inPlace : {false, true})
                for (size_t srcOff = 0; srcOff < 16; srcOff += 4)
                    for (int32_t n = 1; n <= 13; ++n)
                    {
                        unsigned char* base = reinterpret_cast<unsigned char*>(
                            (reinterpret_cast<uintptr_t>(store.data()) + 15) & ~uintptr_t(15));
                        C32* src = reinterpret_cast<C32*>(base + srcOff);
                        // Flipping the 4 gives the destination another offset than the source: 0
                        // pairs with 4 and 8 with 12.
                        C32* dst = inPlace ? src : reinterpret_cast<C32*>(base + 16 * 14 + (srcOff ^ 4));
                        std::vector<C32> in(static_cast<size_t>(n));
                        // Stepping by 5 through the 37 inputs puts ordinary, NaN, infinite and
                        // tiny elements side by side; the source offset shifts the start.
                        for (int32_t i = 0; i < n; ++i)
                            in[static_cast<size_t>(i)] =
                                inputs[(static_cast<size_t>(i) * 5 + srcOff) % inputs.size()];
                        std::memcpy(src, in.data(), in.size() * sizeof(C32));
                        // The fill makes an element that the kernel fails to write differ from the
                        // expected copy.
                        if (!inPlace)
                            std::memset(dst, 0x5A, in.size() * sizeof(C32));
                        // Taken before the kernel runs; in place it equals the input.
                        std::vector<C32> before(dst, dst + n);
                        // Only flag 1 selects the above relation here, so flag 4 is expected to
                        // act like 0. The int16 and float64 magnitude clamps differ: there any
                        // nonzero flag means above.
                        const std::vector<C32> want = clampMagnitudeModel(
                            in, level, flag == 1, reinterpret_cast<uintptr_t>(src), inPlace, before);
                        if (inPlace)
                            copyOf(vpk_cvt_clamp_magnitude_inplace_c32_copies)(
                                &level, reinterpret_cast<VpComplexF32*>(src), n, flag);
                        else
                            copyOf(vpk_cvt_clamp_magnitude_c32_copies)(
                                &level, reinterpret_cast<const VpComplexF32*>(src),
                                reinterpret_cast<VpComplexF32*>(dst), n, flag);
                        for (int32_t i = 0; i < n; ++i)
                            ASSERT_TRUE(sameBits(dst[i], want[static_cast<size_t>(i)]))
                                << "level " << level << " flag " << flag << " in place " << inPlace << " src+"
                                << srcOff << " n " << n << " element " << i << ": got " << show(dst[i])
                                << " want " << show(want[static_cast<size_t>(i)]);
                    }
    // The results the model stands for: magnitude at the level within 2^-21, phase kept.
    const float two = 2.0f;
    // {3, 4} is lowered, {0.3, 0.4} is raised to the same {1.2, 1.6}, the zero becomes {2, -0.0},
    // and {2, 0} lies on the level already.
    VpComplexF32 a[4] = {{3.0f, 4.0f}, {0.3f, 0.4f}, {0.0f, -0.0f}, {2.0f, 0.0f}};
    VpComplexF32 b[4];
    copyOf(vpk_cvt_clamp_magnitude_c32_copies)(&two, a, b, 1, 1);
    EXPECT_NEAR(b[0].re, 1.2f, 1.2f * 0x1p-21f);
    EXPECT_NEAR(b[0].im, 1.6f, 1.6f * 0x1p-21f);
    copyOf(vpk_cvt_clamp_magnitude_c32_copies)(&two, a + 1, b + 1, 3, 0);
    EXPECT_NEAR(b[1].re, 1.2f, 1.2f * 0x1p-21f);
    EXPECT_NEAR(b[1].im, 1.6f, 1.6f * 0x1p-21f);
    EXPECT_NEAR(b[2].re, 2.0f, 2.0f * 0x1p-20f);
    EXPECT_TRUE(std::signbit(b[2].im));
    EXPECT_NEAR(b[3].re, 2.0f, 2.0f * 0x1p-20f);
    // Squares that overflow or underflow single precision still give the level's magnitude.
    VpComplexF32 wide[3] = {{1e20f, 1e20f}, {3e-30f, 4e-30f}, {-1e30f, 0.0f}};
    copyOf(vpk_cvt_clamp_magnitude_c32_copies)(&two, wide, b, 1, 1);
    EXPECT_NEAR(b[0].re, std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(b[0].im, std::sqrt(2.0f), 1e-6f);
    copyOf(vpk_cvt_clamp_magnitude_c32_copies)(&two, wide + 1, b, 1, 0);
    EXPECT_NEAR(b[0].re, 1.2f, 1e-6f);
    EXPECT_NEAR(b[0].im, 1.6f, 1e-6f);
    // In a single block {1e20, 1e20} and {-1e30, 0} must shrink while {3e-30, 4e-30} is below the
    // level. The large negative element ends at -2, its sign kept.
    copyOf(vpk_cvt_clamp_magnitude_inplace_c32_copies)(&two, wide, 3, 1);
    EXPECT_NEAR(wide[2].re, -2.0f, 1e-6f);
    // Elements that need no change keep their bits at levels whose estimate factor is not exactly 1.
    for (const float level : {1.7f, 0.1f})
    {
        // Only {5, 5} exceeds either level; the other magnitudes are at most about 0.07. All four
        // go into one call, so the changed element shares its block with three that must keep
        // their bits.
        VpComplexF32 mixed[4] = {{5.0f, 5.0f}, {0.01f, -0.02f}, {0.03f, 0.05f}, {-0.07f, 0.002f}};
        VpComplexF32 got[4];
        copyOf(vpk_cvt_clamp_magnitude_c32_copies)(&level, mixed, got, 4, 1);
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(std::memcmp(&got[k], &mixed[k], sizeof got[k]), 0) << level << " element " << k;
    }
    // In place with nothing to correct, not a bit changes (elements on the level included).
    VpComplexF32 c[6] = {{2.0f, 0.0f},  {0.0f, -2.0f}, {1.0f, 1.0f},
                         {-1.0f, 0.5f}, {0.1f, 0.1f},  {2.0f, 0.0f}};
    VpComplexF32 copy[6];
    std::memcpy(copy, c, sizeof c);
    // Every magnitude is at most 2, with three elements exactly on the level, and only a strictly
    // larger one would be scaled.
    copyOf(vpk_cvt_clamp_magnitude_inplace_c32_copies)(&two, c, 6, 1);
    EXPECT_EQ(std::memcmp(copy, c, sizeof c), 0);
}

// Levels and elements over the whole float32 range, a square or the factor L / |z| out of range included:
// within the estimate's error, in both forms.
TEST_P(MathThresholdKernels, ClampsComplexFloat32MagnitudesAtAnyLevel)
{
    // With level 1e30 and flag 0, {3e29, -4e29} has magnitude 5e29 and should become {6e29,
    // -8e29}, though all the float squares overflow. The rows with powers of two reach factors of
    // 2^-126, the smallest normal float, and 2^126.
    const std::vector<ClampRow<C32, float>> rows = {
        {1e30f, 0, {{1e-10f, 0}, {1e20f, 0}, {3e29f, -4e29f}, {1e35f, 1}}},
        {1e30f, 1, {{1e35f, 0}, {1e20f, 1e-20f}, {-3e31f, 4e31f}}},
        {1e-30f, 1, {{1e-25f, 0}, {1e10f, -1e-30f}, {1e-31f, 0}, {3e-20f, 4e-20f}}},
        {1e-30f, 0, {{1e-35f, 1e-36f}, {1e-40f, 0}, {1e-20f, 0}}},
        {0x1p-63f, 1, {{0x1p63f, 0}, {0x1p62f, 0x1p62f}, {1, 1e-30f}}},
        {0x1p63f, 0, {{0x1p-63f, 0}, {1e-30f, -1e-30f}, {1, 1e-30f}}},
        {3e38f, 0, {{1, 0}, {1e-45f, 0}, {-2e38f, 2e38f}}},
        {1e-45f, 1, {{1, 1}, {0, 1e-45f}, {1e-40f, -1e-44f}}},
    };
    // The bound for both kernels is a relative 2^-20 plus 2^-148, which is two of the smallest
    // float denormals.
    for (const bool inPlaceKernel : {false, true})
        expectClampedToTheLevel<C32, float>(
            rows,
            [&](const float* level, const C32* src, C32* dst, int32_t n, int32_t flag)
            {
                if (inPlaceKernel)
                {
                    // The in-place kernel takes no source, so the input is moved in first. On the
                    // helper's own in-place pass src and dst are the same array, which memmove
                    // permits and memcpy does not.
                    std::memmove(dst, src, sizeof(C32) * static_cast<size_t>(n));
                    copyOf(vpk_cvt_clamp_magnitude_inplace_c32_copies)(
                        level, reinterpret_cast<VpComplexF32*>(dst), n, flag);
                }
                else
                    copyOf(vpk_cvt_clamp_magnitude_c32_copies)(level,
                                                               reinterpret_cast<const VpComplexF32*>(src),
                                                               reinterpret_cast<VpComplexF32*>(dst), n, flag);
            },
            0x1p-20L, 0x1p-148L);
}

// The values pick the class copy under test and also index kClassNames, which gives each test its
// readable suffix.
INSTANTIATE_TEST_SUITE_P(Classes, MathThresholdKernels, ::testing::Values(0, 2, 4),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return vptest::kClassNames[info.param]; });
} // namespace
} // namespace KQ_UNITY_ID
