// Processor features, class selection and the processor-support routines; the floating-point control
// (MXCSR, x87 words) is in fp_control.cpp.
#include "core/cpu.h"

#include <cpuid.h>
#include <cstring>

#include "core/runtime.h"

namespace
{
int realHasCpuid()
{
    return 1; // every x86-64 processor has CPUID
}

void realCpuid(uint32_t regs[4], int leaf, int subleaf)
{
    __cpuid_count(static_cast<uint32_t>(leaf), static_cast<uint32_t>(subleaf), regs[0], regs[1], regs[2],
                  regs[3]);
}

// XGETBV raises an invalid-opcode fault unless the OS has enabled XSAVE, so a caller must check
// the OSXSAVE bit first, as vp_cpu_os_saves_ymm does.
uint64_t realXgetbv(uint32_t xcr)
{
    uint32_t lo, hi;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(xcr));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// The area must be 512 bytes long and 16-byte aligned, or the instruction faults.
void realFxsave(void* area512)
{
    asm volatile("fxsave64 %0" : "=m"(*static_cast<char(*)[512]>(area512)));
}

// CPUID, XGETBV and FXSAVE are reached through this replaceable table. After switching it, call
// vpk_reset_cpu_feature_cache and then vp_core_select_cpu_class, because the detected mask and the
// chosen class are both stored.
const VpCpuSource& source()
{
    return *vpk_cpu_source.load(std::memory_order_relaxed);
}

struct Leaf
{
    uint32_t eax, ebx, ecx, edx;
};

Leaf cpuid(int leaf, int subleaf = 0)
{
    uint32_t r[4];
    vp_core_cpuid(r, leaf, subleaf);
    return {r[0], r[1], r[2], r[3]};
}

// Yields exactly 0 or 1, which lets the detection code multiply it by a feature flag. The index
// must be 0 to 31.
uint32_t bit(uint32_t word, int index)
{
    return (word >> index) & 1u;
}

// The code vp_core_is_feature_allowed knows: AVX, the one feature vp_avx_allowed can hold back.
constexpr int avxFeatureCode = 70;

// The features each class enables (a mask over VP_FEAT_*). MOVBE is enabled only for class 3, the one class
// whose code uses it; classes 4 and 5 enable the SSE4.2, AES and carry-less multiply bits beside their own.
constexpr uint64_t sse2ClassFeatures = VP_FEAT_MMX | VP_FEAT_SSE | VP_FEAT_SSE2;
constexpr uint64_t sse3ClassFeatures = sse2ClassFeatures | VP_FEAT_SSE3;
constexpr uint64_t ssse3ClassFeatures = sse3ClassFeatures | VP_FEAT_SSSE3;
constexpr uint64_t ssse3MovbeClassFeatures = ssse3ClassFeatures | VP_FEAT_MOVBE;
constexpr uint64_t sse41ClassFeatures =
    ssse3ClassFeatures | VP_FEAT_SSE41 | VP_FEAT_SSE42 | VP_FEAT_AES | VP_FEAT_PCLMULQDQ;
constexpr uint64_t avxClassFeatures = sse41ClassFeatures | VP_FEAT_AVX | VP_FEAT_OS_YMM;
// Pins the numeric masks, so a changed flag value or class list fails to compile. The step from
// 0x1F to 0x3F is MOVBE, and that bit is absent from 0xCDF and 0xFDF.
static_assert(sse2ClassFeatures == 0x7 && sse3ClassFeatures == 0xF && ssse3ClassFeatures == 0x1F &&
              ssse3MovbeClassFeatures == 0x3F && sse41ClassFeatures == 0xCDF && avxClassFeatures == 0xFDF);

// Leaf 4's EAX bits 26-31: the number of cores per package, less one.
constexpr int coresPerPackageShift = 26;
constexpr uint32_t coresPerPackageMask = 0x3F;

} // namespace

