// The bit-reversal kernels of every class and element width against a reference permutation: both table
// formats, in place and into another array, every size the tables allow from 2^0 to 2^18, aligned,
// misaligned and against inaccessible pages, and the walk order of the out-of-place index-table kernels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fft/fft_class_copies.h"
#include "fft/fft_kernels.h"
#include "fft/ssse3/fft_bitrev_ssse3.h"
#include "primitives/support.h"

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

template <typename T, void (*F)(T*, int32_t, const int32_t*)>
void typedInPlace(void* d, int32_t n, const int32_t* t)
{
    F(static_cast<T*>(d), n, t);
}
template <typename T, void (*F)(const T*, T*, int32_t, const int32_t*)>
void typedOutOfPlace(const void* s, void* d, int32_t n, const int32_t* t)
{
    F(static_cast<const T*>(s), static_cast<T*>(d), n, t);
}

// The class 0-1 kernels take typed arrays; classes 2-3 take untyped ones beside the complex float32 three.
#define VPK_IN(T, f) typedInPlace<T, f>, nullptr
#define VPK_OUT(T, f) nullptr, typedOutOfPlace<T, f>

// The complex float32 three of the copy class `cls` runs, named after the class's tag.
template <int cls> void addComplexMembers(std::vector<Member>& list, const std::string& tag)
{
    list.push_back({"inplace_c32_" + tag, Scheme::Index, 8,
                    VPK_IN(VpComplexF32, vpk_fft_bitrev_inplace_c32_copies[cls])});
    list.push_back({"c32_" + tag, Scheme::Index, 8, VPK_OUT(VpComplexF32, vpk_fft_bitrev_c32_copies[cls])});
    list.push_back(
        {"tile_c32_" + tag, Scheme::Swap, 8, VPK_IN(VpComplexF32, vpk_fft_bitrev_tile_c32_copies[cls])});
}

// The untyped kernels one class 2-3 copy owns.
struct Untyped
{
    InPlace inplaceX32;
    OutOfPlace x32;
    InPlace inplaceX64;
    OutOfPlace x64;
    InPlace inplaceX128;
    OutOfPlace x128;
    InPlace swapInplaceX32, swapInplaceX32Alt, swapInplaceX64, swapInplaceX64Alt, swapInplaceX128;
    OutOfPlace swapX32, swapX64;
};

const Untyped kUntypedSsse3 = {
    vpk_fft_bitrev_inplace_x32_ssse3,       vpk_fft_bitrev_x32_ssse3,
    vpk_fft_bitrev_inplace_x64_ssse3,       vpk_fft_bitrev_x64_ssse3,
    vpk_fft_bitrev_inplace_x128_ssse3,      vpk_fft_bitrev_x128_ssse3,
    vpk_fft_bitrev_swap_inplace_x32_ssse3,  vpk_fft_bitrev_swap_inplace_x32_alt_ssse3,
    vpk_fft_bitrev_swap_inplace_x64_ssse3,  vpk_fft_bitrev_swap_inplace_x64_alt_ssse3,
    vpk_fft_bitrev_swap_inplace_x128_ssse3, vpk_fft_bitrev_swap_x32_ssse3,
    vpk_fft_bitrev_swap_x64_ssse3};
const Untyped kUntypedMovbe = {
    vpk_fft_bitrev_inplace_x32_movbe,       vpk_fft_bitrev_x32_movbe,
    vpk_fft_bitrev_inplace_x64_movbe,       vpk_fft_bitrev_x64_movbe,
    vpk_fft_bitrev_inplace_x128_movbe,      vpk_fft_bitrev_x128_movbe,
    vpk_fft_bitrev_swap_inplace_x32_movbe,  vpk_fft_bitrev_swap_inplace_x32_alt_movbe,
    vpk_fft_bitrev_swap_inplace_x64_movbe,  vpk_fft_bitrev_swap_inplace_x64_alt_movbe,
    vpk_fft_bitrev_swap_inplace_x128_movbe, vpk_fft_bitrev_swap_x32_movbe,
    vpk_fft_bitrev_swap_x64_movbe};

