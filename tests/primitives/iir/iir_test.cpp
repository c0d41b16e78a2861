// Order-N IIR filters, float32 and float64: state layout and tables, argument checks, and filtering
// against the scalar model (bit for bit) and a long double reference (within rounding).
#include <algorithm>
#include <cmath>
#include <vector>

#include "iir/iir_copies.h"
#include "iir/iir_state.h"
#include "primitives/iir/iir_model.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::HeapRecorder;
using vptest::runtime;

// Class index in which a float32 state of order 2 keeps a larger, eight-lane recursion table.
// Tests that look at sizes, tables or the model's arithmetic branch on it.
constexpr int kAvx = 5;

// The primary template has no definition. The two specialisations forward to the C functions, so
// templated tests can create a state for their element type, and another type would fail at link
// time.
template <typename T> VpStatus create(VpIirState** s, const T* taps, int32_t n, const T* d);
template <> VpStatus create<float>(VpIirState** s, const float* taps, int32_t n, const float* d)
{
    return vp_iir_create_f32(s, taps, n, d);
}
template <> VpStatus create<double>(VpIirState** s, const double* taps, int32_t n, const double* d)
{
    return vp_iir_create_f64(s, taps, n, d);
}
// The overloads are chosen by the sample pointer type, which lets templated tests write one filter
// call for both element types.
VpStatus filter(const float* x, float* y, int32_t n, VpIirState* s)
{
    return vp_iir_filter_f32(x, y, n, s);
}
VpStatus filter(const double* x, double* y, int32_t n, VpIirState* s)
{
    return vp_iir_filter_f64(x, y, n, s);
}
// The state pointer is untyped, so T must be given explicitly and must match the type it was
// created with: the free function of the other type answers VP_ERR_CONTEXT and releases nothing.
template <typename T> VpStatus freeState(VpIirState* s)
{
    return sizeof(T) == 4 ? vp_iir_free_f32(s) : vp_iir_free_f64(s);
}

// Frees its state at the end of the scope, including when a failed ASSERT returns early from the
// test. A null pointer is skipped, which covers a failed create, since that leaves null behind.
template <typename T> struct StateOwner
{
    VpIirState* s = nullptr;
    ~StateOwner()
    {
        if (s != nullptr)
            freeState<T>(s);
    }
};

// The areas are void pointers inside the state. The member pointer picks one, and T has to be the
// element type of that state.
template <typename T> const T* area(const VpIirState* s, void* VpIirState::*field)
{
    return static_cast<const T*>(s->*field);
}

// Stable filters with a0 != 1 (so normalisation matters): real poles inside radius 0.9, random zeros.
template <typename T> std::vector<T> stableTaps(int n, uint32_t seed)
{
    return iirmodel::stableTaps<T>(n, seed, 0.9);
}

using iirmodel::signal;

template <typename T> bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    // The sizes are compared first so that memcmp stays inside both arrays. Comparing bytes also
    // tells -0 from +0.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Returns a.size() when no element differs, so callers test the result against the length. b must
// be at least as long as a. Elements are compared by their bytes, in agreement with sameBits.
template <typename T> size_t firstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0)
            return i;
    return a.size();
}

// ---- Layout, sizes and tables -----------------------------------------------------------------------------
class IirState : public vptest::PerClass
{
};

// Checks the block layout with worked numbers: the areas follow one another as taps, delay line,
// splats, recursion table and work buffer, all inside a single allocation.
TEST_P(IirState, WorkedSizesAndAreas)
{
    struct Row
    {
        bool f64;
        int order;
        int size;
        // Distances in bytes from the start of each area to the start of the next, with the work
        // buffer as the end of the last one.
        int taps, delay, splats, table;
    };
    const bool avx = cls() == kAvx;
    // For float32 order 1 the work buffer starts at 96 + 16 + 16 + 32 + 64 = 224, and its 4096
    // bytes end at 4320 of 4392. In class 5 the order-2 table has 120 floats, 480 bytes instead of
    // 80, which accounts for the 400 bytes more in the state size.
    const Row rows[] = {
        {false, 1, 4392, 16, 16, 32, 64},
        {false, 2, avx ? 4840 : 4440, 32, 16, 48, avx ? 480 : 80},
        {true, 2, 8608, 48, 32, 48, 160},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << (r.f64 ? "f64" : "f32") << " order " << r.order);
        // The float32 taps are the float64 ones narrowed, so the rows of both types run on filters
        // of the same kind.
        const std::vector<double> t64 = stableTaps<double>(r.order, 3);
        const std::vector<float> t32(t64.begin(), t64.end());
        // The recorder has to exist before create runs, since the test reads the size of its
        // allocation request.
        HeapRecorder heap;
        VpIirState* s = nullptr;
        ASSERT_EQ(r.f64 ? vp_iir_create_f64(&s, t64.data(), r.order, nullptr)
                        : vp_iir_create_f32(&s, t32.data(), r.order, nullptr),
                  VP_OK);
        // vp_malloc asks the heap for 40 bytes more than the state size.
        EXPECT_EQ(heap.lastRequest, static_cast<size_t>(r.size) + 40u);
        auto* base = reinterpret_cast<unsigned char*>(s);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 32, 0u);
        auto at = [&](void* p) { return static_cast<unsigned char*>(p) - base; };
        // The first 96 bytes hold the state's own fields. The areas are measured from there as
        // offsets, so the test does not depend on where the heap placed the block.
        EXPECT_EQ(at(s->taps), 96);
        EXPECT_EQ(at(s->delay_line) - at(s->taps), r.taps);
        EXPECT_EQ(at(s->numerator_splats) - at(s->delay_line), r.delay);
        EXPECT_EQ(at(s->recursion_table) - at(s->numerator_splats), r.splats);
        EXPECT_EQ(at(s->work) - at(s->recursion_table), r.table);
        EXPECT_EQ(s->work2, nullptr);
        EXPECT_EQ(s->section_count, 0);
        EXPECT_EQ(s->owns_memory, 1);
        EXPECT_EQ(s->kind, r.f64 ? VP_CTX_IIR_F64 : VP_CTX_IIR_F32);
        const int elem = r.f64 ? 8 : 4;
        // The work buffer ends inside the block.
        EXPECT_LE(at(s->work) + 1024 * elem, r.size);
        EXPECT_EQ(r.f64 ? vp_iir_free_f64(s) : vp_iir_free_f32(s), VP_OK);
        EXPECT_EQ(heap.freeCalls, 1);
    }
}

