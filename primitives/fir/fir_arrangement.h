// How a class arranges the reversed taps of a FIR state and runs its direct form over them: its lane count,
// its tap arrangement and its direct-form call. The wiring row names the one a class uses (`FirDirect`)
// with the class's direct-form kernels.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "fir/fir_state.h"

namespace vpk::VP_CLASS_NS::fir
{
// How a class arranges its reversed taps.
enum class Arrangement
{
    OneCopy,    // classes 0, 1: one reversed copy
    FourCopies, // classes 2 to 4: four rows, copy j starting j floats into row j
    RowTable    // class 5: one reversed copy, then from float c8 on a table of T+7 rows of 8 lanes
};

// Floats per row of the four shifted copies, and the offset of the class-5 row table (in floats).
inline int64_t rowLenC4(int64_t taps)
{
    return 4 * ((taps + 6) / 4);
}
inline int64_t tableOffsetC8(int64_t taps)
{
    return 8 * ((taps + 16) / 8);
}

// One reversed copy: every filter reads the replicated taps.
template <auto directKernel> struct OneCopyDirect
{
    static constexpr int32_t kLanes = 4;
    static constexpr Arrangement kArrangement = Arrangement::OneCopy;
    static void direct(const VpFirState* st, const float* p, float* dst, int32_t count)
    {
        directKernel(st->taps_replicated, p, dst, count, st->taps_len, 0);
    }
};

// Short filters read the replicated taps; long ones the four shifted copies, with aligned loads, each
// source quad serving four outputs.
template <auto directKernel> struct FourCopiesDirect
{
    static constexpr int32_t kLanes = 4;
    static constexpr Arrangement kArrangement = Arrangement::FourCopies;
    static void direct(const VpFirState* st, const float* p, float* dst, int32_t count)
    {
        if (st->taps_len <= 31)
            directKernel(st->taps_replicated, p, dst, count, st->taps_len, 0);
        else
            directKernel(st->taps_reversed, p, dst, count, st->taps_len, 1);
    }
};

// Short filters read the replicated taps (eight lanes); long ones the row table through `rowKernel`: one
// row load serves 32 outputs.
template <auto directKernel, auto rowKernel> struct RowTableDirect
{
    static constexpr int32_t kLanes = 8;
    static constexpr Arrangement kArrangement = Arrangement::RowTable;
    static void direct(const VpFirState* st, const float* p, float* dst, int32_t count)
    {
        const int32_t t = st->taps_len;
        if (t <= 31)
            directKernel(st->taps_replicated, p, dst, count, t, 0);
        else
            rowKernel(st->taps_reversed + tableOffsetC8(t), p, dst, count, t, 1);
    }
};
} // namespace vpk::VP_CLASS_NS::fir
