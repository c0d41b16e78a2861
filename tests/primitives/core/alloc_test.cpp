// Aligned allocation through the heap hooks.
#include "core/dispatch_tables.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::HeapRecorder;

TEST(Allocation, NonPositiveSizesNeverReachTheHeap)
{
    HeapRecorder heap;
    for (int32_t n : {0, -1, INT32_MIN})
    {
        EXPECT_EQ(vp_malloc(n), nullptr);
        EXPECT_EQ(vp_core_malloc(n), nullptr);
        EXPECT_EQ(vp_malloc_ssse3(n), nullptr);
    }
    // One count covers all nine calls, so a single request from any of the three allocators fails
    // the test.
    EXPECT_EQ(heap.mallocCalls, 0);
}

TEST(Allocation, LayoutInsideTheHeapBlock)
{
    HeapRecorder heap;
    for (int32_t n : {1, 31, 32, 33, 1000})
    {
        auto* p = static_cast<unsigned char*>(vp_malloc(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.lastRequest, static_cast<size_t>(n) + 40);
        const auto raw = static_cast<unsigned char*>(heap.lastBlock);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        EXPECT_GE(p - raw, 8);
        // The gap holds the 8-byte saved pointer plus up to 31 bytes of alignment padding, 8 + 31
        // = 39.
        EXPECT_LE(p - raw, 39);
        void* stored;
        std::memcpy(&stored, p - 8, sizeof stored);
        EXPECT_EQ(stored, raw);
        EXPECT_LT(p + n, raw + n + 40); // at least one byte to spare at the end
        // Filling all n bytes before the free shows that the saved pointer lies outside the
        // caller's area, since vp_free must still hand back raw.
        std::memset(p, 0xAB, static_cast<size_t>(n));
        vp_free(p);
        EXPECT_EQ(heap.lastFreed, raw);
    }
}

TEST(Allocation, EitherFreeReleasesEitherKind)
{
    HeapRecorder heap;
    void* a = vp_core_malloc(64);
    vp_free(a);
    void* b = vp_malloc(64);
    vp_core_free(b);
    void* c = vp_malloc_ssse3(64);
    vp_free_sse2(c);
    EXPECT_EQ(heap.mallocCalls, 3);
    EXPECT_EQ(heap.freeCalls, 3);
    vp_free(nullptr);
    vp_core_free(nullptr);
    vp_free_ssse3(nullptr);
    // The count stays at 3 because a null pointer never gets as far as the heap's free hook.
    EXPECT_EQ(heap.freeCalls, 3);
}

TEST(Allocation, HeapFailureGivesNull)
{
    HeapRecorder heap;
    heap.failAll = true;
    EXPECT_EQ(vp_malloc(16), nullptr);
    EXPECT_EQ(vp_core_malloc(16), nullptr);
}

TEST(Allocation, LargestRequestDoesNotWrap)
{
    HeapRecorder heap;
    // Failing the request avoids needing a real 2 GiB block; the size is still recorded.
    heap.failAll = true;
    EXPECT_EQ(vp_malloc(INT32_MAX), nullptr);
    // The sum is 2147483687, past INT32_MAX, so it has to be formed in size_t.
    EXPECT_EQ(heap.lastRequest, static_cast<size_t>(INT32_MAX) + 40);
}
} // namespace
} // namespace KQ_UNITY_ID
