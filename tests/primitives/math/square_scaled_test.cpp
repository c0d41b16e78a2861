// Scaled integer squares of classes 0-1 and 4: every scale factor from -40 to 40 against an exact reference
// (long double scaling, rounding to nearest-even, saturation), in place and not, and the documented values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "math/math_copies.h"
#include "support/processor_class.h"
#include "primitives/math/math_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
// Checks the scaled square kernels for 8-bit, 16-bit and complex 16-bit integers by computing each
// expected result as an exact 64-bit square, scaled by 2^-s, rounded and clamped to the element
// range. One test sweeps the scales over edge and generated inputs through this reference, both in
// place and into a separate array. The other compares single elements and short complex arrays
// with literal results. Both take their kernels from one table of function pointers and ask
// whether the processor can run a class before calling into it.
int64_t reference(int64_t v, int32_t s, int64_t lo, int64_t hi)
{
    // Negative s multiplies. The squares need at most 33 bits, so scaling is exact and only the
    // rounding changes the value: 3 squared at s = 1 is 4.5 and gives 4 under the default rounding
    // mode.
    const long double r = std::nearbyintl(std::ldexp(static_cast<long double>(v), -s));
    // Clamping comes before the cast because the scaled value may not fit 64 bits: 65535 squared
    // at s = -40 is about 4.7e21.
    return r < lo ? lo : (r > hi ? hi : static_cast<int64_t>(r));
}

template <typename T> std::vector<T> realInputs()
{
    std::vector<T> v;
    // Eight-bit types are covered completely; 16-bit types get 300 generated values plus edges.
    if (sizeof(T) == 1)
        for (int x = 0; x < 256; ++x)
            v.push_back(static_cast<T>(x));
    else
    {
        mathtest::Lcg g(11);
        for (int k = 0; k < 300; ++k)
            v.push_back(static_cast<T>(g.next()));
        // Edges sit where results change: 181 squared is 32761 and fits int16, 182 squared is
        // 33124 and does not. The cast wraps values outside T, so -1 becomes 65535 for uint16.
        for (int64_t x : {0,     1,     2,     3,     127, 128,  181,  182,    255,    256,
                          46340, 46341, 65534, 65535, -1,  -181, -182, -32767, -32768, 32767})
            v.push_back(static_cast<T>(x));
    }
    return v;
}

// A failed ASSERT returns from this helper only, so the caller goes on to the next element type.
template <typename T> void checkReal(void (*kernel)(const T*, T*, int32_t, int32_t), const char* name)
{
    const std::vector<T> in = realInputs<T>();
    const int32_t n = static_cast<int32_t>(in.size());
    for (int32_t s = -40; s <= 40; ++s)
    {
        std::vector<T> out(n), io = in;
        kernel(in.data(), out.data(), n, s);
        kernel(io.data(), io.data(), n, s);
        for (int32_t i = 0; i < n; ++i)
        {
            // Widened before multiplying, since 65535 squared is 4294836225 and overflows a 32-bit
            // int.
            const int64_t x = in[i];
            const int64_t want = reference(x * x, s, 0, std::numeric_limits<T>::max());
            ASSERT_EQ(out[i], want) << name << " x=" << x << " s=" << s;
            ASSERT_EQ(io[i], want) << name << " in place x=" << x << " s=" << s;
        }
    }
}

// Pointer types are taken from the SSE2 declarations, so the copies of each kernel must share one
// signature.
struct ScaledCopy
{
    int cls;
    decltype(vpk_math_square_scaled_u8_sse2)* u8;
    decltype(vpk_math_square_scaled_s16_sse2)* s16;
    decltype(vpk_math_square_scaled_u16_sse2)* u16;
    decltype(vpk_math_square_scaled_cs16_sse2)* cs16;
};
ScaledCopy copiesOf(int cls)
{
    return {cls, vpk_math_square_scaled_u8_copies[cls], vpk_math_square_scaled_s16_copies[cls],
            vpk_math_square_scaled_u16_copies[cls], vpk_math_square_scaled_cs16_copies[cls]};
}
// Building this table only stores pointers; no kernel runs until a test has passed the class
// check.
const ScaledCopy kCopies[] = {copiesOf(0), copiesOf(4)};

