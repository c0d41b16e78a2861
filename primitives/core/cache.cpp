// Largest-cache-size query (cached once per process) and the uncached leaf-2 probe.
#include <atomic>

#include "core/cpu.h"
#include "core/runtime.h"

namespace
{
// Must differ from each status that publish stores; otherwise a finished query would look as if it
// had never run and would be repeated on the next call.
constexpr int32_t kNotAsked = 1;
std::atomic<int32_t> cachedStatus{kNotAsked};
std::atomic<int32_t> cachedSize{0};

constexpr uint32_t KiB = 1024, MiB = 1024 * 1024;

void publish(int32_t size, VpStatus status)
{
    // The size goes out no later than the status: a reader that sees a final status also sees its size.
    cachedSize.store(size, std::memory_order_relaxed);
    cachedStatus.store(status, std::memory_order_release);
}

// Descriptor bytes of CPUID leaf 2; none when leaf 2 must run more than once. Kept on the stack because
// the fill and copy kernels probe on every large call.
struct Descriptors
{
    // Room for the worst case: three bytes from EAX, whose low byte is the run count, plus four
    // each from EBX, ECX and EDX. Zero bytes are stored too, but they match no row, because
    // descriptor 0 ends both tables.
    uint8_t bytes[15];
    int count = 0;

    bool empty() const { return count == 0; }
    bool contains(uint8_t d) const
    {
        for (int i = 0; i < count; ++i)
            if (bytes[i] == d)
                return true;
        return false;
    }
};

Descriptors leaf2Descriptors()
{
    Descriptors found;
    uint32_t r[4];
    vp_core_cpuid(r, 2, 0);
    // The low byte of EAX is the number of times leaf 2 has to be run. With a value other than 1 a
    // single read would be incomplete, so the result stays empty and the callers return -1.
    if ((r[0] & 0xFF) != 1)
        return found;
    for (int reg = 0; reg < 4; ++reg)
    {
        const uint32_t v = r[reg];
        if (v == 0 || (v & 0x80000000u) != 0)
            continue; // bit 31 marks a register without valid descriptors
        // Bytes are taken from low to high, skipping the run count in EAX: 0x665B5001 gives 0x50,
        // 0x5B and 0x66.
        for (int b = reg == 0 ? 1 : 0; b < 4; ++b)
            found.bytes[found.count++] = static_cast<uint8_t>(v >> (8 * b));
    }
    return found;
}
} // namespace

