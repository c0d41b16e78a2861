// The vector layer lane by lane in every class this processor can run: a probe compiled with each class's
// flags (simd_probe.cpp) runs every operation, and each lane is checked against scalar arithmetic. The
// ordered forms are checked for their NaN payloads; plain sums and products only for a NaN.
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "primitives/simd/simd_probe.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::bitsOfD;
using vptest::doubleOf;
using vptest::floatOf;

using Probe = void (*)(const float*, const float*, float*);

// Chooses the probe build by class index; classes 0 and 1 share the SSE2 one. The default branch
// takes every index above 3, including 5, the one for which the test below also expects 8-lane
// results.
Probe probeOf(int cls)
{
    switch (cls)
    {
    case 0:
    case 1:
        return vptest_simd_probe_sse2;
    case 2:
        return vptest_simd_probe_ssse3;
    case 3:
        return vptest_simd_probe_movbe;
    case 4:
        return vptest_simd_probe_sse41;
    default:
        return vptest_simd_probe_avx;
    }
}

// The processor's rule for one operation: the first operand's NaN (quietened), else the second's.
template <typename F> float ordered(float x, float y, F f)
{
    // Bit 22 is the quiet bit of a float32 NaN, so the OR keeps sign and payload: 0x7F804444
    // becomes 0x7FC04444. Testing x before y makes the first operand win when both are NaN:
    // 0x7FC01111 with 0xFFC03333 gives 0x7FC01111, and swapping the arguments gives 0xFFC03333.
    if (std::isnan(x))
        return floatOf(bitsOf(x) | 0x00400000u);
    if (std::isnan(y))
        return floatOf(bitsOf(y) | 0x00400000u);
    return f(vptest::runtime(x), vptest::runtime(y));
}

// The processor's rule for a float64 sum or product (as ordered() for float32).
double orderedD(double x, double y, bool product)
{
    // Bit 51, the top mantissa bit, is the quiet bit of a float64 NaN. A NaN that is already quiet
    // passes through unchanged.
    const auto quiet = [](double v) { return doubleOf(bitsOfD(v) | 0x0008000000000000ull); };
    if (std::isnan(x))
        return quiet(x);
    if (std::isnan(y))
        return quiet(y);
    return product ? vptest::runtime(x) * vptest::runtime(y) : vptest::runtime(x) + vptest::runtime(y);
}

class SimdLayer : public vptest::PerClass
{
};
VP_INSTANTIATE_PER_CLASS(SimdLayer);

