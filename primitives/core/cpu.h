// Processor-support routines: CPUID queries, the vendor check, MXCSR and x87 access, the FXSAVE test for
// denormals-are-zero, the time-stamp counter and the processor-information record. Internal.
#pragma once

#include <cstdint>

#include "vp.h"

extern "C"
{
    struct VpCpuInfo
    {
        uint32_t family, stepping, model, processorType, leaf1Edx, leaf2Eax, leaf2Edx, mmx, reserved, sse,
            sse2, multipleLogical, sse3, longMode, ssse3, coresPerPackage, sse41, sse42, extendedFamily,
            extendedModel, movbe, avx, osxsave;
    };

    // Abstract encoding of the x87 control and status words.
    typedef uint32_t VpFpFlags;
    enum : uint32_t
    {
        VP_FP_INVALID = 0x10,
        VP_FP_DENORMAL = 0x80000,
        VP_FP_ZERODIVIDE = 0x8,
        VP_FP_OVERFLOW = 0x4,
        VP_FP_UNDERFLOW = 0x2,
        VP_FP_INEXACT = 0x1,
        VP_FP_ROUNDING_MASK = 0x300,
        VP_FP_PRECISION_MASK = 0x30000,
        VP_FP_PRECISION_24 = 0x20000,
        VP_FP_PRECISION_53 = 0x10000,
        VP_FP_INFINITY = 0x40000,
    };

    int vp_cpu_has_cpuid(void);
    int vp_cpu_max_leaf(void);
    int vp_cpu_has_tsc(void);
    int vp_cpu_has_mmx(void);
    int vp_cpu_has_sse(void);
    int vp_cpu_has_sse2(void);
    int vp_cpu_has_multiple_logical(void);
    int vp_cpu_has_sse3(void);
    int vp_cpu_has_long_mode(void);
    int vp_cpu_has_ssse3(void);
    int vp_cpu_has_sse41(void);
    int vp_cpu_has_sse42(void);
    int vp_cpu_has_movbe(void);
    int vp_cpu_os_saves_ymm(void);
    int vp_cpu_cores_per_package(void);
    void vp_cpu_get_info(VpCpuInfo* info);
    uint64_t vp_cpu_read_tsc(void);
    int vp_cpu_is_genuine_intel(void);
    uint32_t vp_cpu_reset_mxcsr(void);
    uint32_t vp_cpu_set_x87_control(uint32_t value, uint32_t mask);
    uint32_t vp_cpu_get_x87_control(void);
    uint32_t vp_cpu_get_x87_status(void);
    uint32_t vp_cpu_clear_x87_status(void);
    uint32_t vp_cpu_set_mxcsr_bits(uint32_t value, uint32_t mask);
    uint32_t vp_cpu_get_mxcsr(void);
    int vp_cpu_is_nan_f64(double x);
    int vp_cpu_is_finite_f64(double x);
    uint32_t vp_cpu_set_mxcsr_rounding(uint32_t value);
    void vp_cpu_load_mxcsr(uint32_t value);
    int vp_cpu_has_daz(void);
    VpFpFlags vp_cpu_control_x87(VpFpFlags value, VpFpFlags mask);
    VpFpFlags vp_cpu_get_x87_status_flags(void);
    VpFpFlags vp_cpu_clear_x87_status_flags(void);
    void vp_cpu_set_x87_control_bits(uint32_t value, uint32_t mask);
    void vp_cpu_load_x87_control(uint32_t value);

    // Leaf-2 cache descriptors: {descriptor, size in bytes}, ended by descriptor 0, largest size first.
    struct VpCacheDescriptor
    {
        uint32_t descriptor;
        uint32_t size;
    };
    extern const VpCacheDescriptor vp_tab_cache_descriptors[];
    // {descriptor, size code}: size = (code >> 4) << ((code & 15) + 18); ended by descriptor 0.
    struct VpCacheSizeCode
    {
        uint8_t descriptor;
        uint8_t code;
    };
    extern const VpCacheSizeCode vp_tab_cache_size_codes[];
    int32_t vp_cpu_cache_size_from_descriptors(const VpCacheDescriptor* table);
}
