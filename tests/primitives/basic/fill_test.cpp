// Fill and zero: exact bit patterns (NaN payloads and -0 included), nothing written outside the array, at
// every byte offset (also addresses that are not a multiple of the element size), in every class.
#include <algorithm>

#include "basic/data_f64.h"
#include "core/dispatch_tables.h"
#include "primitives/basic/data_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;

// Checks the float, complex, byte and double fills and zeroes by comparing raw memory. Small
// arrays go through fillsExactly, which gets an arena pointer, an element pattern and a lambda
// that adapts one kernel to a common (pointer, count) call. Large arrays get a sentinel-filled
// buffer and are compared by hand, followed by untouchedAround for the bytes on both sides. The
// fixture's class number also picks the double kernel from a table.
class DataFill : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataFill);

TEST_P(DataFill, FillsEveryCountAndOffsetWithTheExactBits)
{
    GuardedArena arena;
    // The patterns need a bytewise comparison: a NaN is unequal even to itself, and -0.0f equals
    // 0.0f, so == would reject a right fill and accept a wrong one.
    const float values[] = {floatOf(0x7FC12345), -0.0f, floatOf(0x3F8CCCCD)};
    const VpComplexF32 pairs[] = {{floatOf(0xFF812345), -0.0f}, {1.5f, floatOf(0x00000001)}};
    for (size_t count = 1; count <= 80; ++count)
        for (size_t off = 0; off < 32; ++off)
            for (bool atEnd : {false, true})
            {
                for (float v : values)
                {
                    // Offsets are in bytes, so of 32 consecutive starts only 8 are multiples of 4.
                    // The tail placement also needs the byte length, because it is measured from
                    // the arena's end.
                    unsigned char* p = atEnd ? arena.tail(4 * count, off) : arena.head(off + 40);
                    ASSERT_TRUE(fillsExactly(arena, p, count, &v, 4,
                                             [&](void* d, int32_t c)
                                             { return vp_fill_f32(runtime(v), static_cast<float*>(d), c); }))
                        << count << " floats at offset " << off;
                }
                for (const VpComplexF32& v : pairs)
                {
                    unsigned char* p = atEnd ? arena.tail(8 * count, off) : arena.head(off + 40);
                    ASSERT_TRUE(fillsExactly(arena, p, count, &v, 8,
                                             [&](void* d, int32_t c)
                                             { return vp_fill_c32(v, static_cast<VpComplexF32*>(d), c); }))
                        << count << " complex at offset " << off;
                }
            }
}

using ZeroF64 = VpStatus (*)(double*, int32_t);
// Indexed by cls(), 0 to 5, so neighbouring classes may share a kernel: 2 and 3 both run the ssse3
// one. A new class needs an entry here, or the lookup runs past the table.
const ZeroF64 kZeroF64[6] = {vp_zero_f64_sse2,  vp_zero_f64_sse2,  vp_zero_f64_ssse3,
                             vp_zero_f64_ssse3, vp_zero_f64_sse41, vp_zero_f64_avx};

TEST_P(DataFill, ZeroesEveryByteCountAtEveryOffset)
{
    GuardedArena arena;
    // Eight zero bytes cover the widest element; the calls below compare 1, 4 or 8 of them per
    // element.
    const unsigned char zero8[8] = {};
    for (size_t n = 1; n <= 300; ++n)
        for (size_t off = 0; off < 32; ++off)
            for (bool atEnd : {false, true})
            {
                unsigned char* p = atEnd ? arena.tail(n, off) : arena.head(off + 40);
                ASSERT_TRUE(fillsExactly(arena, p, n, zero8, 1,
                                         [](void* d, int32_t c) { return vp_zero_bytes(d, c); }))
                    << n << " bytes at offset " << off;
                // Here n counts floats, and 75 * 4 = 300 bytes matches the byte loop's upper end.
                // The doubles stop at 37 for the same reason: 37 * 8 = 296.
                if (n <= 75)
                {
                    p = atEnd ? arena.tail(4 * n, off) : arena.head(off + 40);
                    ASSERT_TRUE(fillsExactly(arena, p, n, zero8, 4,
                                             [](void* d, int32_t c)
                                             { return vp_zero_f32(static_cast<float*>(d), c); }))
                        << n << " floats at offset " << off;
                }
                if (n <= 37)
                {
                    p = atEnd ? arena.tail(8 * n, off) : arena.head(off + 40);
                    ASSERT_TRUE(fillsExactly(arena, p, n, zero8, 8,
                                             [&](void* d, int32_t c)
                                             { return kZeroF64[cls()](static_cast<double*>(d), c); }))
                        << n << " doubles at offset " << off;
                }
            }
}

