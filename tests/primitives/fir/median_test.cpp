// Median filter: argument checks and statuses, the replicated-edge median against a sort of every window
// for every class, lengths around the vector blocks, any 4-byte alignment, in place, guard pages, NaN
// samples and the temporary of the long windows.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fir/median_copies.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::GuardedBuffer;
using vptest::HeapRecorder;

// Numbers in their usual order, NaN above all of them: the order the long-window path keeps.
bool lessNanLast(float a, float b)
{
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// The filter's definition: y[i] is the (k+1)-th smallest of x[i-k..i+k] with the end samples replicated,
// the first and last samples stay.
std::vector<float> modelMedian(const std::vector<float>& x, int m)
{
    const int n = static_cast<int>(x.size());
    const int b = (m & 1) != 0 ? m : m - 1, k = (b - 1) / 2;
    std::vector<float> y = x, w(static_cast<size_t>(b));
    for (int i = 1; i < n - 1; ++i)
    {
        for (int d = -k; d <= k; ++d)
            w[static_cast<size_t>(d + k)] = x[std::clamp(i + d, 0, n - 1)];
        std::sort(w.begin(), w.end(), lessNanLast);
        y[i] = w[k];
    }
    return y;
}

// Three kinds of signal: small integers (many ties and runs), noise, and a ramp with plateaus (sorted).
std::vector<float> signal(int n, int kind, uint32_t seed)
{
    std::vector<float> x(n);
    uint32_t s = seed * 2654435761u + 1u;
    for (int i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        if (kind == 0)
            x[i] = static_cast<float>((s >> 16) % 7) - 3.0f;
        else if (kind == 1)
            x[i] = static_cast<float>(static_cast<int32_t>(s)) * 4.6566e-10f + 0.25f;
        else
            x[i] = static_cast<float>(i / 3) * 0.5f;
    }
    return x;
}

void expectBits(const float* got, const std::vector<float>& want, const char* what)
{
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(bitsOf(got[i]), bitsOf(want[i]))
            << what << " at " << i << ": " << got[i] << " vs " << want[i];
}

class MedianFilter : public vptest::PerClass
{
};
VP_INSTANTIATE_PER_CLASS(MedianFilter);

TEST_P(MedianFilter, ChecksInOrderAndWritesNothingOnError)
{
    float src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
    struct Case
    {
        const float* s;
        float* d;
        int32_t n, m;
        VpStatus want;
    } cases[] = {
        {nullptr, dst, 4, 3, VP_ERR_NULL_PTR},
        {src, nullptr, 4, 3, VP_ERR_NULL_PTR},
        {nullptr, dst, 0, 0, VP_ERR_NULL_PTR},
        {src, dst, 0, 3, VP_ERR_SIZE},
        {src, dst, -1, 3, VP_ERR_SIZE},
        {src, dst, 4, 0, VP_ERR_SIZE},
        {src, dst, 4, -2, VP_ERR_SIZE},
        // 4 x n bytes above the copy's signed 32-bit count: refused before a byte is read or written.
        {src, dst, 536870912, 3, VP_ERR_SIZE},
        {src, dst, INT32_MAX, 3, VP_ERR_SIZE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vp_median_filter_f32(c.s, c.d, c.n, c.m), c.want) << c.n << " " << c.m;
        for (float v : dst)
            ASSERT_EQ(v, 9.0f);
    }
}

TEST_P(MedianFilter, StatusFollowsTheMaskParity)
{
    for (int n : {1, 2, 3, 7, 30})
        for (int m : {1, 2, 3, 4, 9, 10, 11, 12})
        {
            const std::vector<float> x = signal(n, 1, n * 31 + m);
            std::vector<float> y(n);
            EXPECT_EQ(vp_median_filter_f32(x.data(), y.data(), n, m), (m & 1) ? VP_OK : VP_WARN_EVEN_MASK);
            expectBits(y.data(), modelMedian(x, m), "parity");
        }
}

TEST_P(MedianFilter, WorkedExamples)
{
    struct Case
    {
        std::vector<float> x;
        int m;
        std::vector<float> want;
    } cases[] = {
        {{5, 1, 4, 2, 3}, 5, {5, 4, 3, 3, 3}},
        {{5, 1, 4, 2, 3, 9, 0, 7, 8, 6, 2.5f, 4.5f}, 11, {5, 5, 5, 5, 5, 4, 4, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f}},
        {{5, 1, 4, 2, 3, 9, 0, 7, 8, 6, 2.5f, 4.5f}, 12, {5, 5, 5, 5, 5, 4, 4, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f}},
        {{7, 1, 3}, 25, {7, 3, 3}},
        {{2, 8, 1, 9, 4}, 41, modelMedian({2, 8, 1, 9, 4}, 41)},
        {{1, 2}, 2, {1, 2}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> y(c.x.size());
        const VpStatus st = vp_median_filter_f32(c.x.data(), y.data(), static_cast<int32_t>(c.x.size()), c.m);
        EXPECT_EQ(st, (c.m & 1) ? VP_OK : VP_WARN_EVEN_MASK);
        EXPECT_EQ(y, c.want) << "m = " << c.m;
    }
    // An even mask filters as the next smaller odd one.
    const std::vector<float> x = signal(40, 1, 3);
    std::vector<float> y3(40), y4(40);
    vp_median_filter_f32(x.data(), y3.data(), 40, 3);
    vp_median_filter_f32(x.data(), y4.data(), 40, 4);
    EXPECT_EQ(y3, y4);
}

// Every length up to 40 and a few around larger block counts, both arrays at each 4-byte offset from a
// 16-byte boundary, one ending at and one starting after an inaccessible page, and in place.
TEST_P(MedianFilter, MatchesSortedWindowsAtAnyLengthAndAlignment)
{
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n)
        lengths.push_back(n);
    for (int n : {63, 64, 65, 66, 67, 130, 1001})
        lengths.push_back(n);
    for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 41})
        for (int n : lengths)
            for (size_t off = 0; off < 4; ++off)
            {
                const std::vector<float> x = signal(n, (n + m + static_cast<int>(off)) % 3, n * 131 + m);
                const std::vector<float> want = modelMedian(x, m);
                const VpStatus ok = (m & 1) ? VP_OK : VP_WARN_EVEN_MASK;
                GuardedBuffer<float> src(n, off * 4, true), dst(n, ((off + 1) & 3) * 4);
                std::copy(x.begin(), x.end(), src.data());
                ASSERT_EQ(vp_median_filter_f32(src.data(), dst.data(), n, m), ok);
                expectBits(dst.data(), want, "out of place");
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(bitsOf(src[i]), bitsOf(x[i])) << "source changed at " << i;

                GuardedBuffer<float> same(n, off * 4, (off & 1) != 0);
                std::copy(x.begin(), x.end(), same.data());
                ASSERT_EQ(vp_median_filter_f32(same.data(), same.data(), n, m), ok);
                expectBits(same.data(), want, "in place");
            }
}

