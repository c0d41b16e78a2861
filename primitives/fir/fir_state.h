// The FIR state record of every FIR kind; the family's internal kernels are fir_kernels.h (generated from
// kernels.txt). Internal: not part of vp.h. One 32-byte aligned block holds the record and, from the first
// 32-byte boundary after it, every area a filter call needs (tap arrangements, history, taps spectrum, FFT
// work buffer, overlap-save block), so filtering never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fft/fft_kernels.h"
#include "vp.h"

struct VpFirState
{
    int32_t kind;             // VpContextKind of the state
    float* taps_reversed;     // reversed taps in the arrangement of the creating class
    float* delay_line;        // last taps_len inputs, newest last; room behind them for staging
    int32_t taps_len;         // T >= 1
    int32_t mr_up_factor;     // multi-rate kinds only
    int32_t direct_split;     // blocks longer than this run the direct path in two pieces
    int32_t mr_down_factor;   // multi-rate kinds only
    int32_t mr_split_outputs; // multi-rate kind only
    VpFftSpec* fft_spec;      // real FFT of the overlap-save path, or null
    float* taps_spectrum;     // packed half spectrum of the zero-padded taps, or null
    int32_t fft_len;          // N, or -1 without FFT
    int32_t delay_offset;     // index of the oldest history sample in delay_line (0 after every call)
    int32_t* mr_offset_table; // multi-rate kind only
    float* taps_replicated;   // taps in natural order, each repeated over one vector (4 or 8 lanes)
    int32_t mr_group_taps;    // multi-rate kind only
    int32_t mr_mode;          // multi-rate kind only
    int32_t delay_len;        // samples loaded by set delay line
    float* fft_block;         // N floats of overlap-save block
    void* fft_work;           // FFT work buffer, or null when the spec needs none
    int32_t fft_work_size;    // bytes the buffer-size query gave (0 without FFT)
    void* scratch;            // spare area at the end of the block
    int32_t owns_memory;      // 1: free releases the block and the spec
    int32_t mr_input_start;   // second multi-rate kind only
    int32_t mr_output_start;  // second multi-rate kind only
};

static_assert(offsetof(VpFirState, kind) == 0, "the kind is the record's first field");

namespace vpk
{
enum : int32_t
{
    // Filters this long and longer carry an FFT; blocks this long and longer use it.
    kFirFftMinTaps = 64,
    kFirFftMinBlock = 512,
    // Quads (4 positions) of one chunk of the shifted-copy kernel: 17 quads of 4 rows stay in registers.
    kFirChunkQuads = 17,
};
} // namespace vpk