TEST_P(IirState, SizesFollowTheClosedFormsForEveryOrder)
{
    for (int n = 1; n <= 40; ++n)
    {
        const std::vector<double> t64 = stableTaps<double>(n, 5);
        const std::vector<float> t32(t64.begin(), t64.end());
        HeapRecorder heap;
        VpIirState* s = nullptr;
        ASSERT_EQ(vp_iir_create_f32(&s, t32.data(), n, nullptr), VP_OK);
        const int extra = (cls() == kAvx && n == 2) ? 400 : 0;
        // With n = 2 the float32 sum is 16 + 0 + 64 + 4360 = 4440, the size in the table of the
        // previous test, and the float64 sum below is 128 + 16 + 8464 = 8608. The shifts drop the
        // remainder, so those terms grow in steps of two or four orders.
        EXPECT_EQ(heap.lastRequest, size_t(16 * (n >> 1) + 16 * (n >> 2) + 32 * n + 4360 + extra + 40)) << n;
        vp_iir_free_f32(s);
        ASSERT_EQ(vp_iir_create_f64(&s, t64.data(), n, nullptr), VP_OK);
        EXPECT_EQ(heap.lastRequest, size_t(64 * n + 16 * (n >> 1) + 8464 + 40)) << n;
        vp_iir_free_f64(s);
    }
}

TEST_P(IirState, OrderOneTableHoldsPowersOfAlpha)
{
    // a1/a0 = -0.5: alpha = 0.5; a0 = 2 halves every stored tap.
    const float taps[] = {1.0f, 3.0f, 2.0f, -1.0f};
    StateOwner<float> o;
    ASSERT_EQ(vp_iir_create_f32(&o.s, taps, 1, nullptr), VP_OK);
    // Four rows of four columns; column m belongs to output y[t+m]. Row 0 weighs y[t-1] and the
    // other rows weigh the inputs w[t], w[t+1] and w[t+2]. Column 2 reads y[t+2] = 0.125 y[t-1] +
    // 0.25 w[t] + 0.5 w[t+1] + w[t+2], which is y = w + 0.5 y[t-1] applied three times.
    const float expected[] = {0.5f, 0.25f, 0.125f, 0.0625f, 1, 0.5f, 0.25f, 0.125f,
                              0,    1,     0.5f,   0.25f,   0, 0,    1,     0.5f};
    EXPECT_EQ(std::memcmp(area<float>(o.s, &VpIirState::recursion_table), expected, sizeof expected), 0);
    // The taps are stored divided by a0, and a0 itself is left out: b0 = 1/2, b1 = 3/2, a1 = -1/2.
    const float stored[] = {0.5f, 1.5f, -0.5f};
    EXPECT_EQ(std::memcmp(area<float>(o.s, &VpIirState::taps), stored, sizeof stored), 0);
    const float* splats = area<float>(o.s, &VpIirState::numerator_splats);
    // The splats repeat each normalised b tap in four lanes, b0 first.
    for (int l = 0; l < 4; ++l)
    {
        EXPECT_EQ(splats[l], 0.5f);
        EXPECT_EQ(splats[4 + l], 1.5f);
    }
    const double taps64[] = {1.0, 3.0, 2.0, -1.0};
    StateOwner<double> o64;
    ASSERT_EQ(vp_iir_create_f64(&o64.s, taps64, 1, nullptr), VP_OK);
    // The float64 table keeps the same four columns, and powers of two are exact in both types, so
    // one set of expected values serves both.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(area<double>(o64.s, &VpIirState::recursion_table)[i], double(expected[i])) << i;
}

TEST_P(IirState, OrderTwoTableMatchesItsExpansion)
{
    // a0 = -1 negates every stored tap; alpha1 = 0.5, alpha2 = -0.25 keep every entry exact.
    const double a1 = 0.5, a2 = -0.25;
    // With a0 = -1 the weights -a1/a0 and -a2/a0 equal the a taps as written, so the same two
    // constants feed the taps and the expansion.
    const double taps[] = {-1.0, -2.0, -3.0, -1.0, a1, a2};
    // Twenty entries are five rows of four: two rows for the previous outputs and three for the
    // inputs.
    const std::array<double, 20> expected = iirmodel::order2Expansion(a1, a2);
    StateOwner<double> o64;
    ASSERT_EQ(vp_iir_create_f64(&o64.s, taps, 2, nullptr), VP_OK);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(area<double>(o64.s, &VpIirState::recursion_table)[i], expected[i]) << i;
    // Normalised by a0 = -1: the b taps become 1, 2, 3 and the a taps -0.5 and 0.25.
    const double stored[] = {1, 2, 3, -0.5, 0.25};
    EXPECT_EQ(std::memcmp(area<double>(o64.s, &VpIirState::taps), stored, sizeof stored), 0);
    if (cls() == kAvx)
        return; // class 5 keeps the eight-lane table for float32 order 2 (next test)
    const float taps32[] = {-1, -2, -3, -1, 0.5f, -0.25f};
    StateOwner<float> o;
    ASSERT_EQ(vp_iir_create_f32(&o.s, taps32, 2, nullptr), VP_OK);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(area<float>(o.s, &VpIirState::recursion_table)[i], float(expected[i])) << i;
}