// A NaN never makes the filter read or write outside the array. The short windows give the exact median
// wherever the window holds no NaN; the long-window path orders NaN above every number throughout, so the
// samples after a NaN are filtered correctly again once it has left the window.
// NaN sorts above every number in the long windows: one NaN among eleven samples moves the median to the
// next larger number, and a window of NaNs only gives NaN once they are the majority.
TEST_P(MedianFilter, LongWindowOrdersNanAboveEveryNumber)
{
    const float nan = vptest::runtime(std::numeric_limits<float>::quiet_NaN());
    std::vector<float> x = {5, 4, 3, 2, 1, 0, 10, 9, 8, 7, 6, 11, 12};
    x[5] = nan;
    std::vector<float> y(x.size());
    ASSERT_EQ(vp_median_filter_f32(x.data(), y.data(), 13, 11), VP_OK);
    EXPECT_EQ(y[6], 7.0f) << "window 1 2 3 4 6 7 8 9 10 11 NaN";
    std::vector<float> many(13, nan);
    for (int i = 0; i < 5; ++i)
        many[i] = static_cast<float>(i);
    ASSERT_EQ(vp_median_filter_f32(many.data(), y.data(), 13, 11), VP_OK);
    EXPECT_EQ(y[1], 1.0f) << "window 0 0 0 0 0 1 2 3 4 NaN NaN";
    EXPECT_EQ(y[4], 4.0f) << "window 0 0 1 2 3 4 NaN NaN NaN NaN NaN";
    EXPECT_TRUE(std::isnan(y[6])) << "window 1 2 3 4 and seven NaN";
}

TEST_P(MedianFilter, NanSamples)
{
    const float nan = vptest::runtime(std::numeric_limits<float>::quiet_NaN());
    for (int m : {3, 5, 7, 9, 11, 15})
        for (int n : {4, 13, 37, 100})
            for (int at : {0, 1, n / 2, n - 1})
            {
                std::vector<float> x = signal(n, 1, n + m + at);
                x[at] = nan;
                GuardedBuffer<float> buf(n, 4);
                std::copy(x.begin(), x.end(), buf.data());
                vp_median_filter_f32(buf.data(), buf.data(), n, m);
                const std::vector<float> want = modelMedian(x, m);
                const int k = (m - 1) / 2;
                for (int i = 0; i < n; ++i)
                {
                    const bool touched = i >= at - k && i <= at + k;
                    if (m <= 9 && touched)
                        continue;
                    ASSERT_EQ(bitsOf(buf[i]), bitsOf(want[i]))
                        << "m " << m << " n " << n << " NaN at " << at << " i " << i;
                }
            }
}

