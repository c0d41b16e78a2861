// Largest-cache query (cached) and the uncached leaf-2 probe.
#include <utility>
#include <vector>

#include "core/cpu.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::FakeCpu;
using Regs = FakeCpu::Regs;

// Leaf-4 register values for a cache of the given type and geometry.
Regs leaf4(uint32_t type, uint32_t ways, uint32_t line, uint32_t sets)
{
    return {type, ((ways - 1) << 22) | (line - 1), sets - 1, 0};
}

TEST(MaxCacheSize, NullPointerLeavesTheCacheUnasked)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 0xD);
    EXPECT_EQ(vp_core_get_max_cache_size(nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(cpu.cpuidCalls, 0);
}

TEST(MaxCacheSize, Leaf4WalkTakesTheLargestDataOrUnifiedCache)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 0xD);
    cpu.set(4, 0, leaf4(1, 8, 64, 64));        // 32 KiB data
    cpu.set(4, 1, leaf4(2, 8, 64, 64));        // 32 KiB instruction
    cpu.set(4, 2, leaf4(3, 4, 64, 1024));      // 256 KiB unified
    cpu.set(4, 3, leaf4(3, 16, 64, 8192));     // 8 MiB unified
    cpu.set(4, 4, leaf4(2, 64, 64, 1u << 16)); // a huge instruction cache is skipped
    int32_t size = -1;
    EXPECT_EQ(vp_core_get_max_cache_size(&size), VP_OK);
    EXPECT_EQ(size, 8388608);

    // Cached: the processor is not asked again, even if it changes.
    const int calls = cpu.cpuidCalls;
    cpu.set(4, 3, leaf4(3, 16, 64, 16384));
    size = -1;
    EXPECT_EQ(vp_core_get_max_cache_size(&size), VP_OK);
    EXPECT_EQ(size, 8388608);
    EXPECT_EQ(cpu.cpuidCalls, calls);
}

TEST(MaxCacheSize, Warnings)
{
    struct Case
    {
        const char* vendor;
        uint32_t maxLeaf;
        uint32_t leaf2Eax;
        VpStatus status;
    };
    for (const Case& c : {Case{"AuthenticAMD", 0xD, 0, VP_WARN_CPU_UNSUPPORTED},
                          Case{"GenuineIntel", 1, 0, VP_WARN_CPU_UNSUPPORTED},
                          Case{"GenuineIntel", 0xD, 0, VP_WARN_CACHE_UNKNOWN}, // leaf 4 starts with type 0
                          Case{"GenuineIntel", 2, 0x4C02, VP_WARN_CACHE_UNKNOWN}}) // leaf 2 count byte 2
    {
        FakeCpu cpu;
        cpu.setVendor(c.vendor, c.maxLeaf);
        cpu.set(2, 0, {c.leaf2Eax, 0, 0, 0});
        int32_t size = -1;
        EXPECT_EQ(vp_core_get_max_cache_size(&size), c.status) << c.vendor << " " << c.maxLeaf;
        EXPECT_EQ(size, 0);
        size = -1; // the warning is cached too
        EXPECT_EQ(vp_core_get_max_cache_size(&size), c.status);
        EXPECT_EQ(size, 0);
    }
}

TEST(MaxCacheSize, DescriptorPathFindsTheLargestListedCache)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 2);
    // EAX: count 1 and descriptors 0x2C 0x30 0x4C; EBX has smaller caches; ECX is invalid (bit 31).
    cpu.set(2, 0, {0x4C30'2C01, 0x0000'4344, 0x8000'00EC, 0});
    int32_t size = -1;
    EXPECT_EQ(vp_core_get_max_cache_size(&size), VP_OK);
    EXPECT_EQ(size, 12582912);
}

TEST(DescriptorLookup, InvalidEaxStillFindsEbxLowByte)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 2);
    cpu.set(2, 0, {0x8000'0001, 0x0000'0049, 0, 0}); // EAX flagged invalid: its count byte is still 1
    EXPECT_EQ(vp_cpu_cache_size_from_descriptors(vp_tab_cache_descriptors), 4 * 1024 * 1024);
    cpu.set(2, 0, {0x0000'0001, 0, 0, 0});
    EXPECT_EQ(vp_cpu_cache_size_from_descriptors(vp_tab_cache_descriptors), -1);
}

// The tables are searched in their own order (largest cache first): the first table entry present among
// the descriptor bytes wins, wherever its byte stands.
TEST(DescriptorLookup, FirstTableEntryWinsOverTheFirstByte)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 2);
    cpu.set(2, 0, {0x0044'2101, 0x0000'4D43, 0, 0}); // 256 KiB, 1 MiB, then 512 KiB, 16 MiB
    EXPECT_EQ(vp_cpu_cache_size_from_descriptors(vp_tab_cache_descriptors), 16 * 1024 * 1024);
    EXPECT_EQ(vp_core_probe_cache_leaf2(0), 16 * 1024 * 1024);
}

