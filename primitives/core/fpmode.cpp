// Flush-to-zero and denormals-are-zero switches of the calling thread's MXCSR.
#include "core/cpu.h"

namespace
{
// Enabling flush-to-zero also masks underflow and reports its earlier mask bit through saved;
// disabling takes that value back to decide whether to unmask it, so the two calls belong
// together. Both switches check processor support before touching MXCSR.
constexpr uint32_t kFlushToZero = 0x8000;
constexpr uint32_t kDenormalsAreZero = 0x40;
constexpr uint32_t kExceptionMasks = 0x1F80;
constexpr uint32_t kUnderflowMask = 0x800;
} // namespace

extern "C"
{
    VpStatus vp_core_set_flush_to_zero(int32_t flag, int32_t* saved)
    {
        if (!vp_cpu_has_cpuid() || !vp_cpu_has_sse())
            return VP_ERR_CPU_FEATURE;

        if (flag != 0)
        {
            const uint32_t masks = vp_cpu_get_mxcsr() & kExceptionMasks;
            // Underflow must be masked while flushing, or every flushed result would trap.
            vp_cpu_set_mxcsr_bits(kFlushToZero | masks | kUnderflowMask, kFlushToZero | kExceptionMasks);
            if (saved != nullptr)
                *saved = static_cast<int32_t>(masks & kUnderflowMask);
            return VP_OK;
        }

        vp_cpu_set_mxcsr_bits(0, kFlushToZero);
        // Zero means underflow was unmasked before enabling, so its trap returns; 0x800 or a null
        // pointer leaves the mask alone.
        if (saved != nullptr && *saved == 0)
            vp_cpu_set_mxcsr_bits(0, kUnderflowMask);
        return VP_OK;
    }

    VpStatus vp_core_set_denormals_are_zero(int32_t flag)
    {
        // SSE alone is not enough, since setting an unsupported MXCSR bit faults.
        if (!vp_cpu_has_cpuid() || !vp_cpu_has_sse() || !vp_cpu_has_daz())
            return VP_ERR_CPU_FEATURE;
        vp_cpu_set_mxcsr_bits(flag != 0 ? kDenormalsAreZero : 0, kDenormalsAreZero);
        return VP_OK;
    }

    int32_t vp_core_noop_flag(int32_t)
    {
        return 1;
    }
}
