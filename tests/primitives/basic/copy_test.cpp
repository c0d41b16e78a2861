// Copy, overlap-safe move and reverse: exact bytes, nothing written outside the destination, nothing read
// outside the source (arrays placed against inaccessible pages), in every processor class.
#include <algorithm>

#include "basic/data_f64.h"
#include "basic/data_kernels.h"
#include "basic/move_bytes_copies.h"
#include "core/dispatch_tables.h"
#include "primitives/basic/data_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;

class DataCopy : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataCopy);

// Every length up to 300 bytes (all head, block and tail splits of every kernel) at every source and
// destination offset within 32 bytes; once with both arrays starting at a guard page, once ending at one.
TEST_P(DataCopy, EveryLengthAndOffsetCopiesExactlyTheSourceBytes)
{
    GuardedArena src, dst;
    const auto data = randomBytes(src.size(), 7);
    std::memcpy(src.data(), data.data(), data.size());
    dst.fill(kSentinel);
    for (size_t n = 1; n <= 300; ++n)
        for (size_t so = 0; so < 32; ++so)
            for (size_t dOff = 0; dOff < 32; ++dOff)
                for (bool atEnd : {false, true})
                {
                    const unsigned char* s = atEnd ? src.tail(n, so) : src.head(so);
                    unsigned char* d = atEnd ? dst.tail(n, dOff) : dst.head(dOff);
                    ASSERT_EQ(vp_copy_bytes(s, d, static_cast<int32_t>(n)), VP_OK);
                    ASSERT_EQ(std::memcmp(d, s, n), 0) << n << " bytes, offsets " << so << "/" << dOff;
                    const unsigned char* lo = std::max(dst.data(), d - 40);
                    const unsigned char* hi = std::min(dst.data() + dst.size(), d + n + 40);
                    ASSERT_TRUE(untouchedAround(lo, hi, d, n))
                        << n << " bytes, offsets " << so << "/" << dOff;
                    std::memset(d, kSentinel, n);
                }
}

TEST_P(DataCopy, ElementCountsBecomeByteCountsAndErrorsWriteNothing)
{
    GuardedArena src, dst;
    const auto data = randomBytes(src.size(), 8);
    std::memcpy(src.data(), data.data(), data.size());
    dst.fill(kSentinel);
    auto* f = reinterpret_cast<float*>(dst.tail(4 * 37, 0));
    EXPECT_EQ(vp_copy_f32(reinterpret_cast<const float*>(src.head(0)), f, 37), VP_OK);
    EXPECT_EQ(std::memcmp(f, src.head(0), 4 * 37), 0);

    decltype(&vp_copy_f64_sse2) const f64[6] = {vp_copy_f64_sse2,  vp_copy_f64_sse2,  vp_copy_f64_ssse3,
                                                vp_copy_f64_ssse3, vp_copy_f64_sse41, vp_copy_f64_avx};
    auto* g = reinterpret_cast<double*>(dst.tail(8 * 29, 0));
    EXPECT_EQ(f64[cls()](reinterpret_cast<const double*>(src.head(8)), g, 29), VP_OK);
    EXPECT_EQ(std::memcmp(g, src.head(8), 8 * 29), 0);

    dst.fill(kSentinel);
    float one = 1.0f;
    EXPECT_EQ(vp_copy_f32(nullptr, nullptr, 0), VP_ERR_NULL_PTR); // the pointers are checked first
    EXPECT_EQ(vp_copy_f32(&one, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_copy_bytes(src.head(0), dst.head(0), 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_copy_bytes(src.head(0), dst.head(0), -1), VP_ERR_SIZE);
    EXPECT_EQ(f64[cls()](nullptr, g, 4), VP_ERR_NULL_PTR);
    EXPECT_EQ(f64[cls()](reinterpret_cast<const double*>(src.head(0)), g, 0), VP_ERR_SIZE);
    EXPECT_TRUE(untouchedAround(dst.data(), dst.data() + dst.size(), dst.data(), 0));

    // Copying an array onto itself leaves it unchanged (the multiply-by-value kernels rely on it).
    std::vector<float> a(1000);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<float>(i) * 0.5f;
    const std::vector<float> before = a;
    EXPECT_EQ(vp_copy_f32(a.data(), a.data(), 1000), VP_OK);
    EXPECT_EQ(a, before);
}

// Large copies take the block loops, the realigning loads of class 4 and, on a processor that reports a
// small cache, the streaming paths; the bytes are the same either way.
TEST_P(DataCopy, LargeCopiesStreamingOrNotGiveTheSameBytes)
{
    const size_t n = 0x280000 + 37; // 2.5 MiB and a ragged end: above every class's streaming threshold
    const auto data = randomBytes(n + 64, 9);
    GuardedBuffer<unsigned char> dstBuf(n + 64);
    for (bool smallCache : {true, false})
    {
        FakeCpu cpu;
        cpu.setVendor(smallCache ? "GenuineIntel" : "AuthenticAMD", 4);
        cpu.set(2, 0, {0x4301, 0, 0, 0});                          // leaf 2: one 512 KiB cache
        cpu.set(4, 0, {3 | (1u << 26), (7u << 22) | 63, 1023, 0}); // leaf 4: 512 KiB unified, 2 cores
        for (size_t so : {0, 4, 8, 12, 3})
            for (size_t dOff : {0, 5, 16})
            {
                std::memset(dstBuf.data(), kSentinel, dstBuf.size());
                unsigned char* d = dstBuf.data() + 64 - dOff - 16;
                ASSERT_EQ(vp_copy_bytes(data.data() + so, d, static_cast<int32_t>(n)), VP_OK);
                ASSERT_EQ(std::memcmp(d, data.data() + so, n), 0) << "offsets " << so << "/" << dOff;
                ASSERT_TRUE(untouchedAround(dstBuf.data(), dstBuf.data() + dstBuf.size(), d, n));
            }
    }
}

// ---- Move --------------------------------------------------------------------------------------------

class DataMove : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataMove);

// Overlaps of 1 to 63 bytes in both directions at every alignment give what a copy through a temporary
// buffer gives.
TEST_P(DataMove, OverlappingMovesMatchACopyThroughATemporary)
{
    GuardedArena arena;
    const auto data = randomBytes(arena.size(), 11);
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 80; ++n)
        lengths.push_back(n);
    for (size_t n = 83; n <= 300; n += 7)
        lengths.push_back(n);
    const auto move = vpk_vec_move_bytes_copies[cls()];
    for (size_t n : lengths)
        for (int shift = -63; shift <= 63; ++shift)
            for (size_t base = 0; base < 16; ++base)
            {
                std::memcpy(arena.data(), data.data(), data.size());
                unsigned char* s = arena.head(64 + base);
                unsigned char* d = s + shift;
                std::vector<unsigned char> want(data.begin(), data.end());
                std::memmove(want.data() + (d - arena.data()), want.data() + (s - arena.data()), n);
                move(s, d, n);
                ASSERT_EQ(std::memcmp(arena.data(), want.data(), want.size()), 0)
                    << n << " bytes, shift " << shift << ", base " << base;
            }
}