TEST_P(DataFill, ChecksComeFirstAndWriteNothing)
{
    float a[4] = {1, 2, 3, 4};
    EXPECT_EQ(vp_fill_f32(1.0f, nullptr, 0), VP_ERR_NULL_PTR); // -8 wins when both are wrong
    // A count of zero is an error like a negative one, not an empty fill that succeeds.
    EXPECT_EQ(vp_fill_f32(1.0f, a, 0), VP_ERR_SIZE);
    EXPECT_EQ(vp_fill_c32({1, 2}, nullptr, 3), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fill_c32({1, 2}, reinterpret_cast<VpComplexF32*>(a), -1), VP_ERR_SIZE);
    EXPECT_EQ(vp_zero_f32(nullptr, 4), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_zero_f32(a, -1), VP_ERR_SIZE);
    EXPECT_EQ(vp_zero_bytes(nullptr, 4), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_zero_bytes(a, 0), VP_ERR_SIZE);
    EXPECT_EQ(kZeroF64[cls()](nullptr, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(kZeroF64[cls()](reinterpret_cast<double*>(a), 0), VP_ERR_SIZE);
    // The calls given this array all had a bad count, so its first and last elements must still
    // hold their initial values.
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[3], 4.0f);
}

// Above 1 MiB (classes 0-4) and 2 MiB (class 5) the kernels ask about the cache; with a small cache they
// stream, with an unknown one they do not. Either way the array holds exactly the pattern.
TEST_P(DataFill, LargeFillsStreamingOrNotWriteExactlyTheArray)
{
    // That is 524292 elements. The floats take 2097168 bytes, 16 more than 2 MiB, so even class 5
    // passes its limit; 0x80000 floats would only reach it.
    const size_t count = 0x80001 + 3; // just over 2 MiB of floats
    GuardedBuffer<unsigned char> buf(8 * count + 64);
    const float v = floatOf(0x7FA00001);
    const VpComplexF32 c = {-0.0f, 3.0f};
    for (bool smallCache : {true, false})
    {
        FakeCpu cpu;
        // Both passes set the same cache leaves, so the vendor alone decides whether the size is
        // known.
        cpu.setVendor(smallCache ? "GenuineIntel" : "AuthenticAMD", 4);
        cpu.set(2, 0, {0x4301, 0, 0, 0});
        // Read as CPUID leaf 4, this gives 8 ways * 64-byte lines * 1024 sets = 512 KiB, far below
        // the array sizes.
        cpu.set(4, 0, {3, (7u << 22) | 63, 1023, 0});
        for (size_t off : {0, 2, 4, 12, 1})
        {
            // Starting 4 * count bytes later than q below makes the float array end where the
            // complex one does, though it is half as long.
            unsigned char* p = buf.data() + 64 - off - 16 + 4 * count; // ends off + 16 bytes before the guard
            std::memset(buf.data(), kSentinel, buf.size());
            ASSERT_EQ(vp_fill_f32(runtime(v), reinterpret_cast<float*>(p), static_cast<int32_t>(count)),
                      VP_OK);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(std::memcmp(p + 4 * i, &v, 4), 0) << "float " << i << " offset " << off;
            ASSERT_TRUE(untouchedAround(buf.data(), buf.data() + buf.size(), p, 4 * count));

            // The sentinel must be renewed before each fill, or a skipped element or stray write
            // could be hidden by bytes left from the previous one.
            std::memset(buf.data(), kSentinel, buf.size());
            unsigned char* q = buf.data() + 64 - off - 16;
            ASSERT_EQ(vp_fill_c32(c, reinterpret_cast<VpComplexF32*>(q), static_cast<int32_t>(count)), VP_OK);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(std::memcmp(q + 8 * i, &c, 8), 0) << "complex " << i << " offset " << off;
            ASSERT_TRUE(untouchedAround(buf.data(), buf.data() + buf.size(), q, 8 * count));

            std::memset(buf.data(), kSentinel, buf.size());
            // Starting 3 bytes in and dropping 5 gives an odd length, 4194331, that ends 2 bytes
            // before the complex array did, so both edges move.
            const size_t n = 8 * count - 5;
            ASSERT_EQ(vp_zero_bytes(q + 3, static_cast<int32_t>(n)), VP_OK);
            ASSERT_TRUE(std::all_of(q + 3, q + 3 + n, [](unsigned char b) { return b == 0; }));
            ASSERT_TRUE(untouchedAround(buf.data(), buf.data() + buf.size(), q + 3, n));
        }
    }
}
} // namespace
} // namespace KQ_UNITY_ID
