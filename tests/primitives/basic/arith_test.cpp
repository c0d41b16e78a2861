// Element-wise add, subtract and multiply, and multiplication and division by a value: bit-exact against
// one IEEE operation per element, every count through 40 at every destination offset, in every class.
#include <cmath>
#include <limits>

#include "core/dispatch_tables.h"
#include "primitives/basic/data_support.h"
#include "basic/mul_scalar_copies.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;

const float kInf = std::numeric_limits<float>::infinity();

// Equal bits, or both NaN (which payload a NaN result carries is not fixed when both operands are NaN).
::testing::AssertionResult sameOrBothNan(const void* got, const void* want, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        // Copied out byte by byte because the arrays may start at offsets such as 1 or 2, where
        // reading through a float pointer is not allowed.
        float a, b;
        std::memcpy(&a, static_cast<const unsigned char*>(got) + 4 * i, 4);
        std::memcpy(&b, static_cast<const unsigned char*>(want) + 4 * i, 4);
        // Comparing bits rather than values tells -0 from +0, which == would treat as equal.
        if (bitsOf(a) != bitsOf(b) && !(std::isnan(a) && std::isnan(b)))
            return ::testing::AssertionFailure()
                   << "element " << i << ": got " << a << " (0x" << std::hex << bitsOf(a) << "), want " << b
                   << " (0x" << bitsOf(b) << ")";
    }
    return ::testing::AssertionSuccess();
}

// Operands with special values sprinkled in.
std::vector<float> operands(size_t n, uint32_t seed)
{
    auto v = randomFloats(n, seed, -100.0f, 100.0f);
    // The specials land at indices 3, 10, 17 and so on, whatever the seed: index 3 gives 3 / 7 =
    // 0, infinity, and index 17 gives 2, the NaN. Two arrays from this function therefore meet
    // special with special, so infinity minus infinity and NaN with NaN are both exercised. The
    // list repeats after 49 elements.
    const float specials[] = {kInf, -kInf, floatOf(0x7FC00001), -0.0f, 0.0f, floatOf(0x00000005), 1e30f};
    for (size_t i = 3; i < n; i += 7)
        v[i] = specials[(i / 7) % 7];
    return v;
}

enum class Op
{
    Add,
    Sub,
    Mul
};

class DataArith : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataArith);

TEST_P(DataArith, ElementRuleAtEveryCountAndOffset)
{
    GuardedArena srcArena, dstArena;
    const auto srcValues = operands(48, 1), dstValues = operands(48, 2);
    for (Op op : {Op::Add, Op::Sub, Op::Mul})
        for (int32_t count = 1; count <= 40; ++count)
            for (size_t dOff : {0, 4, 8, 12, 16, 20, 24, 28, 1, 2})
                for (size_t sOff : {size_t{0}, (dOff + 12) % 32, size_t{3}})
                {
                    // n is in bytes, as are the offsets. Destination offsets 1 and 2 are not
                    // multiples of a float's size, and neither is source offset 3, so the
                    // functions must accept unaligned pointers. The middle source offset differs
                    // from the destination's by 12 modulo 32, for example 24 gives 4, so the two
                    // are not aligned together.
                    const size_t n = 4 * static_cast<size_t>(count);
                    unsigned char* s = srcArena.tail(n, sOff);
                    unsigned char* d = dstArena.tail(n, dOff);
                    std::memcpy(s, srcValues.data(), n);
                    std::memcpy(d, dstValues.data(), n);
                    // The expected result starts from the old destination, which is the left
                    // operand: subtraction is destination minus source.
                    std::vector<float> want(dstValues.begin(), dstValues.begin() + count);
                    for (int32_t i = 0; i < count; ++i)
                        want[i] = op == Op::Add   ? want[i] + srcValues[i]
                                  : op == Op::Sub ? want[i] - srcValues[i]
                                                  : want[i] * srcValues[i];
                    auto* sf = reinterpret_cast<const float*>(s);
                    auto* df = reinterpret_cast<float*>(d);
                    const VpStatus st = op == Op::Add   ? vp_add_inplace_f32(sf, df, count)
                                        : op == Op::Sub ? vp_sub_inplace_f32(sf, df, count)
                                                        : vp_mul_inplace_f32(sf, df, count);
                    ASSERT_EQ(st, VP_OK);
                    ASSERT_TRUE(sameOrBothNan(d, want.data(), static_cast<size_t>(count)))
                        << "op " << static_cast<int>(op) << " count " << count << " offsets " << sOff << "/"
                        << dOff;
                }
}