TEST_P(DataMove, OneElementUpOrDownAndChecks)
{
    GuardedArena arena;
    auto* f = reinterpret_cast<float*>(arena.data());
    const size_t floats = arena.size() / 4;
    for (int32_t len = 1; len <= 300; ++len)
        for (int dir : {1, -1})
        {
            for (size_t i = 0; i < floats; ++i)
                f[i] = static_cast<float>(i);
            float* s = f + 400;
            std::vector<float> want(f, f + floats);
            std::memmove(want.data() + 400 + dir, want.data() + 400, 4 * static_cast<size_t>(len));
            ASSERT_EQ(vp_move_f32(s, s + dir, len), VP_OK);
            ASSERT_EQ(std::memcmp(f, want.data(), 4 * floats), 0) << len << " dir " << dir;
        }
    // A source equal to the destination writes nothing; the arena's bytes stay as they are.
    EXPECT_EQ(vp_move_f32(f, f, 100), VP_OK);
    EXPECT_EQ(vp_move_f32(nullptr, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_move_f32(f, nullptr, 4), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_move_f32(f, f + 1, 0), VP_ERR_SIZE);
}

// ---- Reverse -----------------------------------------------------------------------------------------
class DataReverse : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataReverse);

TEST_P(DataReverse, ReversesEveryBitPatternAtEveryOffset)
{
    GuardedArena src, dst;
    const auto data = randomBytes(src.size(), 13); // random bits: NaN payloads and negative zeros included
    std::memcpy(src.data(), data.data(), data.size());
    dst.fill(kSentinel);
    for (size_t len = 1; len <= 100; ++len)
        for (size_t so = 0; so < 16; so += 4)
            for (size_t dOff = 0; dOff < 16; dOff += 4)
                for (bool atEnd : {false, true})
                {
                    const size_t n = 4 * len;
                    auto* s = reinterpret_cast<const float*>(atEnd ? src.tail(n, so) : src.head(so));
                    auto* d = reinterpret_cast<float*>(atEnd ? dst.tail(n, dOff) : dst.head(dOff));
                    ASSERT_EQ(vp_reverse_f32(s, d, static_cast<int32_t>(len)), VP_OK);
                    std::vector<float> want(s, s + len);
                    std::reverse(want.begin(), want.end());
                    ASSERT_TRUE(sameBits(d, want.data(), len)) << len << " offsets " << so << "/" << dOff;
                    auto* db = reinterpret_cast<unsigned char*>(d);
                    ASSERT_TRUE(untouchedAround(std::max(dst.data(), db - 32),
                                                std::min(dst.data() + dst.size(), db + n + 32), db, n));
                    std::memset(d, kSentinel, n);
                }
    float x = 1.0f;
    EXPECT_EQ(vp_reverse_f32(nullptr, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_reverse_f32(&x, nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_reverse_f32(&x, &x, 0), VP_ERR_SIZE);
}
} // namespace
} // namespace KQ_UNITY_ID
