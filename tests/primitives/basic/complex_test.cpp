// Complex products, multiply-accumulate (with its two groupings) and subtraction against scalar models,
// every count through 40 at the offsets the loops distinguish, in every class.
#include <cmath>
#include <limits>

#include "core/dispatch_tables.h"
#include "primitives/basic/data_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;
using C = VpComplexF32;

// One float32 operation as the processor does it: when both operands are NaN the first one's payload comes
// out (quietened), one NaN comes out quietened, an invalid operation gives the default NaN. The operands
// are taken in the order the element rules write them, so NaN payloads are compared bit for bit.
float quiet(float x)
{
    return floatOf(bitsOf(x) | 0x00400000u);
}
template <typename F> float op(float x, float y, F f)
{
    if (std::isnan(x))
        return quiet(x);
    if (std::isnan(y))
        return quiet(y);
    return f(runtime(x), runtime(y));
}
float add(float x, float y)
{
    return op(x, y, [](float p, float q) { return p + q; });
}
float sub(float x, float y)
{
    return op(x, y, [](float p, float q) { return p - q; });
}
float mulf(float x, float y)
{
    return op(x, y, [](float p, float q) { return p * q; });
}

// ar br - ai bi, ai br + ar bi.
C mul(C a, C b)
{
    return {sub(mulf(a.re, b.re), mulf(a.im, b.im)), add(mulf(a.im, b.re), mulf(a.re, b.im))};
}
// Rule A: (ar br + dr) - ai bi, (ai br + di) + ar bi.
C macA(C a, C b, C d)
{
    return {sub(add(mulf(a.re, b.re), d.re), mulf(a.im, b.im)),
            add(add(mulf(a.im, b.re), d.im), mulf(a.re, b.im))};
}
// Rule B: (ar br - ai bi) + dr, (ai br + ar bi) + di.
C macB(C a, C b, C d)
{
    const C p = mul(a, b);
    return {add(p.re, d.re), add(p.im, d.im)};
}

uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Which grouping each element of a multiply-accumulate gets: classes 0 to 4 accumulate first for single
// elements and for blocks with a destination that is a multiple of 8 and both sources 16-byte aligned
// after the head; every other block, and everything in class 5, takes the product first.
std::vector<bool> productFirst(int cls, const C* a, const C* b, const C* d, size_t count)
{
    std::vector<bool> ruleB(count, cls == 5);
    if (cls == 5 || count < 5)
        return ruleB;
    size_t i = 0;
    bool blocksB = true;
    if ((address(d) & 7) == 0)
    {
        if ((address(d) & 15) == 8)
            i = 1;
        blocksB = !((address(a + i) & 15) == 0 && (address(b + i) & 15) == 0);
    }
    for (size_t blocks = (count - i) / 4 * 4; blocks != 0; --blocks, ++i)
        ruleB[i] = blocksB;
    return ruleB;
}

::testing::AssertionResult sameComplex(const C* got, const std::vector<C>& want)
{
    for (size_t i = 0; i < want.size(); ++i)
    {
        C g;
        std::memcpy(&g, got + i, 8);
        for (int part = 0; part < 2; ++part)
        {
            const float x = part ? g.im : g.re, y = part ? want[i].im : want[i].re;
            if (bitsOf(x) != bitsOf(y))
                return ::testing::AssertionFailure()
                       << "element " << i << (part ? " im" : " re") << ": got 0x" << std::hex << bitsOf(x)
                       << ", want 0x" << bitsOf(y);
        }
    }
    return ::testing::AssertionSuccess();
}

// Random values with infinities and NaNs planted; each array has its own NaN payloads and some NaNs of
// different arrays meet in one element, so the operand order shows in the result.
std::vector<C> values(size_t n, uint32_t seed)
{
    const auto f = randomFloats(2 * n, seed, -3.0f, 3.0f);
    std::vector<C> v(n);
    std::memcpy(v.data(), f.data(), 8 * n);
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 5; i < n; i += 11)
        v[i].re = i % 2 ? inf : floatOf(0x7FC00040u + seed);
    for (size_t i = 2 + seed % 3; i < n; i += 7)
        v[i].im = floatOf((i % 3 ? 0xFFC10000u : 0x7F810000u) + seed); // signalling NaNs among them
    return v;
}

class DataComplex : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataComplex);

enum class Op
{
    Mul,
    MulInplace,
    MulAcc,
    Sub
};

