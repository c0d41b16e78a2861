// Bit-reversal members of the class 2 and class 3 FFT kernel sets against a reference permutation: every
// member, both class names, every size its tables allow from 2^4 to 2^18, aligned and misaligned arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fft/fft_kernels.h"
#include "fft/ssse3/fft_bitrev_ssse3.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
enum class Scheme
{
    Index,
    Swap
};

using InPlace = void (*)(void*, int32_t, const int32_t*);
using OutOfPlace = void (*)(const void*, void*, int32_t, const int32_t*);

struct Member
{
    std::string name;
    Scheme scheme;
    int width; // bytes per element
    InPlace inPlace;
    OutOfPlace outOfPlace;
};

template <auto F> void complexInPlace(void* d, int32_t n, const int32_t* t)
{
    F(static_cast<VpComplexF32*>(d), n, t);
}
template <auto F> void complexOutOfPlace(const void* s, void* d, int32_t n, const int32_t* t)
{
    F(static_cast<const VpComplexF32*>(s), static_cast<VpComplexF32*>(d), n, t);
}

#define VPK_MEMBERS(tag)                                                                                     \
    {"inplace_c32_" #tag, Scheme::Index, 8, complexInPlace<vpk_fft_bitrev_inplace_c32_##tag>, nullptr},      \
        {"c32_" #tag, Scheme::Index, 8, nullptr, complexOutOfPlace<vpk_fft_bitrev_c32_##tag>},               \
        {"tile_c32_" #tag, Scheme::Swap, 8, complexInPlace<vpk_fft_bitrev_tile_c32_##tag>, nullptr},         \
        {"inplace_x32_" #tag, Scheme::Index, 4, vpk_fft_bitrev_inplace_x32_##tag, nullptr},                  \
        {"x32_" #tag, Scheme::Index, 4, nullptr, vpk_fft_bitrev_x32_##tag},                                  \
        {"inplace_x64_" #tag, Scheme::Index, 8, vpk_fft_bitrev_inplace_x64_##tag, nullptr},                  \
        {"x64_" #tag, Scheme::Index, 8, nullptr, vpk_fft_bitrev_x64_##tag},                                  \
        {"inplace_x128_" #tag, Scheme::Index, 16, vpk_fft_bitrev_inplace_x128_##tag, nullptr},               \
        {"x128_" #tag, Scheme::Index, 16, nullptr, vpk_fft_bitrev_x128_##tag},                               \
        {"swap_inplace_x32_" #tag, Scheme::Swap, 4, vpk_fft_bitrev_swap_inplace_x32_##tag, nullptr},         \
        {"swap_inplace_x32_alt_" #tag, Scheme::Swap, 4, vpk_fft_bitrev_swap_inplace_x32_alt_##tag, nullptr}, \
        {"swap_inplace_x64_" #tag, Scheme::Swap, 8, vpk_fft_bitrev_swap_inplace_x64_##tag, nullptr},         \
        {"swap_inplace_x64_alt_" #tag, Scheme::Swap, 8, vpk_fft_bitrev_swap_inplace_x64_alt_##tag, nullptr}, \
        {"swap_inplace_x128_" #tag, Scheme::Swap, 16, vpk_fft_bitrev_swap_inplace_x128_##tag, nullptr},      \
        {"swap_x32_" #tag, Scheme::Swap, 4, nullptr, vpk_fft_bitrev_swap_x32_##tag},                         \
        {"swap_x64_" #tag, Scheme::Swap, 8, nullptr, vpk_fft_bitrev_swap_x64_##tag},

const std::vector<Member>& members()
{
    static const std::vector<Member> list = {VPK_MEMBERS(ssse3) VPK_MEMBERS(movbe)};
    return list;
}
#undef VPK_MEMBERS

uint32_t reverse(uint32_t x, int bits)
{
    uint32_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((x >> b) & 1u) << (bits - 1 - b);
    return r;
}

std::vector<int32_t> tableFor(Scheme scheme, int order)
{
    std::vector<int32_t> t((size_t{1} << (order > 2 ? order - 2 : 0)) + 64, -1);
    if (scheme == Scheme::Index)
        vpk_fft_bitrev_index_table_sse2(order, t.data());
    else
        vpk_fft_bitrev_swap_table_sse2(order, t.data());
    return t;
}

// Bytes of N elements of the given width, every element distinct (its index in the first four bytes, a
// mix of it in the rest, so a swap of halves of a wide element shows).
std::vector<unsigned char> pattern(size_t count, int width)
{
    std::vector<unsigned char> bytes(count * width);
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < width; b += 4)
        {
            const uint32_t v = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(b) * 97u;
            std::memcpy(&bytes[i * width + b], b == 0 ? reinterpret_cast<const uint32_t*>(&i) : &v, 4);
        }
    return bytes;
}

std::vector<unsigned char> reversed(const std::vector<unsigned char>& in, int order, int width)
{
    std::vector<unsigned char> out(in.size());
    for (uint32_t i = 0; i < (1u << order); ++i)
        std::memcpy(&out[reverse(i, order) * width], &in[i * width], width);
    return out;
}

// An array placed `offset` bytes past a 64-byte boundary.
struct Placed
{
    Placed(size_t bytes, size_t offset)
        : raw(bytes + 128), at(raw.data() + (64 - reinterpret_cast<uintptr_t>(raw.data()) % 64) + offset)
    {
    }
    std::vector<unsigned char> raw;
    unsigned char* at;
};

// Runs one member on N = 2^order elements at the given misalignment and checks it against the reference,
// applied twice, and (out of place) with the source left as it was.
void check(const Member& m, int order, size_t offset)
{
    const size_t count = size_t{1} << order;
    const size_t bytes = count * m.width;
    const std::vector<int32_t> table = tableFor(m.scheme, order);
    // Inputs and references are shared by the members of one width (built once: they cost more than a run).
    static std::map<std::pair<int, int>, std::pair<std::vector<unsigned char>, std::vector<unsigned char>>>
        cache;
    auto& entry = cache[{order, m.width}];
    if (entry.first.empty())
    {
        entry.first = pattern(count, m.width);
        entry.second = reversed(entry.first, order, m.width);
    }
    const std::vector<unsigned char>& input = entry.first;
    const std::vector<unsigned char>& expected = entry.second;
    const std::string where = m.name + " N=" + std::to_string(count) + " offset " + std::to_string(offset);
    Placed a(bytes, offset), b(bytes, offset);
    std::memcpy(a.at, input.data(), bytes);
    if (m.inPlace)
    {
        m.inPlace(a.at, static_cast<int32_t>(count), table.data());
        ASSERT_EQ(0, std::memcmp(a.at, expected.data(), bytes)) << where;
        m.inPlace(a.at, static_cast<int32_t>(count), table.data());
        ASSERT_EQ(0, std::memcmp(a.at, input.data(), bytes)) << where << " twice";
        return;
    }
    m.outOfPlace(a.at, b.at, static_cast<int32_t>(count), table.data());
    ASSERT_EQ(0, std::memcmp(b.at, expected.data(), bytes)) << where;
    ASSERT_EQ(0, std::memcmp(a.at, input.data(), bytes)) << where << " source changed";
    m.outOfPlace(b.at, a.at, static_cast<int32_t>(count), table.data());
    ASSERT_EQ(0, std::memcmp(a.at, input.data(), bytes)) << where << " twice";
}

TEST(FftSsse3Bitrev, EveryMemberEqualsTheReferencePermutationAndUndoesItself)
{
    for (const Member& m : members())
        for (int order = 4; order <= 18; ++order)
            check(m, order, 0);
}

TEST(FftSsse3Bitrev, SmallestSizesOfEachScheme)
{
    // Index members: N = 8 by direct exchanges (0 1 2 3 4 5 6 7 -> 0 4 2 6 1 5 3 7). Swap members: N = 4
    // (only 1 and 2 change places); the out-of-place ones also N = 1 and 2, which stay as they are.
    for (const Member& m : members())
    {
        if (m.scheme == Scheme::Index)
            check(m, 3, 0);
        else
            for (int order = m.inPlace ? 2 : 0; order <= 3; ++order)
                check(m, order, 0);
    }
}

TEST(FftSsse3Bitrev, MisalignedArraysGiveTheSamePermutation)
{
    // Four-byte and eight-byte offsets reach the narrower move paths; the sizes straddle the out-of-place
    // switch from sequential reads to sequential writes (65536, and 131072 for four-byte elements).
    for (const Member& m : members())
        for (size_t offset : {size_t{4}, size_t{8}})
            for (int order : {5, 12, 16, 17, 18})
                check(m, order, offset);
}

TEST(FftSsse3Bitrev, TileMemberReversesBothTileSizesInPlace)
{
    // The blocked bit reversal permutes gathered tiles of 64 x 64 (class 2) and 32 x 32 (class 3) values
    // with the swap table of order 12 or 10; the self-reversed middle indices are the ones easy to miss.
    for (int order : {10, 12})
    {
        const std::vector<int32_t> table = tableFor(Scheme::Swap, order);
        int32_t pairs = 0;
        while (table[2 * pairs] != 0)
            ++pairs;
        EXPECT_EQ(order == 12 ? 496 : 120, pairs);
        for (const Member& m : members())
            if (m.name.rfind("tile_c32", 0) == 0)
                check(m, order, 0);
    }
}
} // namespace
} // namespace KQ_UNITY_ID

#undef VPK_MEMBERS