TEST(MathSquareScaled, EveryScaleAgainstExactReference)
{
    for (const ScaledCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        checkReal<uint8_t>(c.u8, "u8");
        checkReal<int16_t>(c.s16, "s16");
        checkReal<uint16_t>(c.u16, "u16");

        std::vector<int16_t> z = {3, 4, -32768, -32768, 1, 0, 3, 0, 1, 1, 32767, -32768, -32768, 32767};
        mathtest::Lcg g(5);
        for (int k = 0; k < 400; ++k)
            z.push_back(static_cast<int16_t>(g.next()));
        // The count is in complex elements, half the number of stored integers.
        const int32_t n = static_cast<int32_t>(z.size() / 2);
        for (int32_t s = -40; s <= 40; ++s)
        {
            std::vector<int16_t> out(2 * n), io = z;
            c.cs16(z.data(), out.data(), n, s);
            c.cs16(io.data(), io.data(), n, s);
            for (int32_t i = 0; i < n; ++i)
            {
                // 64 bits are needed: for -32768,-32768 the imaginary part is 2^31, one more than
                // int32 holds.
                const int64_t re = z[2 * i], im = z[2 * i + 1];
                // The difference is formed exactly and then rounded once; rounding the two squares
                // separately could give another result.
                const int64_t wantRe = reference(re * re - im * im, s, -32768, 32767);
                const int64_t wantIm = reference(2 * re * im, s, -32768, 32767);
                ASSERT_EQ(out[2 * i], wantRe) << "cs16 " << re << "," << im << " s=" << s;
                ASSERT_EQ(out[2 * i + 1], wantIm) << "cs16 " << re << "," << im << " s=" << s;
                ASSERT_EQ(io[2 * i], wantRe);
                ASSERT_EQ(io[2 * i + 1], wantIm);
            }
        }
    }
}

TEST(MathSquareScaled, DocumentedValues)
{
    struct Case
    {
        int type; // 0 u8, 1 s16, 2 u16
        int64_t x;
        int32_t s;
        int64_t want;
    };
    // Many rows sit beside a rounding or saturation boundary. At s = 32, 46340 squared is just
    // under half and gives 0, while 46341 squared is just over and gives 1. The INT32_MIN rows
    // need literal results, because reference() negates s.
    const Case cases[] = {
        {0, 15, 0, 225},       {0, 16, 0, 255},       {0, 255, 1, 255},     {0, 3, 1, 4},
        {0, 15, 8, 1},         {0, 11, 8, 0},         {0, 255, 10, 64},     {0, 222, 15, 2},
        {0, 255, 17, 0},       {0, 255, 1000, 0},     {0, 1, -7, 128},      {0, 2, -7, 255},
        {0, 1, -8, 255},       {1, -181, 0, 32761},   {1, -182, 0, 32767},  {1, -32768, 1, 32767},
        {1, -32768, 30, 1},    {1, -32768, 31, 0},    {1, 128, -1, 32767},  {1, 127, -1, 32258},
        {2, 65535, 16, 65534}, {2, 65535, 17, 32767}, {2, 46340, 32, 0},    {2, 46341, 32, 1},
        {2, 181, -1, 65522},   {2, 182, -1, 65535},   {1, 3, INT32_MAX, 0}, {1, 3, INT32_MIN, 32767},
        {0, 1, INT32_MIN, 255}};
    for (const ScaledCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (const Case& t : cases)
        {
            // No row expects -1.
            int64_t got = -1;
            if (t.type == 0)
            {
                const uint8_t x = static_cast<uint8_t>(t.x);
                uint8_t y;
                c.u8(&x, &y, 1, t.s);
                got = y;
            }
            else if (t.type == 1)
            {
                const int16_t x = static_cast<int16_t>(t.x);
                int16_t y;
                c.s16(&x, &y, 1, t.s);
                got = y;
            }
            else
            {
                const uint16_t x = static_cast<uint16_t>(t.x);
                uint16_t y;
                c.u16(&x, &y, 1, t.s);
                got = y;
            }
            EXPECT_EQ(got, t.want) << c.cls << " type " << t.type << " x=" << t.x << " s=" << t.s;
        }
        // Complex: ties to even at s = 1, saturation for large negative scales, zero from s = 32 on.
        const int16_t z[] = {3, 4, -32768, -32768, 1, 0, 3, 0, 1, 1};
        int16_t y[10];
        c.cs16(z, y, 5, 0);
        // The pair 3,4 gives 9 - 16 = -7 and 24. The pair of -32768 gives 0 and 2^31, which
        // saturates.
        EXPECT_EQ((std::vector<int16_t>(y, y + 4)), (std::vector<int16_t>{-7, 24, 0, 32767}));
        // Starts at the third pair, 1,0, and takes two: 0.5 rounds to 0 and 4.5 to 4.
        c.cs16(z + 4, y, 2, 1);
        EXPECT_EQ((std::vector<int16_t>(y, y + 4)), (std::vector<int16_t>{0, 0, 4, 0}));
        c.cs16(z, y, 5, -20);
        // A zero part stays zero however far it is scaled up, while the nonzero part beside it
        // saturates.
        EXPECT_EQ(y[2], 0);
        EXPECT_EQ(y[3], 32767);
        EXPECT_EQ(y[8], 0);
        EXPECT_EQ(y[9], 32767);
        c.cs16(z, y, 5, 40);
        for (int16_t v : y)
            EXPECT_EQ(v, 0);
    }
}
} // namespace
} // namespace KQ_UNITY_ID
