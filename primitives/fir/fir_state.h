// The FIR state record of every FIR kind, and the internal kernels of the FIR family. Internal: not part
// of vp.h. One 32-byte aligned block holds the record and, from the first 32-byte boundary after it, every
// area a filter call needs (tap arrangements, history, taps spectrum, FFT work buffer, overlap-save block),
// so filtering never allocates.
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

extern "C"
{
    // Members of every class group: tags sse2 (classes 0-1), ssse3 (2-3), sse41 (4), avx (5); each
    // signature is written once, on the sse2 member.
    VpStatus vpk_fir_create_f32_sse2(VpFirState** state, const float* taps, int32_t tapsLen,
                                     const float* delayLine, int32_t kind);
    decltype(vpk_fir_create_f32_sse2) vpk_fir_create_f32_ssse3, vpk_fir_create_f32_sse41,
        vpk_fir_create_f32_avx;
    void vpk_fir_direct_f32_sse2(const float* taps, const float* src, float* dst, int32_t count,
                                 int32_t tapsLen, int32_t layout);
    decltype(vpk_fir_direct_f32_sse2) vpk_fir_direct_f32_ssse3, vpk_fir_direct_f32_sse41,
        vpk_fir_direct_f32_avx;
    VpStatus vpk_fir_fft_forward_packed_f32_sse2(const float* src, float* dst, const VpFftSpec* spec,
                                                 void* work);
    decltype(vpk_fir_fft_forward_packed_f32_sse2) vpk_fir_fft_forward_packed_f32_ssse3,
        vpk_fir_fft_forward_packed_f32_sse41, vpk_fir_fft_forward_packed_f32_avx;
    VpStatus vpk_fir_fft_inverse_packed_f32_sse2(const float* src, float* dst, const VpFftSpec* spec,
                                                 void* work);
    decltype(vpk_fir_fft_inverse_packed_f32_sse2) vpk_fir_fft_inverse_packed_f32_ssse3,
        vpk_fir_fft_inverse_packed_f32_sse41, vpk_fir_fft_inverse_packed_f32_avx;
    VpStatus vpk_fir_mul_packed_spectrum_f32_sse2(const float* factor, float* spectrum, int32_t n);
    decltype(vpk_fir_mul_packed_spectrum_f32_sse2) vpk_fir_mul_packed_spectrum_f32_ssse3,
        vpk_fir_mul_packed_spectrum_f32_sse41, vpk_fir_mul_packed_spectrum_f32_avx;
    void vpk_fir_mul_inplace_c32_sse2(const VpComplexF32* factor, VpComplexF32* target, uint32_t count);
    decltype(vpk_fir_mul_inplace_c32_sse2) vpk_fir_mul_inplace_c32_ssse3, vpk_fir_mul_inplace_c32_sse41,
        vpk_fir_mul_inplace_c32_avx;
    void vpk_fir_mul_c32_sse2(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst,
                              uint32_t count);
    decltype(vpk_fir_mul_c32_sse2) vpk_fir_mul_c32_ssse3, vpk_fir_mul_c32_sse41, vpk_fir_mul_c32_avx;

    // Complex float32 kernels (no filter operation runs them). Direct form: `records` holds 8 floats per
    // tap (h.re x4, -h.im, h.im, -h.im, h.im), src count + taps - 1 samples. Multi-rate block: `areas` the
    // real rows then, 4a slots of 2s floats later, the imaginary rows; `table` byte offsets; returns the
    // sample index a following call continues from. Class 5 has only the multi-rate kernel.
    void vpk_fir_direct_c32_sse2(const float* records, const VpComplexF32* src, VpComplexF32* dst,
                                 int32_t count, int32_t taps);
    decltype(vpk_fir_direct_c32_sse2) vpk_fir_direct_c32_ssse3, vpk_fir_direct_c32_sse41;
    int64_t vpk_fir_mr_block_c32_sse2(const float* areas, const VpComplexF32* base, VpComplexF32* dst,
                                      int32_t count, const int32_t* table, int32_t a, int32_t start,
                                      int32_t b, int32_t s);
    decltype(vpk_fir_mr_block_c32_sse2) vpk_fir_mr_block_c32_ssse3, vpk_fir_mr_block_c32_sse41,
        vpk_fir_mr_block_c32_avx;

    // Multi-rate kind: the routine of each mode (checks nothing, returns VP_OK) and its 4-lane block
    // kernel, whose count is a multiple of 4. Modes 1 and 3 walk `table` up to `tableEnd` (the extra advance
    // per period) from window start `start` and return the running start; mode 2 reads output j at
    // start + j step past `base` and returns start + count step.
    VpStatus vpk_fir_mr_filter_mode1_f32_sse2(VpFirState* state, const float* src, float* dst, int32_t n);
    decltype(vpk_fir_mr_filter_mode1_f32_sse2) vpk_fir_mr_filter_mode1_f32_ssse3,
        vpk_fir_mr_filter_mode1_f32_sse41, vpk_fir_mr_filter_mode1_f32_avx, vpk_fir_mr_filter_mode2_f32_sse2,
        vpk_fir_mr_filter_mode2_f32_ssse3, vpk_fir_mr_filter_mode2_f32_sse41, vpk_fir_mr_filter_mode2_f32_avx,
        vpk_fir_mr_filter_mode3_f32_sse2, vpk_fir_mr_filter_mode3_f32_ssse3,
        vpk_fir_mr_filter_mode3_f32_sse41, vpk_fir_mr_filter_mode3_f32_avx;
    int32_t vpk_fir_mr_block_mode1_f32_sse2(const float* taps, const float* base, float* dst, int32_t count,
                                            const int32_t* table, const int32_t* tableEnd, int32_t start,
                                            int32_t groupTaps);
    decltype(vpk_fir_mr_block_mode1_f32_sse2) vpk_fir_mr_block_mode1_f32_ssse3,
        vpk_fir_mr_block_mode1_f32_sse41, vpk_fir_mr_block_mode1_f32_avx, vpk_fir_mr_block_mode3_f32_sse2,
        vpk_fir_mr_block_mode3_f32_ssse3, vpk_fir_mr_block_mode3_f32_sse41, vpk_fir_mr_block_mode3_f32_avx;
    int32_t vpk_fir_mr_block_mode2_f32_sse2(const float* taps, const float* base, float* dst, int32_t count,
                                            int32_t start, int32_t tapsLen, int32_t step);
    decltype(vpk_fir_mr_block_mode2_f32_sse2) vpk_fir_mr_block_mode2_f32_ssse3,
        vpk_fir_mr_block_mode2_f32_sse41, vpk_fir_mr_block_mode2_f32_avx;

    // Class 5's row-table kernel (filters of 32 taps and more); `taps` points at the row table.
    void vpk_fir_direct_shifted_f32_avx(const float* taps, const float* src, float* dst, int32_t count,
                                        int32_t tapsLen, int32_t layout);
}
