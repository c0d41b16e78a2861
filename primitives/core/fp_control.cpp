// Floating-point control of the calling thread: MXCSR access and the x87 control and status words, raw
// and in the abstract VpFpFlags encoding, and the bit tests of a double. Processor detection is in cpu.cpp.
#include "core/cpu.h"

#include <cstring>
#include <xmmintrin.h>

namespace
{
// Saves, merges and restores the SSE and x87 floating-point settings. Small helpers move the raw
// x87 words through memory, translators convert between word bits and VpFpFlags, and the entry
// points combine them, mostly as read, merge under a mask, write. SSE and x87 keep separate state,
// so changing one leaves the other as it was. Setters that return a value hand back the old word
// for a later restore, except vp_cpu_control_x87, which returns the merged flags.
uint16_t readX87Control()
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// Unmasking an exception whose status flag is already set makes a later x87 instruction trap, so
// clear the status before enabling traps.
void writeX87Control(uint16_t cw)
{
    asm volatile("fldcw %0" : : "m"(cw));
}

uint16_t readX87Status()
{
    uint16_t sw;
    asm volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

// Exception bits of the x87 words (bit 0..5) and their VpFpFlags counterparts.
constexpr uint32_t kExceptionFlags[6] = {VP_FP_INVALID,  VP_FP_DENORMAL,  VP_FP_ZERODIVIDE,
                                         VP_FP_OVERFLOW, VP_FP_UNDERFLOW, VP_FP_INEXACT};

VpFpFlags exceptionsToFlags(uint32_t word)
{
    VpFpFlags f = 0;
    for (int i = 0; i < 6; ++i)
        if (word & (1u << i))
            f |= kExceptionFlags[i];
    return f;
}

// The default control word 0x037F yields 0x8001F: all six masks, rounding 0, and 64-bit precision,
// which has no flag of its own.
VpFpFlags controlToFlags(uint32_t cw)
{
    VpFpFlags f = exceptionsToFlags(cw & 0x3F);
    f |= ((cw >> 10) & 3u) * 0x100;
    switch ((cw >> 8) & 3u)
    {
    case 0:
        f |= VP_FP_PRECISION_24;
        break;
    case 2:
        f |= VP_FP_PRECISION_53;
        break;
    default:
        break; // 64 bits, and the reserved value, read as 0
    }
    if (cw & 0x1000)
        f |= VP_FP_INFINITY;
    return f;
}

// Goes back from controlToFlags for the bits that one models: precision 0 becomes field value 3,
// so 0x8001F gives 0x033F.
uint32_t flagsToControl(VpFpFlags f)
{
    uint32_t cw = 0;
    for (int i = 0; i < 6; ++i)
        if (f & kExceptionFlags[i])
            cw |= 1u << i;
    cw |= ((f & VP_FP_ROUNDING_MASK) / 0x100) << 10;
    switch (f & VP_FP_PRECISION_MASK)
    {
    case 0:
        cw |= 3u << 8;
        break;
    case VP_FP_PRECISION_53:
        cw |= 2u << 8;
        break;
    default:
        break; // 24 bits
    }
    if (f & VP_FP_INFINITY)
        cw |= 0x1000;
    return cw;
}
} // namespace

extern "C"
{
    uint32_t vp_cpu_get_mxcsr(void)
    {
        return _mm_getcsr();
    }

    void vp_cpu_load_mxcsr(uint32_t value)
    {
        _mm_setcsr(value);
    }

    uint32_t vp_cpu_reset_mxcsr(void)
    {
        const uint32_t old = _mm_getcsr();
        // Masks all six exceptions, clears their sticky flags, rounds to nearest and switches
        // flush-to-zero and denormals-are-zero off.
        _mm_setcsr(0x1F80);
        return old;
    }

    uint32_t vp_cpu_set_mxcsr_bits(uint32_t value, uint32_t mask)
    {
        const uint32_t old = _mm_getcsr();
        _mm_setcsr((old & ~mask) | (value & mask));
        return old;
    }

    // The value must already sit in bits 13 and 14, because it is ORed in without masking; 0x6000
    // selects truncation.
    uint32_t vp_cpu_set_mxcsr_rounding(uint32_t value)
    {
        const uint32_t old = _mm_getcsr();
        if ((old & 0x6000) != value)
            _mm_setcsr((old & ~0x6000u) | value);
        return old;
    }

    uint32_t vp_cpu_set_x87_control(uint32_t value, uint32_t mask)
    {
        const uint16_t old = readX87Control();
        writeX87Control(static_cast<uint16_t>((old & ~mask) | (value & mask)));
        return old;
    }

    uint32_t vp_cpu_get_x87_control(void)
    {
        return readX87Control();
    }

    uint32_t vp_cpu_get_x87_status(void)
    {
        return readX87Status();
    }

    uint32_t vp_cpu_clear_x87_status(void)
    {
        const uint16_t sw = readX87Status();
        asm volatile("fnclex");
        return sw;
    }

    // Unlike vp_cpu_set_x87_control, this does not mask value, so its bits must lie within mask.
    // The write is skipped when the field already matches.
    void vp_cpu_set_x87_control_bits(uint32_t value, uint32_t mask)
    {
        const uint16_t old = readX87Control();
        if ((old & mask) != value)
            writeX87Control(static_cast<uint16_t>((old & ~mask) | value));
    }

    void vp_cpu_load_x87_control(uint32_t value)
    {
        writeX87Control(static_cast<uint16_t>(value));
    }

    VpFpFlags vp_cpu_control_x87(VpFpFlags value, VpFpFlags mask)
    {
        // Merging is done on flags, not raw bits; a mask of 0 therefore returns the current
        // settings.
        const VpFpFlags merged = (value & mask) | (controlToFlags(readX87Control()) & ~mask);
        writeX87Control(static_cast<uint16_t>(flagsToControl(merged)));
        return merged;
    }

    VpFpFlags vp_cpu_get_x87_status_flags(void)
    {
        return exceptionsToFlags(readX87Status() & 0x3F);
    }

    VpFpFlags vp_cpu_clear_x87_status_flags(void)
    {
        const VpFpFlags f = vp_cpu_get_x87_status_flags();
        // Comes after the read because it erases the flags being returned.
        asm volatile("fnclex");
        return f;
    }

    int vp_cpu_is_nan_f64(double x)
    {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        // The fraction test separates NaN from infinity: 0x7FF0000000000000 has an all-ones
        // exponent but a zero fraction and gives 0.
        return ((b >> 52) & 0x7FF) == 0x7FF && (b & 0xFFFFFFFFFFFFFull) != 0 ? 1 : 0;
    }

    int vp_cpu_is_finite_f64(double x)
    {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return ((b >> 52) & 0x7FF) == 0x7FF ? 0 : 1;
    }
}
