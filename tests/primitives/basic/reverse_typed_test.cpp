// Reversal of byte and int16 arrays into another array and of byte, int16 and float32 arrays in place, every
// class copy: the exact reverse of random bit patterns (NaN payloads and negative zeros among them) at every
// byte offset, arrays starting after or ending at an inaccessible page, and nothing written outside.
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

class ReverseTyped : public ClassCopies
{
};
// The wanted bytes: the E-byte elements of `in` in reverse order.
std::vector<unsigned char> reversedElements(const unsigned char* in, size_t count, size_t e)
{
    std::vector<unsigned char> out(count * e);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(out.data() + i * e, in + (count - 1 - i) * e, e);
    return out;
}

// The bytes within 40 of [p, p + n) in the arena, set to the sentinel before a call and checked after it.
struct Surround
{
    Surround(GuardedArena& arena, unsigned char* p, size_t n)
        : lo(std::max(arena.data(), p - 40)), hi(std::min(arena.data() + arena.size(), p + n + 40)), p(p),
          n(n)
    {
        std::memset(lo, kSentinel, static_cast<size_t>(hi - lo));
    }
    bool untouched() const { return untouchedAround(lo, hi, p, n); }
    unsigned char *lo, *hi, *p;
    size_t n;
};

struct Kernel
{
    const char* name;
    size_t elementBytes;
    size_t maxCount; // past every threshold of its vector path
};

// Into a separate array: every destination offset within 32 bytes, sources at two offsets each (the same as
// the destination's and another), each array after the leading or before the trailing guard page.
TEST_P(ReverseTyped, IntoAnotherArray)
{
    auto u8 = copyOf(vpk_vec_reverse_u8_copies);
    auto s16 = copyOf(vpk_vec_reverse_s16_copies);
    const Kernel kernels[] = {{"u8", 1, 200}, {"s16", 2, 300}};
    GuardedArena srcArena, dstArena;
    const std::vector<unsigned char> bits = randomBytes(1024, 5);
    for (const Kernel& k : kernels)
        for (size_t count = 1; count <= k.maxCount; ++count)
        {
            const size_t bytes = count * k.elementBytes;
            for (size_t dOff = 0; dOff < 32; ++dOff)
                for (size_t sOff : {dOff, (dOff + 7 + count) % 32})
                    for (bool atEnd : {false, true})
                    {
                        unsigned char* s = atEnd ? srcArena.head(sOff) : srcArena.tail(bytes, sOff);
                        unsigned char* d = atEnd ? dstArena.tail(bytes, dOff) : dstArena.head(dOff + 40);
                        std::memcpy(s, bits.data() + count % 97, bytes);
                        const std::vector<unsigned char> want = reversedElements(s, count, k.elementBytes);
                        const Surround around(dstArena, d, bytes);
                        if (k.elementBytes == 1)
                            u8(s, d, static_cast<uint32_t>(count));
                        else
                            s16(reinterpret_cast<const int16_t*>(s), reinterpret_cast<int16_t*>(d),
                                static_cast<uint32_t>(count));
                        ASSERT_EQ(std::memcmp(d, want.data(), bytes), 0)
                            << k.name << " count " << count << " dst " << dOff << " src " << sOff;
                        ASSERT_TRUE(around.untouched()) << k.name << " count " << count << " dst " << dOff;
                    }
        }
}

TEST_P(ReverseTyped, InPlace)
{
    auto u8 = copyOf(vpk_vec_reverse_inplace_u8_copies);
    auto s16 = copyOf(vpk_vec_reverse_inplace_s16_copies);
    auto f32 = copyOf(vpk_vec_reverse_inplace_f32_copies);
    const Kernel kernels[] = {{"u8", 1, 200}, {"s16", 2, 120}, {"f32", 4, 80}};
    GuardedArena arena;
    const std::vector<unsigned char> bits = randomBytes(1024, 9);
    for (const Kernel& k : kernels)
        for (size_t count = 1; count <= k.maxCount; ++count)
        {
            const size_t bytes = count * k.elementBytes;
            for (size_t off = 0; off < 32; ++off)
                for (bool atEnd : {false, true})
                {
                    unsigned char* p = atEnd ? arena.tail(bytes, off) : arena.head(off);
                    const Surround around(arena, p, bytes);
                    std::memcpy(p, bits.data() + count % 89, bytes);
                    const std::vector<unsigned char> want = reversedElements(p, count, k.elementBytes);
                    const auto n = static_cast<uint32_t>(count);
                    if (k.elementBytes == 1)
                        u8(p, n);
                    else if (k.elementBytes == 2)
                        s16(reinterpret_cast<int16_t*>(p), n);
                    else
                        f32(reinterpret_cast<float*>(p), n);
                    ASSERT_EQ(std::memcmp(p, want.data(), bytes), 0)
                        << k.name << " count " << count << " offset " << off << (atEnd ? " (at end)" : "");
                    ASSERT_TRUE(around.untouched()) << k.name << " count " << count << " offset " << off;
                }
        }
}

VP_INSTANTIATE_ALL_COPIES(ReverseTyped);
} // namespace
} // namespace KQ_UNITY_ID