TEST_P(IirState, ClassFiveOrderTwoTable)
{
    if (cls() != kAvx)
        GTEST_SKIP() << "class 5 only";
    // b0 = 1, a1 = -0.5: column c is 0.5^(c-j) in row j+2 (j <= c) and 0.5^(c+1) in row 11.
    const float taps[] = {1, 0, 0, 1, -0.5f, 0};
    StateOwner<float> o;
    ASSERT_EQ(vp_iir_create_f32(&o.s, taps, 2, nullptr), VP_OK);
    const float* t = area<float>(o.s, &VpIirState::recursion_table);
    // The table has 15 rows of 8 columns, one column per output of an eight-output pass. With b1 =
    // b2 = a2 = 0, the rows outside 2 to 9 and 11 must be zero.
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 8; ++c)
        {
            float want = 0.0f;
            // Row j + 2 is the weight of input j, which cannot affect outputs before it, hence
            // zero for columns below j. Row 4, column 5 gives 2^-(5 - 2) = 0.125.
            if (r >= 2 && r - 2 <= c && r <= 9)
                want = std::ldexp(1.0f, -(c - (r - 2)));
            // This row weighs the previous output, which has decayed once more than the first
            // input: column 2 gives 2^-3 = 0.125.
            if (r == 11)
                want = std::ldexp(1.0f, -(c + 1));
            EXPECT_EQ(t[8 * r + c], want) << "row " << r << " column " << c;
        }
    // A general order-2 state holds the table the recursion gives.
    const std::vector<float> g = stableTaps<float>(2, 11);
    StateOwner<float> o2;
    ASSERT_EQ(vp_iir_create_f32(&o2.s, g.data(), 2, nullptr), VP_OK);
    // The model is built from the taps the state stores, already normalised, so rounding in the
    // division by a0 cannot cause a difference in the table.
    const std::vector<float> want = iirmodel::order2Table(area<float>(o2.s, &VpIirState::taps));
    EXPECT_EQ(std::memcmp(area<float>(o2.s, &VpIirState::recursion_table), want.data(), 120 * 4), 0);
}

TEST_P(IirState, RecursionTablesOfOrdersOneToNine)
{
    // Orders 3 and 4 take the additions of the later columns; every order must match the expansion.
    for (int n = 1; n <= 9; ++n)
    {
        const std::vector<double> t64 = stableTaps<double>(n, 100 + n);
        const std::vector<float> t32(t64.begin(), t64.end());
        StateOwner<double> o64;
        ASSERT_EQ(vp_iir_create_f64(&o64.s, t64.data(), n, nullptr), VP_OK);
        // The model normalises and expands in the same order of operations as the library, which
        // is why the bytes can be compared here.
        const std::vector<double> w64 = iirmodel::recursionTable(t64, n);
        EXPECT_EQ(std::memcmp(area<double>(o64.s, &VpIirState::recursion_table), w64.data(), w64.size() * 8),
                  0)
            << n;
        // The continue passes over the weight check below as well, so order 2 is left out of it in
        // this class.
        if (cls() == kAvx && n == 2)
            continue;
        StateOwner<float> o;
        ASSERT_EQ(vp_iir_create_f32(&o.s, t32.data(), n, nullptr), VP_OK);
        const std::vector<float> w32 = iirmodel::recursionTable(t32, n);
        EXPECT_EQ(std::memcmp(area<float>(o.s, &VpIirState::recursion_table), w32.data(), w32.size() * 4), 0)
            << n;
        // And the table means what it says: c(m, j) is the weight of y[t-j] in y[t+m].
        std::vector<double> alpha(n + 4, 0.0);
        // a0 sits at index n + 1, after the n + 1 b taps. The sign changes because the a taps move
        // to the other side of the difference equation.
        for (int j = 1; j <= n; ++j)
            alpha[j] = -t64[n + 1 + j] / t64[n + 1];
        for (int j = 1; j <= n; ++j)
        {
            double c[4];
            for (int m = 0; m < 4; ++m)
            {
                // y[t-j] reaches y[t+m] directly through alpha[j + m], and indirectly through the
                // m outputs computed in between. For order 1 with alpha = 0.5 this gives c[0] =
                // 0.5 and c[1] = 0 + 0.5 * 0.5 = 0.25.
                c[m] = alpha[j + m];
                for (int k = 1; k <= m; ++k)
                    c[m] += alpha[k] * c[m - k];
                // This sum adds its terms in its own order, so it is compared within a small
                // tolerance and not by bits.
                EXPECT_NEAR(w64[4 * (j - 1) + m], c[m], 1e-12) << "order " << n << " row " << j - 1;
            }
        }
    }
}