TEST_P(MedianFilter, ShortWindowsTakeNoHeapLongWindowsFreeTheirTemporary)
{
    const std::vector<float> x = signal(50, 1, 1);
    std::vector<float> y(50);
    HeapRecorder heap;
    for (int m : {3, 5, 7, 9})
        vp_median_filter_f32(x.data(), y.data(), 50, m);
    EXPECT_EQ(heap.mallocCalls, 0);
    EXPECT_EQ(vp_median_filter_f32(x.data(), y.data(), 50, 13), VP_OK);
    EXPECT_EQ(heap.mallocCalls, 1);
    EXPECT_EQ(heap.freeCalls, 1);
    EXPECT_GE(heap.lastRequest, 2u * 16u * 4u); // two halves of up8(13) floats
}

// Without its temporary the long-window path reports VP_ERR_MEMORY (also for an even mask) and the
// destination holds the copy of the source. A temporary above the allocator's signed 32-bit byte count is
// refused without asking the heap.
TEST_P(MedianFilter, MissingTemporaryLeavesTheCopy)
{
    const std::vector<float> x = signal(30, 1, 9);
    for (int m : {11, 12, 268435449, INT32_MAX})
    {
        std::vector<float> y(30, 42.0f);
        HeapRecorder heap;
        heap.failAll = m < 100;
        EXPECT_EQ(vp_median_filter_f32(x.data(), y.data(), 30, m), VP_ERR_MEMORY) << m;
        EXPECT_EQ(y, x);
        EXPECT_EQ(heap.mallocCalls, m < 100 ? 1 : 0);
    }
}

TEST(MedianKernels, InPlaceEntriesAndAllocation)
{
    for (int cls : {0, 2, 4, 5})
    {
        if (!vptest::canRun(cls))
            continue;
        const auto e = vpk_median_filter_inplace_f32_copies[cls];
        float x[5] = {5, 1, 4, 2, 3};
        EXPECT_EQ(e(nullptr, 5, 3), VP_ERR_NULL_PTR);
        EXPECT_EQ(e(x, 0, 3), VP_ERR_SIZE);
        EXPECT_EQ(e(x, 5, 0), VP_ERR_SIZE);
        EXPECT_EQ(e(x, 5, 6), VP_WARN_EVEN_MASK);
        EXPECT_EQ(std::vector<float>(x, x + 5), (std::vector<float>{5, 4, 3, 3, 3}));
    }
    HeapRecorder heap;
    EXPECT_EQ(vpk_median_alloc_f32_copies[0](0), nullptr);
    EXPECT_EQ(vpk_median_alloc_f32_copies[2](-3), nullptr);
    EXPECT_EQ(vpk_median_alloc_f32_copies[0](536870912), nullptr); // 2^31 bytes: not representable
    EXPECT_EQ(heap.mallocCalls, 0);
}
// The sort kernel itself: ascending, NaN above every number, a permutation of its input, at every count
// up to beyond the lengths the filter's long windows use, duplicates, signed zeros and infinities included.
TEST(MedianKernels, SortOrdersAscendingWithNanAboveEveryNumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float specials[] = {nan, -0.0f, 0.0f, inf, -inf, 3.0f, 3.0f, -nan};
    const auto bitsOf = [](const std::vector<float>& v)
    {
        std::vector<uint32_t> b;
        for (float x : v)
            b.push_back(std::bit_cast<uint32_t>(x));
        std::sort(b.begin(), b.end());
        return b;
    };
    for (int cls : {0, 2, 5}) // class 4 runs the copy of classes 0-1
    {
        if (!vptest::canRun(cls))
            continue;
        const auto sort = vpk_median_sort_f32_copies[cls];
        for (int32_t count : {0, 1, 2, 3, 4, 5, 8, 9, 16, 31, 64, 101, 257})
        {
            std::vector<float> v = vptest::randomFloats(static_cast<size_t>(count), 40 + count, -4.0f, 4.0f);
            for (int32_t k = 0; k < count; k += 3)
                v[static_cast<size_t>(k)] = specials[(k / 3) % 8];
            std::vector<float> out = v;
            sort(out.data(), count);
            SCOPED_TRACE(testing::Message() << "class " << cls << " count " << count);
            EXPECT_EQ(bitsOf(out), bitsOf(v));
            int32_t firstNan = count;
            for (int32_t k = 0; k < count; ++k)
                if (std::isnan(out[static_cast<size_t>(k)]))
                {
                    firstNan = k;
                    break;
                }
            for (int32_t k = firstNan; k < count; ++k)
                ASSERT_TRUE(std::isnan(out[static_cast<size_t>(k)])) << k;
            for (int32_t k = 0; k + 1 < firstNan; ++k)
                ASSERT_LE(out[static_cast<size_t>(k)], out[static_cast<size_t>(k + 1)]) << k;
        }
    }
}
} // namespace
} // namespace KQ_UNITY_ID