void addUntypedMembers(std::vector<Member>& list, const Untyped& u, const std::string& tag)
{
    const Member rows[] = {
        {"inplace_x32_", Scheme::Index, 4, u.inplaceX32, nullptr},
        {"x32_", Scheme::Index, 4, nullptr, u.x32},
        {"inplace_x64_", Scheme::Index, 8, u.inplaceX64, nullptr},
        {"x64_", Scheme::Index, 8, nullptr, u.x64},
        {"inplace_x128_", Scheme::Index, 16, u.inplaceX128, nullptr},
        {"x128_", Scheme::Index, 16, nullptr, u.x128},
        {"swap_inplace_x32_", Scheme::Swap, 4, u.swapInplaceX32, nullptr},
        {"swap_inplace_x32_alt_", Scheme::Swap, 4, u.swapInplaceX32Alt, nullptr},
        {"swap_inplace_x64_", Scheme::Swap, 8, u.swapInplaceX64, nullptr},
        {"swap_inplace_x64_alt_", Scheme::Swap, 8, u.swapInplaceX64Alt, nullptr},
        {"swap_inplace_x128_", Scheme::Swap, 16, u.swapInplaceX128, nullptr},
        {"swap_x32_", Scheme::Swap, 4, nullptr, u.swapX32},
        {"swap_x64_", Scheme::Swap, 8, nullptr, u.swapX64},
    };
    for (Member m : rows)
    {
        m.name += tag;
        list.push_back(m);
    }
}

std::vector<Member> allMembers()
{
    std::vector<Member> list;
    addComplexMembers<0>(list, "sse2");
    const Member typed[] = {
        {"inplace_f32_sse2", Scheme::Index, 4, VPK_IN(float, vpk_fft_bitrev_inplace_f32_sse2)},
        {"f32_sse2", Scheme::Index, 4, VPK_OUT(float, vpk_fft_bitrev_f32_sse2)},
        {"inplace_f64_sse2", Scheme::Index, 8, VPK_IN(double, vpk_fft_bitrev_inplace_f64_sse2)},
        {"f64_sse2", Scheme::Index, 8, VPK_OUT(double, vpk_fft_bitrev_f64_sse2)},
        {"inplace_c64_sse2", Scheme::Index, 16, VPK_IN(double, vpk_fft_bitrev_inplace_c64_sse2)},
        {"c64_sse2", Scheme::Index, 16, VPK_OUT(double, vpk_fft_bitrev_c64_sse2)},
        {"tile_f32_sse2", Scheme::Swap, 4, VPK_IN(float, vpk_fft_bitrev_tile_f32_sse2)},
        {"tile_f64_sse2", Scheme::Swap, 8, VPK_IN(double, vpk_fft_bitrev_tile_f64_sse2)},
        {"tile_c64_sse2", Scheme::Swap, 16, VPK_IN(double, vpk_fft_bitrev_tile_c64_sse2)},
        {"swap_inplace_f32_sse2", Scheme::Swap, 4, VPK_IN(float, vpk_fft_bitrev_swap_inplace_f32_sse2)},
        {"swap_inplace_c32_sse2", Scheme::Swap, 8,
         VPK_IN(VpComplexF32, vpk_fft_bitrev_swap_inplace_c32_sse2)},
        {"swap_f32_sse2", Scheme::Swap, 4, VPK_OUT(float, vpk_fft_bitrev_swap_f32_sse2)},
        {"swap_c32_sse2", Scheme::Swap, 8, VPK_OUT(VpComplexF32, vpk_fft_bitrev_swap_c32_sse2)},
    };
    list.insert(list.end(), std::begin(typed), std::end(typed));
    addComplexMembers<2>(list, "ssse3");
    addUntypedMembers(list, kUntypedSsse3, "ssse3");
    addComplexMembers<3>(list, "movbe");
    addUntypedMembers(list, kUntypedMovbe, "movbe");
    return list;
}
#undef VPK_IN
#undef VPK_OUT

const std::vector<Member>& members()
{
    static const std::vector<Member> list = allMembers();
    return list;
}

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