extern "C"
{
    std::atomic<uint32_t> vpk_streaming_calls{0};

    // Rows run from the largest size to the smallest, because the lookup stops at the first row
    // the processor reports. A new row must go in by size, ahead of the closing zero row.
    const VpCacheDescriptor vp_tab_cache_descriptors[] = {
        {0xEC, 24 * MiB},  {0xEB, 18 * MiB},  {0x4D, 16 * MiB},  {0xEA, 12 * MiB},
        {0x4C, 12 * MiB},  {0xE4, 8 * MiB},   {0xDE, 8 * MiB},   {0x4B, 8 * MiB},
        {0x47, 8 * MiB},   {0x4E, 6 * MiB},   {0x4A, 6 * MiB},   {0xE3, 4 * MiB},
        {0xDD, 4 * MiB},   {0xD8, 4 * MiB},   {0x49, 4 * MiB},   {0x29, 4 * MiB},
        {0x46, 4 * MiB},   {0x48, 3 * MiB},   {0xE2, 2 * MiB},   {0xDC, 2 * MiB},
        {0xD7, 2 * MiB},   {0xD2, 2 * MiB},   {0x25, 2 * MiB},   {0x7D, 2 * MiB},
        {0x85, 2 * MiB},   {0x45, 2 * MiB},   {0xD6, 1 * MiB},   {0xD1, 1 * MiB},
        {0x23, 1 * MiB},   {0x87, 1 * MiB},   {0x7C, 1 * MiB},   {0x78, 1 * MiB},
        {0x84, 1 * MiB},   {0x44, 1 * MiB},   {0xD0, 512 * KiB}, {0x22, 512 * KiB},
        {0x7B, 512 * KiB}, {0x80, 512 * KiB}, {0x86, 512 * KiB}, {0x3E, 512 * KiB},
        {0x7F, 512 * KiB}, {0x83, 512 * KiB}, {0x43, 512 * KiB}, {0x3D, 384 * KiB},
        {0x21, 256 * KiB}, {0x7A, 256 * KiB}, {0x82, 256 * KiB}, {0x3C, 256 * KiB},
        {0x3F, 256 * KiB}, {0x42, 256 * KiB}, {0x3A, 192 * KiB}, {0x79, 128 * KiB},
        {0x39, 128 * KiB}, {0x3B, 128 * KiB}, {0x41, 128 * KiB}, {0, 0}};

    // Same order and closing row as the table above, with each size packed in one byte that
    // vp_core_probe_cache_leaf2 unpacks. It stops at 512 KiB, so a processor that reports only
    // smaller caches gets -1 from that probe.
    const VpCacheSizeCode vp_tab_cache_size_codes[] = {
        {0xEC, 0xC3}, {0xEB, 0x93}, {0x4D, 0x16}, {0xEA, 0x34}, {0x4C, 0x34}, {0xE4, 0x15}, {0xDE, 0x15},
        {0x4B, 0x15}, {0x47, 0x15}, {0x4E, 0x33}, {0x4A, 0x33}, {0xE3, 0x14}, {0xDD, 0x14}, {0xD8, 0x14},
        {0x49, 0x14}, {0x29, 0x14}, {0x46, 0x14}, {0x48, 0x32}, {0xE2, 0x13}, {0xDC, 0x13}, {0xD7, 0x13},
        {0xD2, 0x13}, {0x25, 0x13}, {0x7D, 0x13}, {0x85, 0x13}, {0x45, 0x13}, {0xD6, 0x12}, {0xD1, 0x12},
        {0x23, 0x12}, {0x87, 0x12}, {0x7C, 0x12}, {0x78, 0x12}, {0x84, 0x12}, {0x44, 0x12}, {0xD0, 0x11},
        {0x22, 0x11}, {0x7B, 0x11}, {0x80, 0x11}, {0x86, 0x11}, {0x3E, 0x11}, {0x7F, 0x11}, {0x83, 0x11},
        {0x43, 0x11}, {0, 0}};

    // Makes the next vp_core_get_max_cache_size query the processor again, which is needed after
    // vpk_cpu_source is switched.
    void vpk_reset_max_cache_size(void)
    {
        cachedSize.store(0, std::memory_order_relaxed);
        cachedStatus.store(kNotAsked, std::memory_order_release);
    }

    // Walks the table rather than the descriptors, so table order decides: with both 0x43 and 0x4E
    // reported, 0x4E comes first and the result is 6 MiB. Returns -1 when there are no descriptors
    // or none is listed.
    int32_t vp_cpu_cache_size_from_descriptors(const VpCacheDescriptor* table)
    {
        const Descriptors bytes = leaf2Descriptors();
        if (bytes.empty())
            return -1;
        for (const VpCacheDescriptor* e = table; e->descriptor != 0; ++e)
            if (bytes.contains(static_cast<uint8_t>(e->descriptor)))
                return static_cast<int32_t>(e->size);
        return -1;
    }

    VpStatus vp_core_get_max_cache_size(int32_t* size)
    {
        if (size == nullptr)
            return VP_ERR_NULL_PTR;
        // This acquire pairs with the release in publish, which is why the size can be read
        // relaxed. There is no lock: threads that arrive together before the first publish each
        // run the query and store their own result.
        const int32_t status = cachedStatus.load(std::memory_order_acquire);
        if (status != kNotAsked)
        {
            *size = cachedSize.load(std::memory_order_relaxed);
            return status;
        }

        const int maxLeaf = vp_cpu_has_cpuid() ? vp_cpu_max_leaf() : 0;
        if (!vp_cpu_has_cpuid() || maxLeaf < 2 || !vp_cpu_is_genuine_intel())
        {
            // Failures are cached as well, so later calls return the same warning with size 0 and
            // do not run CPUID again.
            publish(0, VP_WARN_CPU_UNSUPPORTED);
            *size = 0;
            return VP_WARN_CPU_UNSUPPORTED;
        }

        int32_t largest = 0;
        if (maxLeaf < 4)
        {
            largest = vp_cpu_cache_size_from_descriptors(vp_tab_cache_descriptors);
            if (largest < 0)
                largest = 0;
        }
        else
        {
            // Each subleaf of leaf 4 describes one cache and type 0 ends the list. The bound of 32
            // stops the loop if type 0 never appears.
            for (int sub = 0; sub < 32; ++sub)
            {
                uint32_t r[4];
                vp_core_cpuid(r, 4, sub);
                const uint32_t type = r[0] & 0x1F;
                if (type == 0)
                    break;
                if (type == 2)
                    continue; // instruction cache
                // The fields hold each count less one, hence the additions. For example 16 ways, 1
                // partition, 64-byte lines and 8192 sets multiply to 8 MiB.
                const uint32_t ways = (r[1] >> 22) + 1;
                const uint32_t partitions = ((r[1] >> 12) & 0x3FF) + 1;
                const uint32_t line = (r[1] & 0xFFF) + 1;
                const uint32_t sets = r[2] + 1;
                const auto bytes = static_cast<int32_t>(ways * partitions * line * sets);
                if (bytes > largest)
                    largest = bytes;
            }
        }

        if (largest == 0)
        {
            publish(0, VP_WARN_CACHE_UNKNOWN);
            *size = 0;
            return VP_WARN_CACHE_UNKNOWN;
        }
        publish(largest, VP_OK);
        *size = largest;
        return VP_OK;
    }

    // Decodes leaf 2 afresh on each call and touches neither cachedSize nor cachedStatus. Returns
    // -1 for another vendor, for no usable descriptors, or when none is in the code table.
    int64_t vp_core_probe_cache_leaf2(int per_core)
    {
        if (!vp_cpu_is_genuine_intel())
            return -1;
        uint32_t cores = 1;
        if (per_core && static_cast<int32_t>(vp_cpu_max_leaf()) >= 4)
        {
            uint32_t r[4];
            vp_core_cpuid(r, 4, 0);
            cores = ((r[0] >> 26) & 0x3F) + 1;
        }
        const Descriptors bytes = leaf2Descriptors();
        if (bytes.empty())
            return -1;
        for (const VpCacheSizeCode* e = vp_tab_cache_size_codes; e->descriptor != 0; ++e)
        {
            if (!bytes.contains(e->descriptor))
                continue;
            // The high four bits are a multiplier and the low four a shift, offset by 18: 0x34 is
            // 3 << 22, or 12 MiB. With per_core set and four cores, that becomes 3 MiB.
            const uint64_t size = static_cast<uint64_t>(e->code >> 4) << ((e->code & 15) + 18);
            return static_cast<int64_t>(per_core ? size / cores : size);
        }
        return -1;
    }
}