TEST(CacheProbe, Leaf2Probe)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 4);
    cpu.set(2, 0, {0x0000'4C01, 0, 0, 0});
    cpu.set(4, 0, {3u << 26, 0, 0, 0});
    EXPECT_EQ(vp_core_probe_cache_leaf2(1), 3145728);
    EXPECT_EQ(vp_core_probe_cache_leaf2(0), 12582912);

    cpu.set(2, 0, {0x0000'2101, 0x3A3D, 0, 0}); // only caches below 512 KiB
    EXPECT_EQ(vp_core_probe_cache_leaf2(0), -1);

    cpu.setVendor("AuthenticAMD", 4);
    cpu.set(2, 0, {0x0000'4C01, 0, 0, 0});
    EXPECT_EQ(vp_core_probe_cache_leaf2(0), -1);
}

TEST(CacheTables, SizeCodesMatchTheDescriptorTable)
{
    int n = 0;
    uint32_t previous = UINT32_MAX;
    for (const VpCacheDescriptor* e = vp_tab_cache_descriptors; e->descriptor != 0; ++e, ++n)
    {
        EXPECT_LE(e->size, previous) << "largest first";
        previous = e->size;
    }
    EXPECT_EQ(n, 55);
    int codes = 0;
    for (const VpCacheSizeCode* c = vp_tab_cache_size_codes; c->descriptor != 0; ++c, ++codes)
    {
        EXPECT_EQ(c->descriptor, vp_tab_cache_descriptors[codes].descriptor);
        EXPECT_EQ(uint64_t(c->code >> 4) << ((c->code & 15) + 18), vp_tab_cache_descriptors[codes].size);
    }
    EXPECT_EQ(codes, 43);
}

// The descriptor table entry by entry, written out independently of it: each size with its descriptors in
// table order.
TEST(CacheTables, DescriptorsAndSizesAreTheListedOnes)
{
    constexpr uint32_t KiB = 1024, MiB = 1024 * KiB;
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> groups = {
        {24 * MiB, {0xEC}},
        {18 * MiB, {0xEB}},
        {16 * MiB, {0x4D}},
        {12 * MiB, {0xEA, 0x4C}},
        {8 * MiB, {0xE4, 0xDE, 0x4B, 0x47}},
        {6 * MiB, {0x4E, 0x4A}},
        {4 * MiB, {0xE3, 0xDD, 0xD8, 0x49, 0x29, 0x46}},
        {3 * MiB, {0x48}},
        {2 * MiB, {0xE2, 0xDC, 0xD7, 0xD2, 0x25, 0x7D, 0x85, 0x45}},
        {1 * MiB, {0xD6, 0xD1, 0x23, 0x87, 0x7C, 0x78, 0x84, 0x44}},
        {512 * KiB, {0xD0, 0x22, 0x7B, 0x80, 0x86, 0x3E, 0x7F, 0x83, 0x43}},
        {384 * KiB, {0x3D}},
        {256 * KiB, {0x21, 0x7A, 0x82, 0x3C, 0x3F, 0x42}},
        {192 * KiB, {0x3A}},
        {128 * KiB, {0x79, 0x39, 0x3B, 0x41}},
    };
    const VpCacheDescriptor* e = vp_tab_cache_descriptors;
    for (const auto& [size, descriptors] : groups)
        for (uint32_t d : descriptors)
        {
            EXPECT_EQ(e->descriptor, d);
            EXPECT_EQ(e->size, size) << "descriptor 0x" << std::hex << d;
            ++e;
        }
    EXPECT_EQ(e->descriptor, 0u);
    EXPECT_EQ(e->size, 0u);
    // The size codes in use: mantissa high, exponent low, bytes = m << (e + 18).
    const std::vector<std::pair<uint32_t, uint8_t>> codes = {
        {24 * MiB, 0xC3}, {18 * MiB, 0x93}, {16 * MiB, 0x16}, {12 * MiB, 0x34},
        {8 * MiB, 0x15},  {6 * MiB, 0x33},  {4 * MiB, 0x14},  {3 * MiB, 0x32},
        {2 * MiB, 0x13},  {1 * MiB, 0x12},  {512 * KiB, 0x11}};
    for (const VpCacheSizeCode* c = vp_tab_cache_size_codes; c->descriptor != 0; ++c)
    {
        uint32_t size = 0;
        for (const auto& [s, d] : groups)
            for (uint32_t x : d)
                if (x == c->descriptor)
                    size = s;
        bool listed = false;
        for (const auto& [s, code] : codes)
            if (s == size)
                listed = listed || (code == c->code);
        EXPECT_TRUE(listed) << "descriptor 0x" << std::hex << int(c->descriptor) << " code 0x"
                            << int(c->code);
    }
}
} // namespace
} // namespace KQ_UNITY_ID