TEST_P(DataComplex, ElementRulesAtEveryCountAndOffset)
{
    GuardedArena aArena, bArena, dArena;
    const auto av = values(48, 31), bv = values(48, 32), dv = values(48, 33);
    for (Op op : {Op::Mul, Op::MulInplace, Op::MulAcc, Op::Sub})
        for (size_t count = 1; count <= 40; ++count)
            for (size_t aOff : {0, 8, 16, 24})
                for (size_t bOff : {0, 8, 24})
                    for (size_t dOff : {0, 8, 16, 24, 4})
                    {
                        const size_t bytes = 8 * count;
                        auto* a = reinterpret_cast<C*>(aArena.tail(bytes, aOff));
                        auto* b = reinterpret_cast<C*>(bArena.tail(bytes, bOff));
                        auto* d = reinterpret_cast<C*>(dArena.tail(bytes, dOff));
                        std::memcpy(a, av.data(), bytes);
                        std::memcpy(b, bv.data(), bytes);
                        std::memcpy(d, dv.data(), bytes);
                        std::vector<C> want(count);
                        const auto ruleB = productFirst(cls(), a, b, d, count);
                        for (size_t i = 0; i < count; ++i)
                            want[i] = op == Op::Mul          ? mul(av[i], bv[i])
                                      : op == Op::MulInplace ? mul(av[i], dv[i])
                                      : op == Op::Sub ? C{sub(dv[i].re, av[i].re), sub(dv[i].im, av[i].im)}
                                      : ruleB[i]      ? macB(av[i], bv[i], dv[i])
                                                      : macA(av[i], bv[i], dv[i]);
                        const auto n = static_cast<int32_t>(count);
                        const VpStatus st = op == Op::Mul          ? vp_mul_c32(a, b, d, n)
                                            : op == Op::MulInplace ? vp_mul_inplace_c32(a, d, n)
                                            : op == Op::MulAcc     ? vp_mul_acc_c32(a, b, d, n)
                                                                   : vp_sub_inplace_c32(a, d, n);
                        ASSERT_EQ(st, VP_OK);
                        ASSERT_TRUE(sameComplex(d, want))
                            << "op " << static_cast<int>(op) << " count " << count << " offsets " << aOff
                            << "/" << bOff << "/" << dOff;
                    }
}

TEST_P(DataComplex, Examples)
{
    C a[1] = {{1, 2}}, b[1] = {{3, 4}}, d[1];
    ASSERT_EQ(vp_mul_c32(a, b, d, 1), VP_OK);
    EXPECT_EQ(d[0].re, -5.0f);
    EXPECT_EQ(d[0].im, 10.0f);
    C acc[1] = {{1, 1}};
    ASSERT_EQ(vp_mul_acc_c32(a, b, acc, 1), VP_OK);
    EXPECT_EQ(acc[0].re, -4.0f);
    EXPECT_EQ(acc[0].im, 11.0f);
    C s[1] = {{0, 1}}, sd[1] = {{2, 3}};
    ASSERT_EQ(vp_mul_inplace_c32(s, sd, 1), VP_OK);
    EXPECT_EQ(sd[0].re, -3.0f);
    EXPECT_EQ(sd[0].im, 2.0f);
    C sub[1] = {{1, 2}}, subd[1] = {{10, 20}};
    ASSERT_EQ(vp_sub_inplace_c32(sub, subd, 1), VP_OK);
    EXPECT_EQ(subd[0].re, 9.0f);
    EXPECT_EQ(subd[0].im, 18.0f);
}

// a = b = (1, 1) onto (2^-25, 0): accumulating first loses the 2^-25 ((0, 2)), the product first keeps it.
TEST_P(DataComplex, MultiplyAccumulateGroupingByClassAndAlignment)
{
    const float tiny = std::ldexp(1.0f, -25);
    alignas(32) C a[19], b[18], d[18];
    const auto run = [&](const C* aa, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            a[i] = a[i + 1] = b[i] = {1, 1}, d[i] = {tiny, 0};
        a[18] = {1, 1};
        EXPECT_EQ(vp_mul_acc_c32(aa, b, d, static_cast<int32_t>(count)), VP_OK);
    };
    const float keepsTiny = cls() == 5 ? tiny : 0.0f;
    run(a, 1);
    EXPECT_EQ(d[0].re, keepsTiny);
    EXPECT_EQ(d[0].im, 2.0f);
    run(a, 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(d[i].re, keepsTiny) << i;
    run(a + 1, 18); // a 8 bytes off 16-byte alignment: blocks take the product first, the last two do not
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(d[i].re, cls() == 5 || i < 16 ? tiny : 0.0f) << i;
}

// When two NaNs meet, the first operand of the written formula gives the payload, in every class and on
// every path: (NaN, +inf) x (0, -50) has the imaginary part (ai br) + (ar bi) = (inf 0) + (NaN -50), the
// default NaN of the invalid product, not the payload of ar.
TEST_P(DataComplex, NanPayloadFollowsTheWrittenOperandOrder)
{
    const float nan = floatOf(0xFFFF1DCBu), inf = std::numeric_limits<float>::infinity();
    alignas(32) C a[24], b[24], d[24], acc[24];
    for (int i = 0; i < 24; ++i)
        a[i] = {runtime(nan), runtime(inf)}, b[i] = {0.0f, -50.0f}, acc[i] = {1.0f, 1.0f};
    for (int32_t count : {1, 24}) // single elements, then blocks (and the class-5 256-bit loop)
    {
        ASSERT_EQ(vp_mul_c32(a, b, d, count), VP_OK);
        std::memcpy(acc, d, sizeof d);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(bitsOf(d[i].re), 0xFFFF1DCBu) << i;
            EXPECT_EQ(bitsOf(d[i].im), 0xFFC00000u) << i;
        }
        ASSERT_EQ(vp_mul_acc_c32(a, b, acc, count), VP_OK);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(bitsOf(acc[i].im), 0xFFC00000u) << i;
    }
}