// The pattern of N = 2^order elements and its reversal, shared by the members of one width (built once:
// they cost more than a run).
const std::pair<std::vector<unsigned char>, std::vector<unsigned char>>& patternAndReversal(int order,
                                                                                            int width)
{
    static std::map<std::pair<int, int>, std::pair<std::vector<unsigned char>, std::vector<unsigned char>>>
        cache;
    auto& entry = cache[{order, width}];
    if (entry.first.empty())
    {
        entry.first = pattern(size_t{1} << order, width);
        entry.second = reversed(entry.first, order, width);
    }
    return entry;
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

// Runs one member on N = 2^order elements in a and (out of place) b and checks the result against the
// reference, applied twice, and (out of place) with the source left as it was.
void run(const Member& m, int order, unsigned char* a, unsigned char* b, const int32_t* table,
         const std::string& where)
{
    const int32_t count = int32_t{1} << order;
    const size_t bytes = size_t{1} * count * m.width;
    const auto& [input, expected] = patternAndReversal(order, m.width);
    std::memcpy(a, input.data(), bytes);
    if (m.inPlace)
    {
        m.inPlace(a, count, table);
        ASSERT_EQ(0, std::memcmp(a, expected.data(), bytes)) << where;
        m.inPlace(a, count, table);
        ASSERT_EQ(0, std::memcmp(a, input.data(), bytes)) << where << " twice";
        return;
    }
    m.outOfPlace(a, b, count, table);
    ASSERT_EQ(0, std::memcmp(b, expected.data(), bytes)) << where;
    ASSERT_EQ(0, std::memcmp(a, input.data(), bytes)) << where << " source changed";
    m.outOfPlace(b, a, count, table);
    ASSERT_EQ(0, std::memcmp(a, input.data(), bytes)) << where << " twice";
}

void check(const Member& m, int order, size_t offset)
{
    const size_t bytes = (size_t{1} << order) * m.width;
    const std::vector<int32_t> table = tableFor(m.scheme, order);
    Placed a(bytes, offset), b(bytes, offset);
    run(m, order, a.at, b.at, table.data(),
        m.name + " N=" + std::to_string(1 << order) + " offset " + std::to_string(offset));
}

TEST(FftBitrevFamily, EveryMemberEqualsTheReferencePermutationAndUndoesItself)
{
    for (const Member& m : members())
        for (int order = 4; order <= 18; ++order)
            check(m, order, 0);
}

TEST(FftBitrevFamily, SmallestSizesOfEachScheme)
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

TEST(FftBitrevFamily, InPlaceSwapMembersLeaveArraysBelowFourElementsAlone)
{
    // The permutation is the identity there; nothing may be read or written, the table included.
    for (const Member& m : members())
        if (m.scheme == Scheme::Swap && m.inPlace)
            for (int32_t n : {1, 2})
            {
                unsigned char bytes[2 * 16 + 1];
                for (size_t i = 0; i < sizeof bytes; ++i)
                    bytes[i] = static_cast<unsigned char>(0x80 + i);
                unsigned char before[sizeof bytes];
                std::memcpy(before, bytes, sizeof bytes);
                m.inPlace(bytes + 1, n, nullptr);
                EXPECT_EQ(0, std::memcmp(bytes, before, sizeof bytes)) << m.name << " N=" << n;
            }
}

TEST(FftBitrevFamily, MisalignedArraysGiveTheSamePermutation)
{
    // Offsets of 4, 8 and 12 bytes reach the narrower move paths; the sizes straddle the out-of-place
    // switch from sequential reads to sequential writes (65536, and 131072 for four-byte elements).
    for (const Member& m : members())
        for (size_t offset : {size_t{4}, size_t{8}, size_t{12}})
            for (int order : {2, 3, 5, 12, 16, 17, 18})
                if (order >= (m.scheme == Scheme::Index ? 3 : m.inPlace ? 2 : 0))
                    check(m, order, offset);
}

// The table entries a member may read for N = 2^order: none below the sizes where it works by direct
// moves; the index-table members read N/16 entries (the destination-ordered walk one more, ahead), the
// swap-table members their whole table up to the closing 0.
size_t tableEntriesRead(const Member& m, int order, const std::vector<int32_t>& table)
{
    if (m.scheme == Scheme::Index)
        return order == 3 ? 0 : (size_t{1} << (order - 4)) + (m.outOfPlace ? 1 : 0);
    if (order < (m.inPlace ? 2 : 3))
        return 0;
    size_t end = 0;
    while (table[end] != 0)
        end += 2;
    for (++end; table[end] != 0; ++end)
    {
    }
    return end + 1;
}

TEST(FftBitrevFamily, NoAccessBeyondTheArraysOrTheTableEntriesItReads)
{
    // Arrays that end at (or begin right after) an inaccessible page, at aligned and 4-byte offsets, and a
    // table copied to end at one after the last entry the member may read.
    for (const Member& m : members())
        for (int order = m.scheme == Scheme::Index ? 3
                         : m.inPlace               ? 2
                                                   : 0;
             order <= 12; order += order < 6 ? 1 : 6)
            for (size_t offset : {size_t{0}, size_t{4}})
                for (bool guardBefore : {false, true})
                {
                    const size_t bytes = (size_t{1} << order) * m.width;
                    const std::vector<int32_t> full = tableFor(m.scheme, order);
                    const size_t entries = tableEntriesRead(m, order, full);
                    vptest::GuardedBuffer<int32_t> table(entries);
                    std::memcpy(table.data(), full.data(), entries * sizeof(int32_t));
                    vptest::GuardedBuffer<unsigned char> a(bytes, offset, guardBefore),
                        b(bytes, offset, guardBefore);
                    run(m, order, a.data(), b.data(), entries ? table.data() : nullptr,
                        m.name + " N=" + std::to_string(1 << order) + " offset " + std::to_string(offset) +
                            (guardBefore ? " guard before" : " guard after"));
                }
}

TEST(FftBitrevFamily, OutOfPlaceIndexMembersSwitchToDestinationOrderAboveTheirThreshold)
{
    // The walk shows through a table whose entries 0 and 1 both name block 0: read in source order, block
    // rev(1) of the destination is never written; filled in destination order, every block is. The switch
    // lies above 131072 elements for four-byte elements and above 65536 for the wider ones.
    for (const Member& m : members())
        if (m.scheme == Scheme::Index && m.outOfPlace)
        {
            const int lastSourceOrdered = m.width == 4 ? 17 : 16;
            for (int order : {lastSourceOrdered, lastSourceOrdered + 1})
            {
                const size_t count = size_t{1} << order;
                std::vector<int32_t> table = tableFor(m.scheme, order);
                table[1] = table[0];
                const std::vector<unsigned char> src = pattern(count, m.width);
                std::vector<unsigned char> dst(count * m.width, 0xA5);
                m.outOfPlace(src.data(), dst.data(), static_cast<int32_t>(count), table.data());
                const size_t unwritten = size_t{4} * reverse(1, order - 4) * m.width;
                const bool untouched = dst[unwritten] == 0xA5 && dst[unwritten + 1] == 0xA5;
                EXPECT_EQ(order == lastSourceOrdered, untouched) << m.name << " N=" << count;
            }
        }
}

// Elements whose bits a value-handling move could change: signed zeros, quiet and signalling NaNs with
// payloads, denormals, infinities.
std::vector<unsigned char> specialValues(size_t count, int width)
{
    static const uint32_t words[] = {0x80000000u, 0x00000000u, 0x7FC01234u, 0xFF800001u, 0x7F812345u,
                                     0x00000001u, 0x807FFFFFu, 0x7F800000u, 0xFF800000u, 0xFFFFFFFFu};
    std::vector<unsigned char> bytes(count * width);
    for (size_t i = 0; i < count * width / 4; ++i)
        std::memcpy(&bytes[4 * i], &words[(i * 7 + i / 11) % std::size(words)], 4);
    return bytes;
}

TEST(FftBitrevFamily, EveryMemberOfAWidthMovesSpecialValuesToTheSameBits)
{
    // The swap-table members on a 4096-element tile (table of order 12) agree with the index-table ones,
    // and NaN payloads, signed zeros and denormals come through bit for bit.
    constexpr int kOrder = 12;
    constexpr size_t kCount = size_t{1} << kOrder;
    for (int width : {4, 8, 16})
    {
        const std::vector<unsigned char> input = specialValues(kCount, width);
        const std::vector<unsigned char> expected = reversed(input, kOrder, width);
        for (const Member& m : members())
            if (m.width == width)
            {
                const std::vector<int32_t> table = tableFor(m.scheme, kOrder);
                std::vector<unsigned char> a = input;
                if (m.inPlace)
                    m.inPlace(a.data(), static_cast<int32_t>(kCount), table.data());
                else
                    m.outOfPlace(input.data(), a.data(), static_cast<int32_t>(kCount), table.data());
                EXPECT_EQ(a, expected) << m.name;
            }
    }
}

TEST(FftBitrevFamily, TileMemberReversesBothTileSizesInPlace)
{
    // The blocked bit reversal permutes gathered tiles of 64 x 64 (classes 0-2) and 32 x 32 (class 3) values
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