TEST_P(DataArith, SubtrahendFirstSameArrayAndChecks)
{
    // 10 - 1 = 9: the first argument is what gets subtracted, and the second is overwritten.
    const float src[3] = {1, 2, 3};
    float dst[3] = {10, 20, 30};
    ASSERT_EQ(vp_sub_inplace_f32(src, dst, 3), VP_OK);
    EXPECT_EQ(dst[0], 9.0f);
    EXPECT_EQ(dst[1], 18.0f);
    EXPECT_EQ(dst[2], 27.0f);

    // Source and destination are the same array here, so an element must be read as both operands
    // before it is written. The results are 2x, x - x and x * x; for i = 0, x is -7.5 and they are
    // -15, 0 and 56.25.
    float a[20], b[20], c[20];
    for (int i = 0; i < 20; ++i)
        a[i] = b[i] = c[i] = static_cast<float>(i) - 7.5f;
    a[5] = b[5] = c[5] = kInf;
    a[6] = b[6] = c[6] = floatOf(0x7FC00000);
    ASSERT_EQ(vp_add_inplace_f32(a, a, 20), VP_OK);
    ASSERT_EQ(vp_sub_inplace_f32(b, b, 20), VP_OK);
    ASSERT_EQ(vp_mul_inplace_f32(c, c, 20), VP_OK);
    for (int i = 0; i < 20; ++i)
    {
        // Index 5 holds infinity, whose difference with itself is NaN, and index 6 holds NaN,
        // which stays NaN under the three operations.
        const float x = i == 5 ? kInf : static_cast<float>(i) - 7.5f;
        if (i == 6)
        {
            EXPECT_TRUE(std::isnan(a[i]) && std::isnan(b[i]) && std::isnan(c[i]));
            continue;
        }
        EXPECT_EQ(a[i], x + x);
        EXPECT_EQ(c[i], x * x);
        if (i == 5)
            EXPECT_TRUE(std::isnan(b[i]));
        else
            EXPECT_EQ(bitsOf(b[i]), 0u) << "x - x is +0";
    }

    float d[2] = {5, 6};
    // The null check comes before the size check: a null source with count 0 reports the null
    // pointer. A count of 0 is an error, not an empty success.
    EXPECT_EQ(vp_add_inplace_f32(nullptr, d, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_mul_inplace_f32(d, nullptr, 2), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_sub_inplace_f32(d, d, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_add_inplace_f32(d, d, -1), VP_ERR_SIZE);
    EXPECT_EQ(d[0], 5.0f);
}

// ---- Multiply and divide by a value ------------------------------------------------------------------
// With exactly one NaN operand, on either side, the result is that NaN, quieted, its sign and payload kept,
// in every class and at every position of the loop (head, body and tail elements).
TEST_P(DataArith, OneNanOperandGivesItsPayload)
{
    const uint32_t nans[] = {0x7FC12345u, 0xFFC0ABCDu, 0x7F801234u /* signalling */, 0xFFFFFFFFu};
    for (const uint32_t nanBits : nans)
        for (const bool nanInSource : {true, false})
            for (size_t off : {0, 4, 8, 12})
            {
                // 23 is not a multiple of 4, 8 or 16, so a vector loop of such a width has
                // elements left over.
                const int32_t n = 23;
                GuardedBuffer<float> src(n, 0), dst(n, off);
                std::vector<float> before(n);
                for (int32_t i = 0; i < n; ++i)
                {
                    // The other operand is an ordinary finite number, so exactly one NaN enters
                    // each operation.
                    src[i] = nanInSource ? floatOf(nanBits) : 1.5f + static_cast<float>(i);
                    before[i] = nanInSource ? 2.0f - static_cast<float>(i) : floatOf(nanBits);
                }
                // Setting bit 22 quiets a signalling NaN and changes nothing in a quiet one:
                // 0x7F801234 becomes 0x7FC01234, while 0xFFC0ABCD stays as it is.
                const uint32_t want = nanBits | 0x00400000u;
                for (Op op : {Op::Add, Op::Sub, Op::Mul})
                {
                    // The operations work in place, so the destination has to be refilled before
                    // each one.
                    std::memcpy(dst.data(), before.data(), 4 * n);
                    const VpStatus st = op == Op::Add   ? vp_add_inplace_f32(src.data(), dst.data(), n)
                                        : op == Op::Sub ? vp_sub_inplace_f32(src.data(), dst.data(), n)
                                                        : vp_mul_inplace_f32(src.data(), dst.data(), n);
                    ASSERT_EQ(st, VP_OK);
                    for (int32_t i = 0; i < n; ++i)
                        ASSERT_EQ(bitsOf(dst[i]), want) << "op " << static_cast<int>(op) << " NaN 0x"
                                                        << std::hex << nanBits << " in source " << nanInSource
                                                        << " offset " << std::dec << off << " element " << i;
                }
            }
}

class DataScale : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataScale);

TEST_P(DataScale, ShortcutsForOneAndZero)
{
    const float start[4] = {1, -2, kInf, floatOf(0x7F800001)}; // a signalling NaN stays as it is under 1
    struct Case
    {
        float value;
        uint32_t want[4];
    };
    // A value of 1 leaves the bits alone, whereas multiplying would quiet the signalling NaN, as
    // the row for 2 shows. A value of 0 of either sign fills with +0: real products would give -0
    // for -2 and NaN for infinity and NaN.
    const Case cases[] = {
        {1.0f, {bitsOf(1.0f), bitsOf(-2.0f), bitsOf(kInf), 0x7F800001}},
        {0.0f, {0, 0, 0, 0}},
        {-0.0f, {0, 0, 0, 0}},
        {2.0f, {bitsOf(2.0f), bitsOf(-4.0f), bitsOf(kInf), 0x7FC00001}},
    };
    for (const Case& c : cases)
    {
        float a[4];
        std::memcpy(a, start, sizeof a);
        ASSERT_EQ(vp_mul_scalar_inplace_f32(runtime(c.value), a, 4), VP_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bitsOf(a[i]), c.want[i]) << "value " << c.value << " element " << i;
    }
    float a[2] = {3, 4};
    EXPECT_EQ(vp_mul_scalar_inplace_f32(2.0f, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_mul_scalar_inplace_f32(2.0f, a, 0), VP_ERR_SIZE);
    // The shortcut for 1 does not skip the checks: a count of 0 is still refused.
    EXPECT_EQ(vp_mul_scalar_inplace_f32(1.0f, a, 0), VP_ERR_SIZE);
    EXPECT_EQ(a[0], 3.0f);
}

TEST_P(DataScale, MultiplyAndDivideAtEveryCountAndOffset)
{
    GuardedArena arena;
    const auto values = operands(48, 5);
    // None of these is 0 or 1, so plain products are the right expectation for multiplying. The
    // last value is subnormal, 2^-127, and its reciprocal 2^127 is still finite. Infinity has
    // reciprocal 0, which leads division to its zero fill.
    for (float value : {0.375f, -3.0f, kInf, floatOf(0x7FC00002), floatOf(0x00400000)})
        for (int32_t count = 1; count <= 40; ++count)
            for (size_t off = 0; off < 32; off += 2)
            {
                const size_t n = 4 * static_cast<size_t>(count);
                unsigned char* d = arena.tail(n, off);
                std::memcpy(d, values.data(), n);
                std::vector<float> want(values.begin(), values.begin() + count);
                for (float& w : want)
                    w *= value;
                ASSERT_EQ(vp_mul_scalar_inplace_f32(runtime(value), reinterpret_cast<float*>(d), count),
                          VP_OK);
                ASSERT_TRUE(sameOrBothNan(d, want.data(), want.size()))
                    << value << " x " << count << " at " << off;

                // Division multiplies by the rounded reciprocal.
                std::memcpy(d, values.data(), n);
                const float r = 1.0f / runtime(value);
                // The expectation must use the reciprocal, since values[i] / value can differ in
                // the last bit. When the reciprocal is 0 the result is +0 even for infinite and
                // NaN elements, where a product would be NaN.
                for (int32_t i = 0; i < count; ++i)
                    want[i] = r == 0.0f ? 0.0f : values[i] * r;
                ASSERT_EQ(vp_div_scalar_inplace_f32(runtime(value), reinterpret_cast<float*>(d), count),
                          VP_OK);
                ASSERT_TRUE(sameOrBothNan(d, want.data(), want.size()))
                    << value << " / " << count << " at " << off;
            }
}

TEST_P(DataScale, DivisionExamples)
{
    float a[3] = {3, -1, 7};
    // A zero divisor of either sign is an error and leaves the array as it was, so infinity never
    // arises from dividing by zero here.
    EXPECT_EQ(vp_div_scalar_inplace_f32(runtime(0.0f), a, 3), VP_ERR_DIV_BY_ZERO);
    EXPECT_EQ(vp_div_scalar_inplace_f32(runtime(-0.0f), a, 3), VP_ERR_DIV_BY_ZERO);
    EXPECT_EQ(a[0], 3.0f);
    EXPECT_EQ(vp_div_scalar_inplace_f32(2.0f, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_div_scalar_inplace_f32(2.0f, a, 0), VP_ERR_SIZE);

    // The float nearest 1/3 lies slightly above it, about 0.33333334. Three times that rounds back
    // to exactly 1, but five times it is about 1.66666672, nearer to the float above the correctly
    // rounded 5/3. A true division would fail the second expectation.
    float three[1] = {3}, five[1] = {5};
    ASSERT_EQ(vp_div_scalar_inplace_f32(runtime(3.0f), three, 1), VP_OK);
    ASSERT_EQ(vp_div_scalar_inplace_f32(runtime(3.0f), five, 1), VP_OK);
    EXPECT_EQ(three[0], 1.0f);
    EXPECT_EQ(static_cast<double>(five[0]), 1.6666667461395264); // one ulp above 5/3 rounded

    float b[3] = {-1, kInf, floatOf(0x7FC00000)};
    ASSERT_EQ(vp_div_scalar_inplace_f32(runtime(kInf), b, 3), VP_OK);
    for (float x : b)
        EXPECT_EQ(bitsOf(x), 0u) << "dividing by infinity fills +0";
    // A NaN divisor is not an error; it passes through the reciprocal to the elements.
    float c[2] = {1, 2};
    ASSERT_EQ(vp_div_scalar_inplace_f32(runtime(std::nanf("")), c, 2), VP_OK);
    EXPECT_TRUE(std::isnan(c[0]) && std::isnan(c[1]));
}

// The multiply-by-value kernels the IIR family and the division by a value call.
TEST_P(DataScale, MultiplyByValueKernelIntoAnotherArray)
{
    // Picks the kernel for the class under test straight from the table, without going through the
    // public function. Its arguments are source, value, destination and count.
    const auto mul = vpk_vec_mul_scalar_f32_copies[cls()];
    GuardedArena srcArena, dstArena;
    const auto values = operands(200, 9);
    for (float value : {1.0f, 0.0f, -0.0f, 1.5f, floatOf(0x7FC00003)})
        for (int32_t count : {1, 2, 10, 11, 16, 17, 31, 40, 100, 161, 200})
            for (size_t so : {0, 4, 12})
                for (size_t dOff : {0, 4, 8, 1})
                {
                    const size_t n = 4 * static_cast<size_t>(count);
                    unsigned char* s = srcArena.head(so);
                    unsigned char* d = dstArena.tail(n, dOff);
                    std::memcpy(s, values.data(), n);
                    // The old destination must not matter here, unlike in the in-place functions.
                    // Filling it with a sentinel makes an element the kernel failed to write show
                    // up as a mismatch.
                    std::memset(d, kSentinel, n);
                    ASSERT_EQ(mul(reinterpret_cast<const float*>(s), runtime(value),
                                  reinterpret_cast<float*>(d), count),
                              VP_OK);
                    std::vector<float> want(values.begin(), values.begin() + count);
                    // -0.0f == 0.0f is true, so both zeros take the fill with +0.
                    for (float& w : want)
                        w = value == 1.0f ? w : value == 0.0f ? 0.0f : w * value;
                    // The copy for 1 must keep NaN payloads too, so the comparison that accepts
                    // any two NaNs would be too weak.
                    if (value == 1.0f)
                        ASSERT_TRUE(sameBits(d, want.data(), want.size())) << "1 copies bits exactly";
                    else
                        ASSERT_TRUE(sameOrBothNan(d, want.data(), want.size()))
                            << value << " x " << count << " offsets " << so << "/" << dOff;
                }
    // Source equal to destination, and the checks.
    std::vector<float> a(values.begin(), values.begin() + 50);
    // Passing the same array twice must give the same products, as each element depends on its own
    // old value alone.
    ASSERT_EQ(mul(a.data(), 4.0f, a.data(), 50), VP_OK);
    for (size_t i = 0; i < 50; ++i)
    {
        const float want = values[i] * 4.0f;
        ASSERT_TRUE(sameOrBothNan(&a[i], &want, 1)) << i;
    }
    float x = 1;
    EXPECT_EQ(mul(nullptr, 2.0f, &x, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(mul(&x, 2.0f, nullptr, 1), VP_ERR_NULL_PTR);
    // As with the public function, a value of 1 does not bypass the size check.
    EXPECT_EQ(mul(&x, 1.0f, &x, 0), VP_ERR_SIZE);
}
// Long arrays take the streaming stores of the multiply-by-value loop and the non-caching prefetch of the
// in-place loop; the values are the same products.
TEST_P(DataScale, LongArraysGiveTheSameProducts)
{
    // 262,144 + 37 floats is 148 bytes more than 1 MiB, and the odd 37 leaves a remainder after
    // the vector loop.
    const size_t n = 0x40000 + 37;
    // Plain finite values without the specials, so the results can be compared bit for bit with no
    // exception for NaN.
    const auto values = randomFloats(n, 17, -4.0f, 4.0f);
    std::vector<float> src(values), dst(n), inplace(values);
    ASSERT_EQ(vpk_vec_mul_scalar_f32_copies[cls()](src.data(), 1.25f, dst.data(), static_cast<int32_t>(n)),
              VP_OK);
    ASSERT_EQ(vp_mul_scalar_inplace_f32(runtime(1.25f), inplace.data(), static_cast<int32_t>(n)), VP_OK);
    // Both outputs are held to the same single product, so the two long-array paths must also
    // agree with each other.
    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_EQ(bitsOf(dst[i]), bitsOf(values[i] * 1.25f)) << i;
        ASSERT_EQ(bitsOf(inplace[i]), bitsOf(values[i] * 1.25f)) << i;
    }
}
} // namespace
} // namespace KQ_UNITY_ID