TEST_P(IirState, DelayLineLoadsAndItsTrailingZeroStays)
{
    const std::vector<float> taps = stableTaps<float>(3, 7);
    const float d[] = {0.25f, -0.5f, 0.75f};
    StateOwner<float> o;
    ASSERT_EQ(vp_iir_create_f32(&o.s, taps.data(), 3, d), VP_OK);
    const float* dl = area<float>(o.s, &VpIirState::delay_line);
    EXPECT_EQ(std::memcmp(dl, d, sizeof d), 0);
    // The delay line has one slot more than the order. Its bits are tested because == would also
    // accept -0.
    EXPECT_EQ(bitsOf(dl[3]), 0u);
    // The first output is b0 x + d0.
    const float x = 0.5f;
    float y = 0;
    ASSERT_EQ(vp_iir_filter_f32(&x, &y, 1, o.s), VP_OK);
    // The expected value multiplies by the reciprocal of a0, which can differ in the last bit from
    // dividing by it. The comparison is exact, so the library has to normalise in that same way.
    // Index 4 is a0 for order 3.
    EXPECT_EQ(y, (taps[0] * (1.0f / taps[4])) * x + d[0]);
    // A null source means zeros. The filter call above has just changed the delay line, so the
    // reset has something to clear.
    ASSERT_EQ(vp_iir_set_delay_line_f32(o.s, nullptr), VP_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bitsOf(dl[i]), 0u) << i;
    ASSERT_EQ(vp_iir_set_delay_line_f32(o.s, d), VP_OK);
    EXPECT_EQ(std::memcmp(dl, d, sizeof d), 0);
    EXPECT_EQ(bitsOf(dl[3]), 0u);

    const double d64[] = {1.5, -2.5};
    StateOwner<double> o64;
    const std::vector<double> t64 = stableTaps<double>(2, 7);
    ASSERT_EQ(vp_iir_create_f64(&o64.s, t64.data(), 2, d64), VP_OK);
    const double* dl64 = area<double>(o64.s, &VpIirState::delay_line);
    EXPECT_EQ(dl64[0], 1.5);
    EXPECT_EQ(dl64[1], -2.5);
    EXPECT_EQ(dl64[2], 0.0);
    ASSERT_EQ(vp_iir_set_delay_line_f64(o64.s, nullptr), VP_OK);
    EXPECT_EQ(dl64[0], 0.0);
    EXPECT_EQ(dl64[1], 0.0);
}

// ---- Failures ---------------------------------------------------------------------------------------------
TEST_P(IirState, ZeroA0FailsCreateWithoutLeak)
{
    // For order 1 a0 is the third value, and for the order-2 taps below it is the fourth.
    const float taps[] = {1, 2, 0.0f, 0.5f};
    const float negZero[] = {1, 2, -0.0f, 0.5f};
    const double taps64[] = {1, 2, 3, 0.0, 0.5, 0.25};
    for (int k = 0; k < 3; ++k)
    {
        HeapRecorder heap;
        // The pointer starts as a non-null dummy, so finding null afterwards proves that the
        // failing create wrote it.
        VpIirState* s = reinterpret_cast<VpIirState*>(uintptr_t(0x1000));
        const VpStatus st = k == 0   ? vp_iir_create_f32(&s, taps, 1, nullptr)
                            : k == 1 ? vp_iir_create_f32(&s, negZero, 1, nullptr)
                                     : vp_iir_create_f64(&s, taps64, 2, nullptr);
        EXPECT_EQ(st, VP_ERR_DIV_BY_ZERO);
        EXPECT_EQ(s, nullptr);
        // The block is requested before a0 is refused, so the failing create must give it back:
        // one malloc and one free.
        EXPECT_EQ(heap.mallocCalls, 1);
        EXPECT_EQ(heap.freeCalls, 1);
    }
    // A NaN a0 is not refused.
    const float nanA0[] = {1, 2, runtime(std::nanf("")), 0.5f};
    StateOwner<float> o;
    EXPECT_EQ(vp_iir_create_f32(&o.s, nanA0, 1, nullptr), VP_OK);
}