extern "C"
{
    // Until vp_core_select_cpu_class runs, the class is 0 and the enabled mask is 7, the same
    // value as sse2ClassFeatures.
    std::atomic<int32_t> vp_cpu_class{0};
    std::atomic<int32_t> vp_cpu_low_power{0};
    std::atomic<uint64_t> vp_enabled_features{7};
    // Consulted while the class is being chosen, so a later change has no effect on the class
    // until selection runs again.
    std::atomic<int32_t> vp_avx_allowed{1};
    std::atomic<uint64_t> vp_cpu_features{0};
    std::atomic<int32_t> vp_cpu_features_valid{0};

    const VpCpuSource vpk_real_cpu_source{realHasCpuid, realCpuid, realXgetbv, realFxsave};
    std::atomic<const VpCpuSource*> vpk_cpu_source{&vpk_real_cpu_source};

    // Forgets only the detected mask. The class and the enabled mask keep their values until the
    // next selection.
    void vpk_reset_cpu_feature_cache(void)
    {
        vp_cpu_features_valid.store(0, std::memory_order_relaxed);
        vp_cpu_features.store(0, std::memory_order_relaxed);
    }

    VpCpuClass vp_core_get_cpu_class(void)
    {
        return vpk::currentClass();
    }

    void vp_core_cpuid(uint32_t regs[4], int leaf, int subleaf)
    {
        source().cpuid(regs, leaf, subleaf);
    }

    int vp_cpu_has_cpuid(void)
    {
        return source().hasCpuid();
    }

    int vp_cpu_max_leaf(void)
    {
        return static_cast<int>(cpuid(0).eax);
    }

    int vp_cpu_has_tsc(void)
    {
        return bit(cpuid(1).edx, 4);
    }
    int vp_cpu_has_mmx(void)
    {
        return bit(cpuid(1).edx, 23);
    }
    int vp_cpu_has_sse(void)
    {
        return bit(cpuid(1).edx, 25);
    }
    int vp_cpu_has_sse2(void)
    {
        return bit(cpuid(1).edx, 26);
    }
    int vp_cpu_has_sse3(void)
    {
        return bit(cpuid(1).ecx, 0);
    }
    int vp_cpu_has_ssse3(void)
    {
        return bit(cpuid(1).ecx, 9);
    }
    int vp_cpu_has_sse41(void)
    {
        return bit(cpuid(1).ecx, 19);
    }
    int vp_cpu_has_sse42(void)
    {
        return bit(cpuid(1).ecx, 20);
    }
    int vp_cpu_has_movbe(void)
    {
        return bit(cpuid(1).ecx, 22);
    }

    // Bit 28 alone is not enough: the logical processor count in EBX bits 16 to 23 must also
    // exceed 1.
    int vp_cpu_has_multiple_logical(void)
    {
        const Leaf l = cpuid(1);
        return bit(l.edx, 28) && ((l.ebx >> 16) & 0xFF) > 1 ? 1 : 0;
    }

    // The highest extended leaf is checked first, because leaf 0x80000001 means nothing on a
    // processor that does not report it.
    int vp_cpu_has_long_mode(void)
    {
        if (cpuid(0x80000000).eax < 0x80000001u)
            return 0;
        return bit(cpuid(0x80000001).edx, 29);
    }

    // The OSXSAVE test has to come before the XGETBV read, which would fault without it. Bits 1
    // and 2 of XCR0 stand for saved SSE and YMM state and both are required: a value of 7 passes,
    // while 3 fails.
    int vp_cpu_os_saves_ymm(void)
    {
        const Leaf l = cpuid(1);
        if (!bit(l.ecx, 27) || !bit(l.ecx, 28))
            return 0;
        return (source().xgetbv(0) & 6) == 6 ? 1 : 0;
    }

    int vp_cpu_cores_per_package(void)
    {
        if (static_cast<int32_t>(cpuid(0).eax) < 4)
            return 1;
        return static_cast<int>((cpuid(4, 0).eax >> coresPerPackageShift) & coresPerPackageMask) + 1;
    }

    // Family and model are stored as raw fields, with the extended parts kept apart. A leaf 1 EAX
    // of 0x000306A9 gives stepping 9, model 0xA, family 6 and extended model 3. The avx field is
    // the processor's bit alone and says nothing about whether the OS saves YMM state. info must
    // not be null.
    void vp_cpu_get_info(VpCpuInfo* info)
    {
        const Leaf l1 = cpuid(1);
        const Leaf l2 = cpuid(2);
        info->family = (l1.eax >> 8) & 0xF;
        info->stepping = l1.eax & 0xF;
        info->model = (l1.eax >> 4) & 0xF;
        info->processorType = (l1.eax >> 12) & 3;
        info->leaf1Edx = l1.edx;
        info->leaf2Eax = l2.eax;
        info->leaf2Edx = l2.edx;
        info->mmx = bit(l1.edx, 23);
        info->sse = bit(l1.edx, 25);
        info->sse2 = bit(l1.edx, 26);
        info->multipleLogical = static_cast<uint32_t>(vp_cpu_has_multiple_logical());
        info->sse3 = bit(l1.ecx, 0);
        info->longMode = static_cast<uint32_t>(vp_cpu_has_long_mode());
        info->ssse3 = bit(l1.ecx, 9);
        info->coresPerPackage = static_cast<uint32_t>(vp_cpu_cores_per_package());
        info->sse41 = bit(l1.ecx, 19);
        info->sse42 = bit(l1.ecx, 20);
        info->extendedFamily = (l1.eax >> 20) & 0xFF;
        info->extendedModel = (l1.eax >> 16) & 0xF;
        info->movbe = bit(l1.ecx, 22);
        info->avx = bit(l1.ecx, 28);
        info->osxsave = bit(l1.ecx, 27);
    }

    // Executes RDTSC directly, so replacing vpk_cpu_source does not change what this returns.
    uint64_t vp_cpu_read_tsc(void)
    {
        uint32_t lo, hi;
        asm volatile("rdtsc" : "=a"(lo), "=d"(hi));
        return (static_cast<uint64_t>(hi) << 32) | lo;
    }

    int vp_cpu_is_genuine_intel(void)
    {
        const Leaf l = cpuid(0);
        // "Genu" "ineI" "ntel" in EBX, EDX, ECX.
        return l.ebx == 0x756E6547u && l.edx == 0x49656E69u && l.ecx == 0x6C65746Eu ? 1 : 0;
    }

    int vp_cpu_has_daz(void)
    {
        alignas(16) unsigned char area[512];
        // Cleared first so that a processor which does not write the MXCSR mask leaves it 0, which
        // is read below as no DAZ support.
        std::memset(area, 0, sizeof area);
        source().fxsave(area);
        uint32_t mxcsrMask;
        std::memcpy(&mxcsrMask, area + 28, sizeof mxcsrMask);
        // The mask sits at byte 28 of the FXSAVE area and bit 6 is DAZ: 0xFFFF gives 1, 0xFFBF
        // gives 0.
        return mxcsrMask != 0 && (mxcsrMask & 0x40) != 0 ? 1 : 0;
    }

    // ---- Feature mask and class selection -------------------------------------------------------------

    int vp_core_detect_cpu_features(uint64_t* out)
    {
        // Pairs with the release store below, so a thread that sees the flag set also sees the
        // finished mask.
        if (vp_cpu_features_valid.load(std::memory_order_acquire))
        {
            *out = vp_cpu_features.load(std::memory_order_relaxed);
            return 1;
        }
        // On this path out is left unwritten, so a caller must test the return value before using
        // it.
        if (!vp_cpu_has_cpuid())
            return 0;

        const Leaf l = cpuid(1, 0);
        uint64_t m = 0;
        m |= static_cast<uint64_t>(bit(l.edx, 23)) * VP_FEAT_MMX;
        m |= static_cast<uint64_t>(bit(l.edx, 25)) * VP_FEAT_SSE;
        m |= static_cast<uint64_t>(bit(l.edx, 26)) * VP_FEAT_SSE2;
        m |= static_cast<uint64_t>(bit(l.ecx, 0)) * VP_FEAT_SSE3;
        m |= static_cast<uint64_t>(bit(l.ecx, 9)) * VP_FEAT_SSSE3;
        m |= static_cast<uint64_t>(bit(l.ecx, 22)) * VP_FEAT_MOVBE;
        m |= static_cast<uint64_t>(bit(l.ecx, 19)) * VP_FEAT_SSE41;
        m |= static_cast<uint64_t>(bit(l.ecx, 20)) * VP_FEAT_SSE42;
        m |= static_cast<uint64_t>(bit(l.ecx, 28)) * VP_FEAT_AVX;
        m |= static_cast<uint64_t>(bit(l.ecx, 25)) * VP_FEAT_AES;
        m |= static_cast<uint64_t>(bit(l.ecx, 1)) * VP_FEAT_PCLMULQDQ;
        // Kept apart from the AVX bit: that one tells what the processor can do, this one whether
        // the OS preserves the registers. Class selection asks for both.
        if (bit(l.ecx, 27) && bit(l.ecx, 28) && vp_cpu_os_saves_ymm())
            m |= VP_FEAT_OS_YMM;
        if (((l.eax >> 8) & 0xF) == 0xB && bit(cpuid(0x20000001, 0).edx, 1))
            m |= VP_FEAT_FAMILY_0B_EXT;

        vp_cpu_features.store(m, std::memory_order_relaxed);
        vp_cpu_features_valid.store(1, std::memory_order_release);
        *out = m;
        return 1;
    }

    // Both arguments carry data in and out. On entry *mask may hold VP_CPUID_REQUEST_TAG, in which
    // case regs[0] and regs[2] name the leaf and subleaf to read; otherwise regs receives leaf 1.
    // On return *mask holds the features. Detection runs before the null check, so an unsupported
    // processor is reported even when mask is null.
    VpStatus vp_core_get_cpu_features(uint64_t* mask, uint32_t regs[4])
    {
        uint64_t features;
        if (!vp_core_detect_cpu_features(&features))
            return VP_WARN_CPU_UNSUPPORTED;
        if (mask == nullptr)
            return VP_ERR_NULL_PTR;
        // Saved before the next line overwrites it, since the choice of leaf below depends on it.
        const uint64_t request = *mask;
        *mask = features;
        if (regs != nullptr)
        {
            if (request == VP_CPUID_REQUEST_TAG)
                vp_core_cpuid(regs, static_cast<int>(regs[0]), static_cast<int>(regs[2]));
            else
                vp_core_cpuid(regs, 1, 0);
        }
        return VP_OK;
    }

    int vp_core_store_enabled_features(uint64_t mask)
    {
        vp_enabled_features.store(mask, std::memory_order_relaxed);
        return 1;
    }

    VpStatus vp_core_set_enabled_features(uint64_t mask)
    {
        vp_core_store_enabled_features(mask);
        return VP_OK;
    }

    // Returns 0 only for the AVX code while vp_avx_allowed is 0; any other code counts as allowed.
    int vp_core_is_feature_allowed(int code)
    {
        return code == avxFeatureCode && vp_avx_allowed.load(std::memory_order_relaxed) == 0 ? 0 : 1;
    }

    VpStatus vp_core_select_cpu_class(void)
    {
        struct Choice
        {
            VpCpuClass cls;
            uint64_t enabledMask;
            int32_t lowPower;
            VpStatus status;
        };

        // Has to be initialised, because vp_core_get_cpu_features reads the mask as a request
        // before it writes the features.
        uint64_t m = 0;
        Choice c;
        // The tests below run from the most capable class down and the first match wins. AVX that
        // is disallowed, or whose registers the OS does not save, falls through to the SSE4.1
        // test. That test precedes the MOVBE one, so a processor with both gets the SSE4.1 class.
        const VpStatus detected = vp_core_get_cpu_features(&m, nullptr);
        if (detected != VP_OK)
            c = {VP_CPU_SSE2, ~0ull, 0, detected}; // the enabled mask is set below
        else if ((m & VP_FEAT_AVX) && (m & VP_FEAT_OS_YMM) && vp_core_is_feature_allowed(avxFeatureCode))
            c = {VP_CPU_AVX, avxClassFeatures, 0, VP_OK};
        else if (m & VP_FEAT_SSE41)
            c = {VP_CPU_SSE41, sse41ClassFeatures, 0, VP_OK};
        else if ((m & VP_FEAT_MOVBE) && (m & VP_FEAT_SSSE3))
            c = {VP_CPU_SSSE3_MOVBE, ssse3MovbeClassFeatures, 1, VP_OK};
        else if (m & VP_FEAT_SSSE3)
            c = {VP_CPU_SSSE3, ssse3ClassFeatures, 0, VP_OK};
        else if (m & VP_FEAT_SSE3)
            c = {VP_CPU_SSE3, sse3ClassFeatures, 0, VP_OK};
        else
            c = {VP_CPU_SSE2, sse2ClassFeatures, 0, VP_WARN_CPU_UNSUPPORTED};

        // Detected features are cut down to what the class enables: 0xCFF in the SSE4.1 class
        // becomes 0xCDF, losing MOVBE. After a failed detection m is still 0, so the baseline mask
        // is used instead of the intersection.
        const uint64_t enabled = detected != VP_OK ? sse2ClassFeatures : (m & c.enabledMask);
        vp_cpu_class.store(c.cls, std::memory_order_relaxed);
        vp_cpu_low_power.store(c.lowPower, std::memory_order_relaxed);
        vp_core_set_enabled_features(enabled);

        // Checked after the class and masks are stored, so a processor from another vendor still
        // gets the class its features allow. The vendor warning then replaces whatever status the
        // choice carried.
        if (!vp_cpu_has_cpuid() || !vp_cpu_is_genuine_intel())
            return VP_WARN_CPU_VENDOR;
        return c.status;
    }

    // May be called again; the choice is then remade from the cached feature mask and the current
    // vp_avx_allowed.
    VpStatus vp_core_init(void)
    {
        return vp_core_select_cpu_class();
    }
}