// From 1366 elements on, class 5 prefetches and runs its eight-element body: every element still follows
// rule B, at the offsets that change its head.
TEST_P(DataComplex, LongMultiplyAccumulateMatchesTheModel)
{
    for (size_t n : {1365, 1366, 1367, 2048, 4099})
        for (size_t off : {0, 1, 3})
        {
            const auto av = values(n + off, 61), bv = values(n + off, 62), dv = values(n + off, 63);
            std::vector<C> d = dv;
            ASSERT_EQ(
                vp_mul_acc_c32(av.data() + off, bv.data() + off, d.data() + off, static_cast<int32_t>(n)),
                VP_OK);
            std::vector<C> want(dv.begin() + static_cast<ptrdiff_t>(off), dv.end());
            const auto ruleB = productFirst(cls(), av.data() + off, bv.data() + off, d.data() + off, n);
            for (size_t i = 0; i < n; ++i)
                want[i] = ruleB[i] ? macB(av[off + i], bv[off + i], dv[off + i])
                                   : macA(av[off + i], bv[off + i], dv[off + i]);
            ASSERT_TRUE(sameComplex(d.data() + off, want)) << "count " << n << " offset " << off;
        }
}

TEST_P(DataComplex, SameArraysAndChecks)
{
    auto v = values(30, 41);
    for (auto& c : v)
        if (!std::isfinite(c.re))
            c.re = 0.5f;
    std::vector<C> sq = v, want(30);
    for (size_t i = 0; i < 30; ++i)
        want[i] = mul(v[i], v[i]);
    ASSERT_EQ(vp_mul_inplace_c32(sq.data(), sq.data(), 30), VP_OK);
    EXPECT_TRUE(sameComplex(sq.data(), want));
    std::vector<C> x = v, y = values(30, 42);
    for (size_t i = 0; i < 30; ++i)
        want[i] = mul(v[i], y[i]);
    ASSERT_EQ(vp_mul_c32(x.data(), y.data(), x.data(), 30), VP_OK); // a factor is also the destination
    EXPECT_TRUE(sameComplex(x.data(), want));

    C c[1] = {{1, 1}};
    EXPECT_EQ(vp_mul_c32(nullptr, c, c, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_mul_acc_c32(c, c, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_mul_inplace_c32(c, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_mul_c32(c, c, c, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_mul_acc_c32(c, c, c, -1), VP_ERR_SIZE);
    EXPECT_EQ(vp_sub_inplace_c32(nullptr, c, 0), VP_ERR_SIZE); // the count is checked first here
    EXPECT_EQ(vp_sub_inplace_c32(nullptr, c, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_sub_inplace_c32(c, c, 1 << 30), VP_ERR_SIZE); // 2 len does not fit 32 bits
    EXPECT_EQ(c[0].re, 1.0f);
}
// More than 10922 aligned blocks: the class 0-1 product streams its stores; the values are the same.
TEST_P(DataComplex, LongProductsGiveTheSameValues)
{
    const size_t n = 43692 + 5;
    const auto a = values(n, 51), b = values(n, 52);
    std::vector<C> d(n);
    ASSERT_EQ(vp_mul_c32(a.data(), b.data(), d.data(), static_cast<int32_t>(n)), VP_OK);
    std::vector<C> want(n);
    for (size_t i = 0; i < n; ++i)
        want[i] = mul(a[i], b[i]);
    EXPECT_TRUE(sameComplex(d.data(), want));
}
} // namespace
} // namespace KQ_UNITY_ID