TEST_P(IirState, CreateChecksAndMemoryFailure)
{
    const float taps[] = {1, 2, 1, 0.5f};
    const double taps64[] = {1, 2, 1, 0.5};
    VpIirState* s = reinterpret_cast<VpIirState*>(uintptr_t(0x1000));
    EXPECT_EQ(vp_iir_create_f32(nullptr, taps, 1, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_create_f64(nullptr, taps64, 1, nullptr), VP_ERR_NULL_PTR);
    // The output pointer is cleared even when an argument check fails, so a caller is not left
    // with the dummy value.
    EXPECT_EQ(vp_iir_create_f32(&s, nullptr, 1, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(vp_iir_create_f64(&s, nullptr, 1, nullptr), VP_ERR_NULL_PTR);
    for (int order : {0, -1})
    {
        EXPECT_EQ(vp_iir_create_f32(&s, taps, order, nullptr), VP_ERR_IIR_ORDER);
        EXPECT_EQ(vp_iir_create_f64(&s, taps64, order, nullptr), VP_ERR_IIR_ORDER);
    }
    HeapRecorder heap;
    // Every heap request now fails. Create has to report this, clear the pointer and free nothing,
    // as there is no block to give back.
    heap.failAll = true;
    s = reinterpret_cast<VpIirState*>(uintptr_t(0x1000));
    EXPECT_EQ(vp_iir_create_f32(&s, taps, 1, nullptr), VP_ERR_MEMORY);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(vp_iir_create_f64(&s, taps64, 1, nullptr), VP_ERR_MEMORY);
    EXPECT_EQ(heap.freeCalls, 0);
    // An order whose block would not fit a 32-bit byte count is refused before the heap is asked (the
    // taps are never read then).
    heap.failAll = false;
    const int mallocs = heap.mallocCalls;
    // By the closed form of the size test this order needs 16 * 30000000 + 16 * 15000000 + 32 *
    // 60000000 + 4360 = 2640004360 bytes, above the signed 32-bit limit of 2147483647. The float64
    // order below needs about 2.88 billion.
    EXPECT_EQ(vp_iir_create_f32(&s, taps, 60000000, nullptr), VP_ERR_MEMORY);
    EXPECT_EQ(vp_iir_create_f64(&s, taps64, 40000000, nullptr), VP_ERR_MEMORY);
    EXPECT_EQ(heap.mallocCalls, mallocs);
}

TEST_P(IirState, OperationChecksAndKinds)
{
    const float taps[] = {1, 2, 1, 0.5f};
    const double taps64[] = {1, 2, 1, 0.5};
    StateOwner<float> f;
    StateOwner<double> d;
    ASSERT_EQ(vp_iir_create_f32(&f.s, taps, 1, nullptr), VP_OK);
    ASSERT_EQ(vp_iir_create_f64(&d.s, taps64, 1, nullptr), VP_OK);
    float x[4] = {1, 2, 3, 4}, y[4] = {};
    double x64[4] = {1, 2, 3, 4}, y64[4] = {};

    EXPECT_EQ(vp_iir_filter_f32(nullptr, y, 4, f.s), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_filter_f32(x, nullptr, 4, f.s), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_filter_f32(x, y, 4, nullptr), VP_ERR_NULL_PTR);
    // Zero and negative lengths are errors and not empty calls.
    EXPECT_EQ(vp_iir_filter_f32(x, y, 0, f.s), VP_ERR_SIZE);
    EXPECT_EQ(vp_iir_filter_f64(x64, y64, -3, d.s), VP_ERR_SIZE);
    EXPECT_EQ(vp_iir_filter_f64(x64, nullptr, 4, d.s), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_set_taps_f32(nullptr, f.s), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_set_taps_f32(taps, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_set_taps_f64(nullptr, d.s), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_set_delay_line_f32(nullptr, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_set_delay_line_f64(nullptr, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_free_f32(nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_iir_free_f64(nullptr), VP_ERR_NULL_PTR);

    // A state of the other element type answers VP_ERR_CONTEXT everywhere, and nothing is written.
    const std::vector<unsigned char> before(static_cast<unsigned char*>(d.s->delay_line),
                                            static_cast<unsigned char*>(d.s->delay_line) + 16);
    EXPECT_EQ(vp_iir_filter_f32(x, y, 4, d.s), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_set_taps_f32(taps, d.s), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_set_delay_line_f32(d.s, nullptr), VP_ERR_CONTEXT);
    // A refused free leaves the state alive, so both owners can still release their states with
    // the matching function at the end.
    EXPECT_EQ(vp_iir_free_f32(d.s), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_filter_f64(x64, y64, 4, f.s), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_set_taps_f64(taps64, f.s), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_set_delay_line_f64(f.s, nullptr), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_free_f64(f.s), VP_ERR_CONTEXT);
    EXPECT_EQ(std::memcmp(before.data(), d.s->delay_line, 16), 0);
    // The output array started as zeros and took part in refused calls alone, so a nonzero bit
    // would mean that one of them had written.
    for (float v : y)
        EXPECT_EQ(bitsOf(v), 0u);
}

TEST_P(IirState, ZeroA0AtSetTapsKeepsTheFilter)
{
    const std::vector<float> taps = stableTaps<float>(2, 21);
    // The second state is the control: it gets the same samples but not the bad taps.
    StateOwner<float> a, b;
    ASSERT_EQ(vp_iir_create_f32(&a.s, taps.data(), 2, nullptr), VP_OK);
    ASSERT_EQ(vp_iir_create_f32(&b.s, taps.data(), 2, nullptr), VP_OK);
    const std::vector<float> x = signal<float>(300, 1);
    std::vector<float> ya(300), yb(300);
    vp_iir_filter_f32(x.data(), ya.data(), 100, a.s);
    vp_iir_filter_f32(x.data(), yb.data(), 100, b.s);
    std::vector<float> bad = taps;
    // Index 3 is a0 for order 2, after three b taps.
    bad[3] = 0.0f;
    // The span from the taps to the work buffer covers the taps, delay line, splats and recursion
    // table, so one comparison shows that the refused call changed none of them.
    const size_t bytes = static_cast<unsigned char*>(a.s->work) - static_cast<unsigned char*>(a.s->taps);
    const std::vector<unsigned char> before(static_cast<unsigned char*>(a.s->taps),
                                            static_cast<unsigned char*>(a.s->taps) + bytes);
    EXPECT_EQ(vp_iir_set_taps_f32(bad.data(), a.s), VP_ERR_DIV_BY_ZERO);
    EXPECT_EQ(std::memcmp(before.data(), a.s->taps, bytes), 0);
    // The outputs after the refused call must continue the control's exactly, which depends on the
    // kept delay line as well as on the kept taps.
    vp_iir_filter_f32(x.data() + 100, ya.data() + 100, 200, a.s);
    vp_iir_filter_f32(x.data() + 100, yb.data() + 100, 200, b.s);
    EXPECT_TRUE(sameBits(ya, yb));
}

TEST_P(IirState, Float64GainKernel)
{
    // The order-0 path of the float64 driver: no state that create makes reaches it, so call it directly.
    const auto gain = vpk_vec_mul_scalar_f64_copies[cls()];
    const double inf = runtime(INFINITY), nan = runtime(NAN);
    const std::vector<double> src = {1.5, -2.0, inf, nan, -0.0, 3.0, 7.0};
    std::vector<double> dst(src.size(), 9.0);
    // With a gain of 1 the output must equal the source byte for byte, including the NaN payload
    // and the sign of -0.
    EXPECT_EQ(gain(src.data(), 1.0, dst.data(), 7), VP_OK);
    EXPECT_EQ(std::memcmp(dst.data(), src.data(), 7 * sizeof(double)), 0);
    for (double zero : {0.0, -0.0})
    {
        EXPECT_EQ(gain(src.data(), runtime(zero), dst.data(), 7), VP_OK);
        // A zero gain of either sign must give +0 for every element, although multiplying would
        // give NaN for the infinity and the NaN, and -0 for some of the others. The test catches
        // both, since NaN != 0 is true.
        for (double v : dst)
            EXPECT_EQ(std::signbit(v) || v != 0.0, false);
    }
    EXPECT_EQ(gain(src.data(), 2.0, dst.data(), 7), VP_OK);
    EXPECT_EQ(dst[0], 3.0);
    EXPECT_EQ(dst[1], -4.0);
    EXPECT_TRUE(std::isinf(dst[2]));
    EXPECT_TRUE(std::isnan(dst[3]));
    EXPECT_EQ(gain(src.data(), nan, dst.data(), 2), VP_OK);
    EXPECT_TRUE(std::isnan(dst[0]) && std::isnan(dst[1]));
    // The refill lets the loop at the end show that the three refused calls wrote nothing.
    std::fill(dst.begin(), dst.end(), 9.0);
    // The null check must come before the zero-gain case, which would not need the source values.
    EXPECT_EQ(gain(nullptr, 0.0, dst.data(), 7), VP_ERR_NULL_PTR);
    EXPECT_EQ(gain(src.data(), 2.0, nullptr, 7), VP_ERR_NULL_PTR);
    EXPECT_EQ(gain(src.data(), 2.0, dst.data(), 0), VP_ERR_SIZE);
    for (double v : dst)
        EXPECT_EQ(v, 9.0);
}

VP_INSTANTIATE_PER_CLASS(IirState);

// ---- Filtering --------------------------------------------------------------------------------------------
class IirFilter : public vptest::PerClass
{
  protected:
    // Tells the model to use the class-5 arithmetic for float32 order 2. Results are compared by
    // bits, so the model has to round in the same order as the kernel. The answer depends on type
    // and class alone; the model receives the order separately.
    template <typename T> bool order2Path() const { return sizeof(T) == 4 && cls() == kAvx; }

    // Filters x in calls of the given lengths (cycled), in place or not, with the source at an element
    // offset; compares every output and the final delay line with the model, bit for bit.
    template <typename T>
    void checkAgainstModel(int n, const std::vector<int>& calls, size_t total, bool inPlace, size_t offset,
                           uint32_t seed)
    {
        SCOPED_TRACE(testing::Message() << "order " << n << " total " << total << " first call " << calls[0]
                                        << (inPlace ? " in place" : "") << " offset " << offset);
        const std::vector<T> taps = stableTaps<T>(n, seed);
        const std::vector<T> x = signal<T>(total, seed + 1);
        std::vector<T> d0(n);
        // The delay line starts nonzero (0.125, 0.25 and so on), so the first outputs also show
        // whether the loaded values are used.
        for (int i = 0; i < n; ++i)
            d0[i] = T(0.125) * T(i + 1);
        StateOwner<T> o;
        ASSERT_EQ(create<T>(&o.s, taps.data(), n, d0.data()), VP_OK);
        iirmodel::Filter<T> model(taps, n, d0.data(), order2Path<T>());
        std::vector<T> want(total);
        // The spare elements leave room for the source offset and for a destination offset of up
        // to 3.
        std::vector<T> buf(total + offset + 4);
        std::vector<T> out(total + offset + 4);
        T* src = buf.data() + offset;
        std::copy(x.begin(), x.end(), src);
        // The destination sits one element further than the source, modulo 4: source offset 0 goes
        // with 1, and 3 with 0. Out of place, the two arrays therefore differ in alignment.
        T* dst = inPlace ? src : out.data() + (offset + 1) % 4;
        size_t done = 0;
        for (size_t c = 0; done < total; ++c)
        {
            // The last call is cut to what remains. With lengths 1, 7, 1000, 3000 and a total of
            // 5000, the second round runs 1, 7 and then 984 samples.
            const size_t len = std::min<size_t>(calls[c % calls.size()], total - done);
            ASSERT_EQ(filter(src + done, dst + done, static_cast<int32_t>(len), o.s), VP_OK);
            // The model reads the untouched copy x, because an in-place run overwrites src.
            model.filter(x.data() + done, want.data() + done, static_cast<int>(len));
            done += len;
        }
        const std::vector<T> got(dst, dst + total);
        const size_t at = firstDifference(got, want);
        EXPECT_EQ(at, total) << "first difference at " << at << ": " << (at < total ? got[at] : 0) << " vs "
                             << (at < total ? want[at] : 0);
        // n + 1 values, so the extra slot after the delay values is compared as well.
        const std::vector<T> dl(static_cast<T*>(o.s->delay_line), static_cast<T*>(o.s->delay_line) + n + 1);
        EXPECT_TRUE(sameBits(dl, model.delay()));
    }

    template <typename T> void everyPathAgainstModel()
    {
        for (int n = 1; n <= 9; ++n)
        {
            // Lengths around the per-sample limit 4N, every remainder of the four-output groups (and of
            // the eight-output passes), single samples, and calls across the 1024-sample block cut.
            std::vector<int> lens = {1, 2, 3, 9, 10, 11, 17};
            // For n = 2 this adds the lengths 7 to 17, from just below the limit of 8 to nine
            // samples above it.
            for (int k = 4 * n - 1; k <= 4 * n + 9; ++k)
                lens.push_back(k);
            // Three calls of the same length, so the later ones start from a delay line that the
            // path under test has left behind.
            for (int len : lens)
                checkAgainstModel<T>(n, {len}, static_cast<size_t>(len) * 3, false, 0, 40 + n);
            checkAgainstModel<T>(n, {1, 7, 1000, 3000}, 5000, false, 0, 60 + n);
            // One sample more than a full block, so the second block of each call holds a single
            // sample, here in place.
            checkAgainstModel<T>(n, {1025}, 2050, true, 0, 70 + n);
            checkAgainstModel<T>(n, {2500}, 2500, false, 1, 80 + n);
            // Four element offsets cover the positions of a float32 within 16 bytes, and for
            // float64 they go round the two positions twice.
            for (size_t offset = 0; offset < 4; ++offset)
                for (bool inPlace : {false, true})
                    checkAgainstModel<T>(n, {64, 5, 37, 2 * n + 3}, 700, inPlace, offset, 90 + n);
        }
    }
};

TEST_P(IirFilter, Float32MatchesTheModelOnEveryPath)
{
    everyPathAgainstModel<float>();
}

TEST_P(IirFilter, Float64MatchesTheModelOnEveryPath)
{
    everyPathAgainstModel<double>();
}

TEST_P(IirFilter, ClassFiveOrderTwoBlockLengths)
{
    // 9 samples: a count of 7 all from the taps; 10: one pass; 11: one pass and one tap-formula output.
    for (int len : {1, 2, 3, 8, 9, 10, 11, 18, 19, 1024})
        for (bool inPlace : {false, true})
            checkAgainstModel<float>(2, {len}, static_cast<size_t>(len) * 2, inPlace, 0, 5);
}

TEST_P(IirFilter, AgreesWithALongDoubleReference)
{
    for (int n = 1; n <= 9; ++n)
    {
        const std::vector<double> t64 = stableTaps<double>(n, 200 + n);
        const std::vector<float> t32(t64.begin(), t64.end());
        const std::vector<double> x64 = signal<double>(3000, 300 + n);
        const std::vector<float> x32(x64.begin(), x64.end());
        StateOwner<float> f;
        StateOwner<double> d;
        ASSERT_EQ(vp_iir_create_f32(&f.s, t32.data(), n, nullptr), VP_OK);
        ASSERT_EQ(vp_iir_create_f64(&d.s, t64.data(), n, nullptr), VP_OK);
        std::vector<float> y32(3000);
        std::vector<double> y64(3000);
        // Calls of mixed lengths take both paths.
        for (size_t done = 0, c = 0; done < 3000; ++c)
        {
            // Three samples lie below the per-sample limit for every order, and 700 lie far above
            // it, so the state passes from one path to the other repeatedly.
            const size_t len = std::min<size_t>(c % 2 ? 3 : 700, 3000 - done);
            vp_iir_filter_f32(x32.data() + done, y32.data() + done, int32_t(len), f.s);
            vp_iir_filter_f64(x64.data() + done, y64.data() + done, int32_t(len), d.s);
            done += len;
        }
        // The float32 reference takes the already narrowed taps and samples, so the error measured
        // is that of the filtering and not that of the conversion to float32.
        const std::vector<long double> r32 = iirmodel::reference(t32, n, x32);
        const std::vector<long double> r64 = iirmodel::reference(t64, n, x64);
        long double peak = 0, e32 = 0, e64 = 0;
        for (size_t i = 0; i < 3000; ++i)
        {
            peak = std::max(peak, std::fabs(r64[i]));
            e32 = std::max(e32, std::fabs(y32[i] - r32[i]));
            e64 = std::max(e64, std::fabs(y64[i] - r64[i]));
        }
        // The bound grows with the order and with the largest reference output, as rounding errors
        // do. The float64 peak serves both types, since both run nearly the same filter on nearly
        // the same signal.
        EXPECT_LT(double(e32), 1e-5 * double(peak) * n) << "order " << n;
        EXPECT_LT(double(e64), 1e-13 * double(peak) * n) << "order " << n;
    }
}

TEST_P(IirFilter, SetTapsKeepsTheDelayLineAndTakesEffectAtOnce)
{
    const std::vector<float> t1 = stableTaps<float>(2, 1), t2 = stableTaps<float>(2, 2);
    const std::vector<float> x = signal<float>(400, 3);
    StateOwner<float> o;
    ASSERT_EQ(vp_iir_create_f32(&o.s, t1.data(), 2, nullptr), VP_OK);
    iirmodel::Filter<float> first(t1, 2, nullptr, order2Path<float>());
    std::vector<float> y(400), want(400);
    vp_iir_filter_f32(x.data(), y.data(), 200, o.s);
    first.filter(x.data(), want.data(), 200);
    // Copies the two delay values and the extra slot before the taps change, to be compared with
    // the model and with the state after the change.
    const std::vector<float> kept(static_cast<float*>(o.s->delay_line),
                                  static_cast<float*>(o.s->delay_line) + 3);
    ASSERT_EQ(vp_iir_set_taps_f32(t2.data(), o.s), VP_OK);
    EXPECT_TRUE(sameBits(kept, first.delay()));
    EXPECT_EQ(std::memcmp(kept.data(), o.s->delay_line, 12), 0);
    // The second model takes the new taps but the old model's delay line, which is the behaviour
    // required of set_taps: the next sample uses the new filter on the kept state.
    iirmodel::Filter<float> second(t2, 2, first.delay().data(), order2Path<float>());
    vp_iir_filter_f32(x.data() + 200, y.data() + 200, 200, o.s);
    second.filter(x.data() + 200, want.data() + 200, 200);
    EXPECT_TRUE(sameBits(y, want));
}

// Taps, sources and destinations at every byte offset 0..15 give the bits of aligned arrays, in place or
// not; the kernels reach such arrays only through loads and stores that allow any address (the sanitizer
// build checks every access).
template <typename T> void everyByteOffset()
{
    // The lengths add up to the 600 samples used below and mix short calls, which go sample by
    // sample, with long ones, which go in blocks.
    const std::vector<int> calls = {5, 13, 300, 1, 281};
    for (int n : {1, 2, 3, 5})
    {
        const std::vector<T> taps = stableTaps<T>(n, 11 + n);
        const std::vector<T> x = signal<T>(600, 12 + n);
        std::vector<T> want(600);
        {
            StateOwner<T> o;
            ASSERT_EQ(create<T>(&o.s, taps.data(), n, nullptr), VP_OK);
            // The loop header adds calls[c] to done before it advances c, so the order of the two
            // expressions matters.
            for (size_t c = 0, done = 0; c < calls.size(); done += calls[c], ++c)
                ASSERT_EQ(filter(x.data() + done, want.data() + done, calls[c], o.s), VP_OK);
        }
        const size_t bytes = 600 * sizeof(T);
        for (size_t off = 0; off < 16; ++off)
            for (bool inPlace : {false, true})
            {
                std::vector<unsigned char> tapBytes(taps.size() * sizeof(T) + 16), src(bytes + 16),
                    dst(bytes + 16);
                // The taps sit at 15 - off, so they too pass through every byte offset but do not
                // share the source's offset.
                std::memcpy(tapBytes.data() + (15 - off), taps.data(), taps.size() * sizeof(T));
                std::memcpy(src.data() + off, x.data(), bytes);
                auto* s = reinterpret_cast<T*>(src.data() + off);
                // Seven has no common factor with 16, so the destination visits all 16 offsets in
                // a different order from the source: off = 3 gives 21 % 16 = 5.
                auto* d = inPlace ? s : reinterpret_cast<T*>(dst.data() + (off * 7) % 16);
                StateOwner<T> o;
                ASSERT_EQ(
                    create<T>(&o.s, reinterpret_cast<const T*>(tapBytes.data() + (15 - off)), n, nullptr),
                    VP_OK);
                for (size_t c = 0, done = 0; c < calls.size(); done += calls[c], ++c)
                    ASSERT_EQ(filter(s + done, d + done, calls[c], o.s), VP_OK);
                EXPECT_EQ(std::memcmp(d, want.data(), bytes), 0)
                    << "order " << n << " offset " << off << (inPlace ? " in place" : "");
            }
    }
}

TEST_P(IirFilter, ArraysAtEveryByteOffset)
{
    everyByteOffset<float>();
    everyByteOffset<double>();
}

TEST_P(IirFilter, BlockEndsAtAnInaccessiblePage)
{
    // Source and destination end at a guard page: no kernel reads or writes past the last sample.
    for (int n : {1, 2, 4, 5, 9})
        for (int len : {1, 4 * n, 4 * n + 1, 4 * n + 7, 1030})
        {
            const std::vector<float> taps = stableTaps<float>(n, 9);
            const std::vector<double> taps64(taps.begin(), taps.end());
            vptest::GuardedBuffer<float> x(len), y(len);
            vptest::GuardedBuffer<double> x64(len), y64(len);
            for (int i = 0; i < len; ++i)
            {
                x[i] = float(i % 7) - 3.0f;
                x64[i] = x[i];
            }
            StateOwner<float> f;
            StateOwner<double> d;
            ASSERT_EQ(vp_iir_create_f32(&f.s, taps.data(), n, nullptr), VP_OK);
            ASSERT_EQ(vp_iir_create_f64(&d.s, taps64.data(), n, nullptr), VP_OK);
            EXPECT_EQ(vp_iir_filter_f32(x.data(), y.data(), len, f.s), VP_OK);
            // Runs in place on the first result. The statuses are checked but the values are not,
            // because an access past the end would stop the program at the guard page.
            EXPECT_EQ(vp_iir_filter_f32(y.data(), y.data(), len, f.s), VP_OK);
            EXPECT_EQ(vp_iir_filter_f64(x64.data(), y64.data(), len, d.s), VP_OK);
        }
}

TEST_P(IirFilter, FilteringNeverCallsTheHeap)
{
    const std::vector<float> t32 = stableTaps<float>(2, 4);
    const std::vector<double> t64 = stableTaps<double>(5, 4);
    StateOwner<float> f;
    StateOwner<double> d;
    ASSERT_EQ(vp_iir_create_f32(&f.s, t32.data(), 2, nullptr), VP_OK);
    ASSERT_EQ(vp_iir_create_f64(&d.s, t64.data(), 5, nullptr), VP_OK);
    std::vector<float> x = signal<float>(3000, 8);
    std::vector<double> x64 = signal<double>(3000, 8);
    // The recorder starts after the states and signals have been allocated, so it counts what
    // happens in the filter calls. Being declared last it is destroyed first, before the owners
    // free their states.
    HeapRecorder heap;
    heap.failAll = true;
    // The lengths reach both paths and more than one block. Each call filters the previous output
    // in place, so the test needs no further buffers.
    for (int len : {1, 5, 64, 3000})
    {
        EXPECT_EQ(vp_iir_filter_f32(x.data(), x.data(), len, f.s), VP_OK);
        EXPECT_EQ(vp_iir_filter_f64(x64.data(), x64.data(), len, d.s), VP_OK);
    }
    // Changing taps and resetting the delay line rewrite areas inside the existing block, so they
    // too must succeed while the heap refuses every request.
    EXPECT_EQ(vp_iir_set_taps_f32(t32.data(), f.s), VP_OK);
    EXPECT_EQ(vp_iir_set_delay_line_f64(d.s, nullptr), VP_OK);
    EXPECT_EQ(heap.mallocCalls, 0);
    EXPECT_EQ(heap.freeCalls, 0);
}

VP_INSTANTIATE_PER_CLASS(IirFilter);
} // namespace
} // namespace KQ_UNITY_ID
