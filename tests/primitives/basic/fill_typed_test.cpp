// Fills of int16, byte and 16-byte elements, every class copy: exact bit patterns at every byte offset (also
// addresses that are not a multiple of the element size), arrays ending at an inaccessible page, nothing
// written outside the array, and the large paths that ask about the cache, streaming or not.
#include <algorithm>

#include "basic/data_typed_copies.h"
#include "primitives/basic/data_support.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;

class FillTyped : public ClassCopies
{
  protected:
    using PatternFill = void* (*)(const void*, void*, uint32_t);
    PatternFill pattern16() const { return copyOf(vpk_vec_fill_pattern16_copies); }
    PatternFill pattern128() const { return copyOf(vpk_vec_fill_pattern128_copies); }

    // Fills count elements of `pattern` at every offset within 32 bytes, after the leading guard page and
    // ending at the trailing one.
    template <typename Op>
    void fillsEverywhere(size_t maxCount, const void* pattern, size_t elementBytes, Op op, const char* what)
    {
        GuardedArena arena;
        for (size_t count = 1; count <= maxCount; ++count)
            for (size_t off = 0; off < 32; ++off)
                for (bool atEnd : {false, true})
                {
                    unsigned char* p = atEnd ? arena.tail(elementBytes * count, off) : arena.head(off + 40);
                    ASSERT_TRUE(fillsExactly(arena, p, count, pattern, elementBytes, op))
                        << what << ": " << count << " elements at offset " << off
                        << (atEnd ? " (at end)" : "");
                }
    }
};

// Patterns whose halves differ, NaN payloads and negative zeros: a rotated or swapped pattern shows.
const uint16_t kHalfWords[] = {0x7E01, 0x8000, 0x1234};
const unsigned char kBlocks[][16] = {
    {0x01, 0x00, 0xC0, 0x7F, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 0, 0xF0, 0xFF},    // NaN, -0, ...
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},                      // all distinct
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0x80}, // payload, -0.0
};

TEST_P(FillTyped, PatternFillsWriteExactlyTheArray)
{
    if (GetParam() != 5)
        for (uint16_t h : kHalfWords)
            fillsEverywhere(
                150, &h, 2,
                [&](void* d, int32_t c)
                {
                    EXPECT_EQ(pattern16()(&h, d, static_cast<uint32_t>(c)), d);
                    return VP_OK;
                },
                "16-bit");
    for (const auto& b : kBlocks)
        fillsEverywhere(
            24, b, 16,
            [&](void* d, int32_t c)
            {
                EXPECT_EQ(pattern128()(b, d, static_cast<uint32_t>(c)), d);
                return VP_OK;
            },
            "16-byte");
}

// The class-5 int16 and byte fills: the ladder under 256 bytes, 256-byte blocks, and from 32 KiB the walk
// back from the end.
class FillTypedClass5 : public FillTyped
{
};

TEST_P(FillTypedClass5, Int16AndByteFills)
{
    for (uint16_t h : kHalfWords)
        fillsEverywhere(
            300, &h, 2,
            [&](void* d, int32_t c)
            {
                EXPECT_EQ(vpk_vec_fill_s16_avx(h, static_cast<int16_t*>(d), c), d);
                return VP_OK;
            },
            "int16");
    for (uint8_t b : {uint8_t{0x80}, uint8_t{0x5A}})
        fillsEverywhere(
            600, &b, 1,
            [&](void* d, int32_t c)
            {
                EXPECT_EQ(vpk_vec_fill_u8_avx(b, static_cast<uint8_t*>(d), c), d);
                return VP_OK;
            },
            "byte");
    GuardedArena big(12);
    for (size_t n : {size_t{0x8000}, size_t{0x8000 + 70}, size_t{40000 + 33}})
        for (size_t off : {0, 1, 2, 30})
        {
            unsigned char* p = big.tail(n, off);
            ASSERT_TRUE(fillsExactly(big, p, n / 2, &kHalfWords[0], 2,
                                     [&](void* d, int32_t c)
                                     {
                                         vpk_vec_fill_s16_avx(kHalfWords[0], static_cast<int16_t*>(d), c);
                                         return VP_OK;
                                     }))
                << n << " bytes of int16 at offset " << off;
            const uint8_t b = 0xC3;
            ASSERT_TRUE(fillsExactly(big, p, n, &b, 1,
                                     [&](void* d, int32_t c)
                                     {
                                         vpk_vec_fill_u8_avx(b, static_cast<uint8_t*>(d), c);
                                         return VP_OK;
                                     }))
                << n << " bytes at offset " << off;
        }
}

// Above 1 MiB the pattern fills probe the cache: a small one makes them stream, an unknown one does not;
// either way the array holds exactly the pattern.
TEST_P(FillTyped, LargeFillsStreamOnlyWithASmallerCache)
{
    const size_t bytes = 0x100000 + 16 * 5;
    GuardedBuffer<unsigned char> buf(bytes + 64);
    for (bool smallCache : {true, false})
    {
        FakeCpu cpu;
        cpu.setVendor(smallCache ? "GenuineIntel" : "AuthenticAMD", 4);
        cpu.set(2, 0, {0x4301, 0, 0, 0}); // descriptor 0x43: 512 KiB
        cpu.set(4, 0, {3, (7u << 22) | 63, 1023, 0});
        for (size_t off : {0, 2, 8, 1})
            for (size_t e : {2, 16})
            {
                if (e == 2 && GetParam() == 5)
                    continue;
                const size_t count = bytes / e;
                unsigned char* p = buf.data() + 64 - off - 16; // ends off + 16 bytes before the guard page
                std::memset(buf.data(), kSentinel, buf.size());
                const uint32_t before = vpk_streaming_calls.load();
                const void* pattern = e == 2 ? static_cast<const void*>(&kHalfWords[0]) : kBlocks[0];
                (e == 2 ? pattern16() : pattern128())(pattern, p, static_cast<uint32_t>(count));
                const bool aligned = off % e == 0 || (e == 16 && off == 8);
                EXPECT_EQ(vpk_streaming_calls.load() - before, smallCache && aligned ? 1u : 0u)
                    << e << "-byte elements at offset " << off;
                for (size_t i = 0; i < count; ++i)
                    ASSERT_EQ(std::memcmp(p + e * i, pattern, e), 0) << "element " << i << " offset " << off;
                ASSERT_TRUE(untouchedAround(buf.data(), buf.data() + buf.size(), p, bytes));
            }
    }
}

VP_INSTANTIATE_ALL_COPIES(FillTyped);
INSTANTIATE_TEST_SUITE_P(Copies, FillTypedClass5, ::testing::Values(5), ::vptest::classCopyName);
} // namespace
} // namespace KQ_UNITY_ID