// Runs the probe once into out, then walks out from front to back, working out each expected value
// from a and b in scalar code. The sequence of checks has to mirror the probe's write order, so an
// operation added, removed or moved here needs the same change in the probe and, if the count
// changes, in kSimdProbeFloats.
TEST_P(SimdLayer, EveryLaneMatchesScalarArithmetic)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The lanes pair up with b to hit edge cases: lane 1 holds equal values, lane 2 two quiet NaNs
    // with different payloads, lane 5 -0.0 against +0.0, lane 6 a NaN in a alone and lane 7 a
    // signalling NaN in b alone. The 32-byte alignment makes a + 4 16-byte aligned too, which the
    // isAligned check counts on.
    alignas(32) const float a[12] = {
        1.5f, -2.0f, floatOf(0x7FC01111u), 0.25f, 3.0f, -0.0f, floatOf(0xFFC02222u), 7.0f, 5.0f, 6.0f, 0, 0};
    // The elements from index 8 on lie beyond the eight compared lanes. They keep an unaligned
    // 8-lane read from b + 1 inside the array: its last lane is b[8], 9.0f.
    alignas(32) const float b[12] = {
        0.5f, -2.0f, floatOf(0xFFC03333u), -4.0f, inf, 0.0f, 1.0f, floatOf(0x7F804444u), 9.0f, 10.0f, 0, 0};
    float out[kSimdProbeFloats + 8];
    // Slots the probe leaves unwritten read as 0.0f, which is the value the "unused" entries
    // expect for classes other than 5.
    std::memset(out, 0, sizeof out);
    probeOf(cls())(a, b, out);

    // The cursor shared by lanes() and scalar(): the first moves it by four floats, the second by
    // one. One call too many or too few shifts every later comparison onto the wrong operation, so
    // a long run of failures usually begins with a mismatch in the order, not in the arithmetic.
    const float* o = out;
    int failures = 0;
    // Compares bit patterns, so -0.0 and +0.0 count as different. With exactNan false, a NaN
    // matches any other NaN; with it true, sign and payload have to agree as well.
    const auto lanes = [&](const char* what, auto want, bool exactNan)
    {
        for (int l = 0; l < 4; ++l, ++o)
        {
            const float w = want(l), g = *o;
            const bool same = bitsOf(g) == bitsOf(w) || (!exactNan && std::isnan(g) && std::isnan(w));
            // The counter rises on mismatches only and is shared with scalar(), so at most the
            // first 20 of them are printed in one run of the test, however far the cursor has
            // slipped.
            if (!same && failures++ < 20)
                ADD_FAILURE() << what << " lane " << l << ": got 0x" << std::hex << bitsOf(g) << ", want 0x"
                              << bitsOf(w);
        }
    };
    const auto scalar = [&](const char* what, float w)
    {
        if (bitsOf(*o) != bitsOf(w) && failures++ < 20)
            ADD_FAILURE() << what << ": got 0x" << std::hex << bitsOf(*o) << ", want 0x" << bitsOf(w);
        ++o;
    };
    const auto bitwise = [](float x, float y, uint32_t (*f)(uint32_t, uint32_t))
    { return floatOf(f(bitsOf(x), bitsOf(y))); };
    // Each pass checks one block of results for four lanes of a and b, first elements 0 to 3, then
    // 4 to 7. Both passes make the same sequence of calls, so each block has the same length.
    for (int h = 0; h < 8; h += 4)
    {
        const float* x = a + h;
        const float* y = b + h;
        lanes(
            "add", [&](int l) { return x[l] + y[l]; }, false);
        lanes(
            "sub", [&](int l) { return x[l] - y[l]; }, false);
        lanes(
            "mul", [&](int l) { return x[l] * y[l]; }, false);
        lanes(
            "div", [&](int l) { return x[l] / y[l]; }, false);
        // The false branch returns y, so a NaN on either side or a tie yields the second operand,
        // as minps does. Lane 5 compares -0.0 with +0.0 and gives +0.0; lane 7 returns the
        // signalling NaN of b without quietening it. Writing this as std::min or turning the
        // comparison round would change those lanes.
        lanes(
            "min", [&](int l) { return x[l] < y[l] ? x[l] : y[l]; }, true);
        lanes(
            "max", [&](int l) { return x[l] > y[l] ? x[l] : y[l]; }, true);
        // The absolute value keeps negative inputs out of the root: -2.0f is expected to give the
        // root of 2, not a NaN.
        lanes(
            "sqrt", [&](int l) { return std::sqrt(std::fabs(x[l])); }, false);
        lanes(
            "and", [&](int l) { return bitwise(x[l], y[l], [](uint32_t p, uint32_t q) { return p & q; }); },
            true);
        lanes(
            "or", [&](int l) { return bitwise(x[l], y[l], [](uint32_t p, uint32_t q) { return p | q; }); },
            true);
        lanes(
            "xor", [&](int l) { return bitwise(x[l], y[l], [](uint32_t p, uint32_t q) { return p ^ q; }); },
            true);
        lanes(
            "andnot",
            [&](int l) { return bitwise(x[l], y[l], [](uint32_t p, uint32_t q) { return ~p & q; }); }, true);
        lanes(
            "select lt", [&](int l) { return x[l] < y[l] ? x[l] : y[l]; }, true);
        // Here the true branch takes y and the false branch x, so a NaN lane yields x, while
        // "select lt" yields y. In "select eq", -0.0 equals +0.0, so lane 5 returns x and keeps
        // its minus sign.
        lanes(
            "select le", [&](int l) { return x[l] <= y[l] ? y[l] : x[l]; }, true);
        lanes(
            "select eq", [&](int l) { return x[l] == y[l] ? x[l] : y[l]; }, true);
        // Bit l is set when x[l] < y[l], and a NaN leaves it clear. The first half gives 0; in the
        // second only 3.0f < infinity holds, giving 1. The mask is expected as a float value,
        // 1.0f, not as raw integer bits.
        int mask = 0;
        for (int l = 0; l < 4; ++l)
            mask |= (x[l] < y[l]) << l;
        scalar("moveMask", static_cast<float>(mask));
        lanes(
            "interleaveLo", [&](int l) { return l % 2 ? y[l / 2] : x[l / 2]; }, true);
        lanes(
            "interleaveHi", [&](int l) { return l % 2 ? y[2 + l / 2] : x[2 + l / 2]; }, true);
        lanes(
            "reverse", [&](int l) { return x[3 - l]; }, true);
        scalar("lane0", y[0]);
        const auto add = [](float p, float q) { return p + q; };
        const auto mul = [](float p, float q) { return p * q; };
        lanes(
            "addInOrder", [&](int l) { return ordered(x[l], y[l], add); }, true);
        lanes(
            "mulInOrder", [&](int l) { return ordered(x[l], y[l], mul); }, true);
        // With the operands exchanged, lane 2 has to show the payload from b instead of the one
        // from a. An implementation that let the compiler commute the operands would fail one of
        // the two orders.
        lanes(
            "addInOrder swapped", [&](int l) { return ordered(y[l], x[l], add); }, true);
        lanes(
            "mulInOrder swapped", [&](int l) { return ordered(y[l], x[l], mul); }, true);
        scalar("scalar addInOrder", ordered(x[0], y[0], add));
        scalar("scalar mulInOrder", ordered(y[0], x[0], mul));
        lanes(
            "raw select", [&](int l) { return x[l] < y[l] ? x[l] : y[l]; }, true);
        scalar("bit casts", floatOf(bitsOf(x[0]) ^ 0x80000000u));
        scalar("loadAny", y[1]);
        lanes(
            "load2f", [&](int l) { return l < 2 ? x[1 + l] : 0.0f; }, true);
        // The -1.0f in the upper lanes stands for memory the store has to leave alone, so a store
        // wider than two floats shows up here. The other partial stores below use the same marker.
        lanes(
            "store2f", [&](int l) { return l < 2 ? x[l] : -1.0f; }, true);
        scalar("isAligned", 1.0f); // a + h is 16-byte aligned, a + h + 1 not 8-byte aligned
        double dx[2], d[2];
        std::memcpy(dx, x, 16);
        // Each lane has its own factor and addend, so swapped lanes or a constant applied to both
        // of them would give a wrong result.
        d[0] = dx[0] * -0.5 + -0.5, d[1] = dx[1] * 2.0 + 2.0;
        float df[4];
        std::memcpy(df, d, 16);
        lanes(
            "float64 lanes", [&](int l) { return df[l]; }, false);
        const auto bits = [](float v) { return static_cast<int32_t>(bitsOf(v)); };
        const auto ofInt = [](int32_t v) { return floatOf(static_cast<uint32_t>(v)); };
        // An all-ones mask reads as a NaN when viewed as a float, so mask checks pass exactNan as
        // true; otherwise any NaN would be accepted in place of a full mask.
        const auto allOnes = [](bool set) { return floatOf(set ? 0xFFFFFFFFu : 0u); };
        // Hands want the raw bits of both inputs as signed integers, plus the lane number, and
        // compares exactly, because an integer result may happen to have the bit pattern of a NaN.
        const auto intLanes = [&](const char* what, auto want)
        {
            lanes(
                what, [&](int l) { return floatOf(static_cast<uint32_t>(want(bits(x[l]), bits(y[l]), l))); },
                true);
        };
        // The sum goes through uint32_t because signed overflow is undefined, while the lanes
        // wrap: 3.0f and infinity, 0x40400000 + 0x7F800000, give 0xBFC00000, which is negative as
        // an int32.
        intLanes("int add", [](int32_t p, int32_t q, int) { return int32_t(uint32_t(p) + uint32_t(q)); });
        intLanes("int sub", [](int32_t p, int32_t q, int) { return int32_t(uint32_t(p) - uint32_t(q)); });
        intLanes("shiftLeft", [](int32_t p, int32_t, int) { return int32_t(uint32_t(p) << 3); });
        intLanes("shiftRightLogical", [](int32_t p, int32_t, int) { return int32_t(uint32_t(p) >> 5); });
        // Relies on >> copying the sign bit of a negative int32. For -2.0f, 0xC0000000, this gives
        // 0xFE000000, where the logical shift above gives 0x06000000.
        intLanes("shiftRightArithmetic", [](int32_t p, int32_t, int) { return p >> 5; });
        intLanes("int cmpEq", [](int32_t p, int32_t q, int) { return p == q ? -1 : 0; });
        intLanes("int cmpGt", [](int32_t p, int32_t q, int) { return p > q ? -1 : 0; });
        intLanes("int cmpLt", [](int32_t p, int32_t q, int) { return p < q ? -1 : 0; });
        intLanes("int select", [](int32_t p, int32_t q, int) { return p > q ? p : q; });
        intLanes("int and", [](int32_t p, int32_t q, int) { return p & q; });
        intLanes("int or", [](int32_t p, int32_t q, int) { return p | q; });
        intLanes("int xor", [](int32_t p, int32_t q, int) { return p ^ q; });
        intLanes("int andnot", [](int32_t p, int32_t q, int) { return ~p & q; });
        intLanes("int interleaveLo",
                 [&](int32_t, int32_t, int l) { return l % 2 ? bits(y[l / 2]) : bits(x[l / 2]); });
        lanes(
            "toFloats", [&](int l) { return static_cast<float>(bits(x[l])); }, true);
        // Scalar model of the packed conversion: NaN and out-of-range values become INT32_MIN. The
        // range test has to precede the cast, since casting such a value is undefined.
        // -2147483648.0f itself is still in range. With the default rounding mode, 1.5f rounds to
        // 2 and truncates to 1.
        const auto toInt = [&](float v, float (*round)(float))
        {
            if (std::isnan(v) || v >= 2147483648.0f || v < -2147483648.0f)
                return ofInt(INT32_MIN);
            return ofInt(static_cast<int32_t>(round(v)));
        };
        lanes(
            "roundToInts", [&](int l) { return toInt(x[l], [](float v) { return std::nearbyint(v); }); },
            true);
        lanes(
            "truncateToInts", [&](int l) { return toInt(x[l], [](float v) { return std::trunc(v); }); },
            true);
        lanes(
            "loadLow64", [&](int l) { return l < 2 ? x[1 + l] : 0.0f; }, true);
        lanes(
            "cmpGt", [&](int l) { return allOnes(x[l] > y[l]); }, true);
        // Not the same as >=: a comparison with a NaN is false, so its negation sets the whole
        // mask. Lanes 2, 6 and 7 tell the two apart, and the other negated comparisons follow the
        // same rule.
        lanes(
            "cmpNotLt", [&](int l) { return allOnes(!(x[l] < y[l])); }, true);
        lanes(
            "cmpNotGt", [&](int l) { return allOnes(!(x[l] > y[l])); }, true);
        lanes(
            "evenLanes", [&](int l) { return l < 2 ? x[2 * l] : y[2 * (l - 2)]; }, true);
        lanes(
            "oddLanes", [&](int l) { return l < 2 ? x[2 * l + 1] : y[2 * (l - 2) + 1]; }, true);
        lanes(
            "addLane0", [&](int l) { return l == 0 ? x[0] + y[0] : x[l]; }, false);
        lanes(
            "mulLane0", [&](int l) { return l == 0 ? x[0] * y[0] : x[l]; }, false);
        lanes(
            "minLane0", [&](int l) { return l == 0 ? (x[0] < y[0] ? x[0] : y[0]) : x[l]; }, true);
        lanes(
            "maxLane0", [&](int l) { return l == 0 ? (x[0] > y[0] ? x[0] : y[0]) : x[l]; }, true);
        // The kept lanes are expected as absolute values too, because the absolute value is taken
        // of the whole vector before lane 0 is rooted.
        lanes(
            "sqrtLane0", [&](int l) { return l == 0 ? std::sqrt(std::fabs(x[0])) : std::fabs(x[l]); }, false);
        lanes(
            "loadLane0", [&](int l) { return l == 0 ? y[1] : 0.0f; }, true);
        lanes(
            "shuffle", [&](int l) { return l == 0   ? x[3]
                                           : l == 1 ? x[0]
                                           : l == 2 ? y[2]
                                                    : y[1]; }, true);
        // Float64 lanes (a pair of floats each): x as two doubles interleaved with y as two doubles.
        lanes(
            "float64 interleaveLo", [&](int l) { return l < 2 ? x[l] : y[l - 2]; }, true);
        lanes(
            "float64 interleaveHi", [&](int l) { return l < 2 ? x[2 + l] : y[l]; }, true);
        double xd[2], yd[2];
        std::memcpy(xd, x, 16), std::memcpy(yd, y, 16);
        // Splits each double into two float-sized pieces, the low half first. exactNan therefore
        // applies to each 32-bit piece: even when it is false, the low half of a NaN double is
        // compared bit for bit unless that half looks like a float NaN itself.
        const auto doubleLanes = [&](const char* what, double lo, double hi, bool exactNan)
        {
            const double pair[2] = {lo, hi};
            float f[4];
            std::memcpy(f, pair, 16);
            lanes(
                what, [&](int l) { return f[l]; }, exactNan);
        };
        doubleLanes("float64 min", xd[0] < yd[0] ? xd[0] : yd[0], xd[1] < yd[1] ? xd[1] : yd[1], true);
        doubleLanes("float64 max", xd[0] > yd[0] ? xd[0] : yd[0], xd[1] > yd[1] ? xd[1] : yd[1], true);
        doubleLanes("float64 minLane0", xd[0] < yd[0] ? xd[0] : yd[0], xd[1], true);
        doubleLanes("float64 maxLane0", xd[0] > yd[0] ? xd[0] : yd[0], xd[1], true);
        doubleLanes("toDoubles", x[0], x[1], false);
        doubleLanes("toDoubleLane0", x[0], 0.0, false);
        lanes(
            "toFloats of float64", [&](int l) { return l < 2 ? x[l] : 0.0f; }, false);
        lanes(
            "toFloatLane0", [&](int l) { return l == 0 ? x[0] : 0.0f; }, false);
        const auto maskD = [&](bool set) { return doubleOf(set ? ~0ull : 0ull); };
        doubleLanes("float64 or", doubleOf(bitsOfD(xd[0]) | bitsOfD(yd[0])),
                    doubleOf(bitsOfD(xd[1]) | bitsOfD(yd[1])), true);
        doubleLanes("float64 cmpLt", maskD(xd[0] < yd[0]), maskD(xd[1] < yd[1]), true);
        doubleLanes("float64 cmpEq", maskD(xd[0] == yd[0]), maskD(xd[1] == yd[1]), true);
        doubleLanes("float64 cmpNotGt", maskD(!(xd[0] > yd[0])), maskD(!(xd[1] > yd[1])), true);
        doubleLanes("float64 sqrtLane0", std::sqrt(vptest::runtime(xd[0])), xd[1], false);
        // The shift binds tighter than the OR, so lane 1 lands in bit 1. In the first half, only
        // lane 0 compares less, which gives 1. Unlike the float32 moveMask above, the value is
        // expected as raw integer bits, repeated in all four lanes.
        const int maskBits = (xd[0] < yd[0]) | (xd[1] < yd[1]) << 1;
        lanes(
            "float64 moveMask", [&](int) { return floatOf(static_cast<uint32_t>(maskBits)); }, true);
        lanes(
            "splatBits64", [](int l) { return floatOf(l % 2 ? 0x01234567u : 0x89ABCDEFu); }, true);
        lanes(
            "lowHalves", [&](int l) { return l < 2 ? x[l] : y[l - 2]; }, true);
        lanes(
            "highHalfDown", [&](int l) { return x[2 + l % 2]; }, true);
        doubleLanes("float64 lane 0 load and store", yd[0], -1.0, true);
        lanes(
            "storeLane0", [&](int l) { return l == 0 ? x[0] : -1.0f; }, true);
        const int order[4] = {2, 0, 3, 3};
        intLanes("permute", [&](int32_t, int32_t, int l) { return bits(x[order[l]]); });
        // Clamps to the int16 range and returns the result unsigned, so the OR below picks up no
        // sign bits. The first lane packs 0x3FC00000, clamped to 0x7FFF, and 0xC0000000, clamped
        // to 0x8000, into 0x80007FFF.
        const auto sat16 = [](int32_t v) {
            return static_cast<uint16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
        };
        intLanes("packSaturate16",
                 [&](int32_t, int32_t, int l)
                 {
                     const float* src = l < 2 ? x : y;
                     const int k = 2 * (l % 2);
                     return int32_t(sat16(bits(src[k])) | uint32_t(sat16(bits(src[k + 1]))) << 16);
                 });
        int16_t halves[8];
        std::memcpy(halves, x, 16);
        // The conversion from int16_t to int32_t extends the sign: the upper half of -2.0f,
        // 0xC000, widens to 0xFFFFC000.
        intLanes("widenLow16", [&](int32_t, int32_t, int l) { return int32_t(halves[l]); });
        intLanes("widenHigh16", [&](int32_t, int32_t, int l) { return int32_t(halves[4 + l]); });
        lanes(
            "storeLow64", [&](int l) { return l < 2 ? y[l] : -1.0f; }, true);
        doubleLanes("float64 and", doubleOf(bitsOfD(xd[0]) & bitsOfD(yd[0])),
                    doubleOf(bitsOfD(xd[1]) & bitsOfD(yd[1])), true);
        doubleLanes("float64 andnot", doubleOf(~bitsOfD(xd[0]) & bitsOfD(yd[0])),
                    doubleOf(~bitsOfD(xd[1]) & bitsOfD(yd[1])), true);
        doubleLanes("float64 select", xd[0] < yd[0] ? xd[0] : yd[0], xd[1] < yd[1] ? xd[1] : yd[1], true);
        doubleLanes("int32 to float64", bits(x[0]), bits(x[1]), false);
        // The bounds are uneven because ties go to the even integer: 2147483647.5 would round up
        // to 2147483648, which does not fit, while -2147483648.5 rounds to -2147483648, which
        // does. toInt() can use whole bounds because floats of that size have no fraction.
        const auto roundD = [](double v)
        {
            return std::isnan(v) || v >= 2147483647.5 || v < -2147483648.5
                       ? INT32_MIN
                       : static_cast<int32_t>(std::nearbyint(v));
        };
        intLanes("float64 roundToInts", [&](int32_t, int32_t, int l) { return l < 2 ? roundD(xd[l]) : 0; });
        intLanes("int interleaveHi",
                 [&](int32_t, int32_t, int l) { return l % 2 ? bits(y[2 + l / 2]) : bits(x[2 + l / 2]); });
        intLanes("multiplyAddPairs16",
                 [](int32_t p, int32_t q, int)
                 {
                     // The sum is formed in 64 bits because four halves of -32768 give 2 * 2^30 =
                     // 2147483648, one more than int32 can hold. The cast through uint32_t then
                     // wraps it to INT32_MIN.
                     const int64_t sum =
                         int64_t{int16_t(p)} * int16_t(q) + int64_t{int16_t(p >> 16)} * int16_t(q >> 16);
                     return int32_t(uint32_t(sum));
                 });
        intLanes("mulLow32", [](int32_t p, int32_t q, int) { return int32_t(uint32_t(p) * uint32_t(q)); });
        lanes(
            "cmpNotLe", [&](int l) { return allOnes(!(x[l] <= y[l])); }, true);
        lanes(
            "V4i load", [&](int l) { return x[l]; }, true);
        // Puts lo in bits 0 to 15 and hi above it. Without the uint16_t casts, a negative lo would
        // fill the upper half with ones. For -12345, 0xCFC7, in both places the result is
        // 0xCFC7CFC7.
        const auto pack16 = [](int16_t lo, int16_t hi)
        { return int32_t(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16); };
        intLanes("broadcast16", [&](int32_t, int32_t, int) { return pack16(-12345, -12345); });
        int16_t xs[8], ys[8];
        std::memcpy(xs, x, 16), std::memcpy(ys, y, 16);
        const auto int16Lanes = [&](const char* what, auto f)
        {
            intLanes(what, [&](int32_t, int32_t, int l)
                     { return pack16(f(xs[2 * l], ys[2 * l]), f(xs[2 * l + 1], ys[2 * l + 1])); });
        };
        int16Lanes("min16", [](int16_t p, int16_t q) { return p < q ? p : q; });
        int16Lanes("max16", [](int16_t p, int16_t q) { return p > q ? p : q; });
        int16Lanes("cmpGt16", [](int16_t p, int16_t q) { return int16_t(p > q ? -1 : 0); });
        int16Lanes("cmpLt16", [](int16_t p, int16_t q) { return int16_t(p < q ? -1 : 0); });
        // Encodes the result as 3.0f for equal blocks and 1.0f for different ones. a and b differ
        // in both halves, so 1.0f is expected each time.
        scalar("sameBits", 1.0f + 2.0f * (std::memcmp(x, y, 16) == 0));
        doubleLanes("float64 cmpUnordered", maskD(std::isnan(xd[0]) || std::isnan(yd[0])),
                    maskD(std::isnan(xd[1]) || std::isnan(yd[1])), true);
        doubleLanes("float64 cmpLe", maskD(xd[0] <= yd[0]), maskD(xd[1] <= yd[1]), true);
        doubleLanes("float64 cmpNotLe", maskD(!(xd[0] <= yd[0])), maskD(!(xd[1] <= yd[1])), true);
        doubleLanes("float64 addLane0", vptest::runtime(xd[0]) + vptest::runtime(yd[0]), xd[1], false);
        doubleLanes("float64 replaceLane0", yd[0], xd[1], true);
        doubleLanes("float64 swapLanes", xd[1], xd[0], true);
        doubleLanes("float64 lane0Only", yd[0], 0.0, true);
        doubleLanes("float64 zero", maskD(xd[0] == 0.0), maskD(xd[1] == 0.0), true);
        const float picked[4] = {y[2], x[0], y[1], x[3]};
        lanes(
            "lanesOf", [&](int l) { return picked[l]; }, true);
        intLanes("interleaveLo64", [&](int32_t, int32_t, int l) { return bits(l < 2 ? x[l] : y[l - 2]); });
        intLanes("interleaveHi64", [&](int32_t, int32_t, int l) { return bits(l < 2 ? x[2 + l] : y[l]); });
        // Only the four low halfwords change places; the upper four stay where they are.
        const int16_t lowOrder[8] = {xs[3], xs[0], xs[2], xs[1], xs[4], xs[5], xs[6], xs[7]};
        intLanes("permuteLow16",
                 [&](int32_t, int32_t, int l) { return pack16(lowOrder[2 * l], lowOrder[2 * l + 1]); });
        intLanes("lane0 / lane0Only", [&](int32_t, int32_t, int l) { return l == 0 ? bits(y[0]) : 0; });
        intLanes("interleaveLo16", [&](int32_t, int32_t, int l) { return pack16(xs[l], ys[l]); });
        intLanes("interleaveHi16", [&](int32_t, int32_t, int l) { return pack16(xs[4 + l], ys[4 + l]); });
        lanes(
            "V4f lane0Only", [&](int l) { return l == 0 ? y[1] : 0.0f; }, true);
        lanes(
            "replaceLane0", [&](int l) { return l == 0 ? y[0] : x[l]; }, true);
        intLanes("lane0Only64",
                 [&](int32_t, int32_t, int l) { return l == 0   ? bits(y[0])
                                                       : l == 1 ? bits(x[0])
                                                                : 0; });
        doubleLanes("float64 mulLane0", vptest::runtime(xd[0]) * vptest::runtime(yd[0]), xd[1], false);
        // As floats, the two bounds round to 2147483648 and -2147483648, so the lower limit itself
        // still converts. Infinity in y[0] of the second half gives INT32_MIN, and 0.5f in the
        // first half rounds to the even 0.
        const auto roundF = [](float v)
        {
            return std::isnan(v) || v >= 2147483647.5f || v < -2147483648.5f
                       ? INT32_MIN
                       : static_cast<int32_t>(std::nearbyint(v));
        };
        intLanes("roundLane0ToInt",
                 [&](int32_t, int32_t, int l) { return l == 0   ? roundF(x[0])
                                                       : l == 1 ? roundF(y[0])
                                                                : 0; });
        doubleLanes("float64 lanesOf", yd[0], xd[0], true);
        // The estimate's bits differ between processor makers: lane 0 within its error bound, the rest kept.
        const float estimate = *o, root = 1.0f / std::sqrt(x[0]); // x[0] is positive in both halves
        // The negated <= also fails for a NaN estimate. The allowance is relative, 1.5 / 4096 of
        // the root: for x[0] = 1.5f, about 0.0003 around 0.8165. This failure does not count
        // towards the limit of 20.
        if (!(std::fabs(estimate - root) <= root * 0x1.8p-12f))
            ADD_FAILURE() << "rsqrtLane0: got " << estimate << ", want about " << root;
        lanes(
            "rsqrtLane0", [&](int l) { return l == 0 ? estimate : x[l]; }, true);
        intLanes("shiftRightBytes<8>", [&](int32_t, int32_t, int l) { return l < 2 ? bits(x[2 + l]) : 0; });
        const int order3021[4] = {3, 0, 2, 1};
        lanes(
            "V4f permute", [&](int l) { return x[order3021[l]]; }, true);
        lanes(
            "highHalves", [&](int l) { return l < 2 ? x[2 + l] : y[l]; }, true);
        uint8_t xb[16], yb[16];
        std::memcpy(xb, x, 16), std::memcpy(yb, y, 16);
        const auto byteLanes = [&](const char* what, auto f)
        {
            intLanes(what,
                     [&](int32_t, int32_t, int l)
                     {
                         uint32_t v = 0;
                         // Goes from the highest byte down, so byte 4 * l ends up in the lowest
                         // bits of lane l, matching the little-endian layout that memcpy saw.
                         for (int k = 3; k >= 0; --k)
                             v = v << 8 | f(4 * l + k);
                         return int32_t(v);
                     });
        };
        byteLanes("shiftRightBytes", [&](int i) { return i + 6 < 16 ? xb[i + 6] : 0; });
        byteLanes("shiftLeftBytes", [&](int i) { return i >= 6 ? xb[i - 6] : 0; });
        lanes(
            "alignLanes", [&](int l) { return l == 0 ? x[3] : y[l - 1]; }, true);
        // Sixteen bytes taken from x followed by y, starting at byte 6: results 0 to 9 come from
        // xb[6] to xb[15], and results 10 to 15 from yb[0] to yb[5].
        byteLanes("alignBytes", [&](int i) { return i + 6 < 16 ? xb[i + 6] : yb[i - 10]; });
        byteLanes("minU8", [&](int i) { return xb[i] < yb[i] ? xb[i] : yb[i]; });
        byteLanes("maxU8", [&](int i) { return xb[i] > yb[i] ? xb[i] : yb[i]; });
        lanes(
            "V4i stream", [&](int l) { return y[l]; }, true);
        uint8_t xBytes[16];
        std::memcpy(xBytes, x, 16);
        int byteMask = 0;
        // Collects the top bit of each byte, byte k into bit k. In the first half, bytes 2, 7, 10
        // and 14 have it set, which gives 0x4484.
        for (int k = 0; k < 16; ++k)
            byteMask |= (xBytes[k] >> 7) << k;
        intLanes("moveMaskBytes", [&](int32_t, int32_t, int) { return byteMask; });
        intLanes("low64", [&](int32_t, int32_t, int l) { return bits(y[l % 2]); });
        intLanes("float32 roundLane0ToInt",
                 [&](int32_t, int32_t, int l) { return l == 0 ? roundF(y[0]) : 0; });
        doubleLanes("float64 xor", doubleOf(bitsOfD(xd[0]) ^ bitsOfD(yd[0])),
                    doubleOf(bitsOfD(xd[1]) ^ bitsOfD(yd[1])), true);
        doubleLanes("float64 addInOrder", orderedD(xd[0], yd[0], false), orderedD(xd[1], yd[1], false), true);
        doubleLanes("float64 addInOrder swapped", orderedD(yd[0], xd[0], false),
                    orderedD(yd[1], xd[1], false), true);
        // None of the doubles formed from the bytes of a and b is a NaN, so the sums above cannot
        // show which payload survives. These two quiet NaNs differ in sign and payload, and the
        // expected lanes trade places when the operands do.
        const double quietA = doubleOf(0x7FF8000000000ABCull), quietB = doubleOf(0xFFF8000000000DEFull);
        doubleLanes("float64 addInOrder of two NaNs", quietA, quietB, true);
        doubleLanes("float64 addInOrder of two NaNs swapped", quietB, quietA, true);
        lanes(
            "V4f loadLow64", [&](int l) { return l < 2 ? x[1 + l] : 0.0f; }, true);
        lanes(
            "V4f storeLow64", [&](int l) { return l < 2 ? y[l] : -1.0f; }, true);
        // Class 5 alone has 8-lane results. An 8-lane vector is checked half by half, lanes 0 to 3
        // while h is 0 and 4 to 7 while h is 4. This branch makes 30 lanes() calls, and the else
        // branch has to consume the same 30 groups to keep the cursor in step.
        if (cls() == 5)
        {
            lanes(
                "8-lane add", [&](int l) { return x[l] + y[l]; }, false);
            lanes(
                "8-lane mul", [&](int l) { return x[l] * y[l]; }, false);
            lanes(
                "8-lane min", [&](int l) { return x[l] < y[l] ? x[l] : y[l]; }, true);
            lanes(
                "8-lane addInOrder", [&](int l) { return ordered(x[l], y[l], add); }, true);
            lanes(
                "8-lane mulInOrder", [&](int l) { return ordered(y[l], x[l], mul); }, true);
            lanes(
                "8-lane halves", [&](int l) { return x[l]; }, true);
            // The mask covers the first three of eight lanes, so the second pass expects nothing
            // but zeros. For the store below, the lanes outside the mask keep -1.0f.
            lanes(
                "8-lane maskLoad", [&](int l) { return h + l < 3 ? a[h + l] : 0.0f; }, true);
            lanes(
                "8-lane maskStore", [&](int l) { return h + l < 3 ? a[h + l] : -1.0f; }, true);
            lanes(
                "8-lane int broadcast", [](int) { return 1.0f; }, true);
            lanes(
                "8-lane cmpLt", [&](int l) { return allOnes(x[l] < y[l]); }, true);
            lanes(
                "8-lane cmpEq", [&](int l) { return allOnes(x[l] == y[l]); }, true);
            double ad[4], bd[4], wide[4], lo[4], hi[4];
            std::memcpy(ad, a, 32), std::memcpy(bd, b, 32);
            for (int k = 0; k < 4; ++k)
                wide[k] = a[k], lo[k] = ad[k] < bd[k] ? ad[k] : bd[k], hi[k] = ad[k] > bd[k] ? ad[k] : bd[k];
            // Views four doubles as eight floats and checks the four that belong to this pass:
            // doubles 0 and 1 while h is 0, then 2 and 3.
            const auto quad = [&](const char* what, const double* v, bool exactNan)
            {
                float f[8];
                std::memcpy(f, v, 32);
                lanes(
                    what, [&](int l) { return f[h + l]; }, exactNan);
            };
            quad("4 x float64 widen", wide, false);
            quad("4 x float64 min", lo, true);
            quad("4 x float64 max", hi, true);
            // Four doubles narrow to just four floats, so h plays no part and both passes expect
            // the same values.
            lanes(
                "4 x float64 narrow", [&](int l) { return static_cast<float>(ad[l]); }, false);
            const double pattern[4] = {doubleOf(0x0123456789ABCDEFull), doubleOf(0x0123456789ABCDEFull),
                                       doubleOf(0x0123456789ABCDEFull), doubleOf(0x0123456789ABCDEFull)};
            quad("4 x float64 splatBits", pattern, true);
            double products[4];
            for (int k = 0; k < 4; ++k)
                products[k] = orderedD(bd[k], ad[k], true);
            quad("4 x float64 mulInOrder", products, true);
            const double quietB4[4] = {doubleOf(0xFFF8000000000DEFull), doubleOf(0xFFF8000000000DEFull),
                                       doubleOf(0xFFF8000000000DEFull), doubleOf(0xFFF8000000000DEFull)};
            quad("4 x float64 broadcast and mulInOrder of two NaNs", quietB4, true);
            lanes(
                "8-lane cmpLtQuiet", [&](int l) { return allOnes(x[l] < y[l]); }, true);
            lanes(
                "8-lane cmpLeQuiet", [&](int l) { return allOnes(x[l] <= y[l]); }, true);
            lanes(
                "8-lane select", [&](int l) { return x[l] < y[l] ? y[l] : x[l]; }, true);
            lanes(
                "8-lane fromHalves", [&](int l) { return h == 0 ? b[l] : a[l]; }, true);
            lanes(
                "8-lane reverse", [&](int l) { return a[7 - h - l]; }, true);
            lanes(
                "8-lane lane0", [&](int l) { return l == 0 ? b[0] : 0.0f; }, true);
            const float eight[8] = {b[7], a[0], b[1], a[3], a[4], b[5], a[6], b[2]};
            lanes(
                "8-lane lanesOf", [&](int l) { return eight[h + l]; }, true);
            lanes(
                "8-lane loadBroadcast", [&](int) { return y[1]; }, true);
            // Clearing the lowest bit of l gives x[0], x[0], x[2], x[2]; setting it in the next
            // check gives x[1], x[1], x[3], x[3].
            lanes(
                "8-lane duplicateEven", [&](int l) { return x[l & ~1]; }, true);
            lanes(
                "8-lane duplicateOdd", [&](int l) { return x[l | 1]; }, true);
            lanes(
                "8-lane permute", [&](int l) { return x[order3021[l]]; }, true);
            const auto sub = [](float p, float q) { return p - q; };
            // Even lanes subtract and odd lanes add, both under the first-operand NaN rule, so
            // lane 2 is expected to keep the payload from a.
            lanes(
                "8-lane subtractEvenAddOdd",
                [&](int l) { return l % 2 ? ordered(x[l], y[l], add) : ordered(x[l], y[l], sub); }, true);
        }
        else
        {
            for (int k = 0; k < 30; ++k)
                lanes(
                    "unused", [](int) { return 0.0f; }, true);
        }
        if (cls() == 5)
        {
            lanes(
                "8-lane interleaveLo", [&](int l) { return l % 2 ? y[l / 2] : x[l / 2]; }, true);
            lanes(
                "8-lane interleaveHi", [&](int l) { return l % 2 ? y[2 + l / 2] : x[2 + l / 2]; }, true);
            const float shuffled[4] = {x[3], x[0], y[2], y[1]};
            lanes(
                "8-lane shuffle", [&](int l) { return shuffled[l]; }, true);
            lanes(
                "8-lane evenLanes", [&](int l) { return l < 2 ? x[2 * l] : y[2 * (l - 2)]; }, true);
            lanes(
                "8-lane oddLanes", [&](int l) { return l < 2 ? x[2 * l + 1] : y[2 * (l - 2) + 1]; }, true);
            // The offset 4 - h crosses the halves over: a[4] to a[7] in the first pass, a[0] to
            // a[3] in the second.
            lanes(
                "8-lane swapHalves", [&](int l) { return a[(4 - h) + l]; }, true);
            lanes(
                "8-lane lowHalves", [&](int l) { return h == 0 ? a[l] : b[l]; }, true);
            lanes(
                "8-lane highHalves", [&](int l) { return h == 0 ? a[4 + l] : b[4 + l]; }, true);
            lanes(
                "8-lane broadcast4", [&](int l) { return b[4 + l]; }, true);
            // 0xA5 has bits 0, 2, 5 and 7 set, so those lanes come from b and lanes 1, 3, 4 and 6
            // from a.
            lanes(
                "8-lane blend", [&](int l) { return (0xA5 >> (h + l)) & 1 ? b[h + l] : a[h + l]; }, true);
            // Rows of (k + 3 l) mod 16 over a then b; after the transpose row l holds lane l of each.
            const auto ab = [&](int i) { return i < 8 ? a[i] : b[i - 8]; };
            // Two of the eight output rows are checked. Lane 5 of row 1 is element (5 + 3) % 16 =
            // 8, which is b[0]; lane 0 of row 6 is element 18 % 16 = 2, which is a[2].
            for (int row : {1, 6})
                lanes(
                    "8-lane transpose", [&](int l) { return ab((h + l + 3 * row) % 16); }, true);
        }
        else
        {
            // Has to match the number of lanes() calls in the branch above: ten single checks and
            // two transpose rows.
            for (int k = 0; k < 12; ++k)
                lanes(
                    "unused", [](int) { return 0.0f; }, true);
        }
        if (cls() == 5)
        {
            lanes(
                "8-lane int loadu / store", [&](int l) { return y[1 + l]; }, true);
            lanes(
                "8-lane int storeu", [&](int l) { return x[l]; }, true);
            lanes(
                "8-lane int stream", [&](int l) { return y[l]; }, true);
            lanes(
                "8-lane int cmpEq zero", [&](int l) { return allOnes(bitsOf(y[l]) == 0); }, true);
            // Compares bits, not values: -0.0 and +0.0 in lane 5 are unequal here, though the
            // float cmpEq above treats them as equal. Lane 1, -2.0f on both sides, gives a full
            // mask in both.
            lanes(
                "8-lane int cmpEq", [&](int l) { return allOnes(bitsOf(x[l]) == bitsOf(y[l])); }, true);
            lanes(
                "8-lane int fromLanes", [&](int l) { return a[7 - h - l]; }, true);
            lanes(
                "8-lane int halves", [&](int l) { return y[l]; }, true);
            lanes(
                "8-lane int fromHalves", [&](int l) { return h == 0 ? a[4 + l] : b[l]; }, true);
            lanes(
                "8-lane splatBits", [](int) { return floatOf(0x80000001u); }, true);
            lanes(
                "8-lane cmpUnordered", [&](int l) { return allOnes(std::isnan(x[l]) || std::isnan(y[l])); },
                true);
        }
        else
        {
            for (int k = 0; k < 10; ++k)
                lanes(
                    "unused", [](int) { return 0.0f; }, true);
        }
    }
    // Checks that the expected list consumed exactly as many floats as the probe is declared to
    // write. It catches checks missing at the end or branches of unequal length, which the lane
    // comparisons might miss.
    EXPECT_EQ(o - out, kSimdProbeFloats);
}
} // namespace
} // namespace KQ_UNITY_ID
