// Kernels of the data-movement and arithmetic families that other files (and other families) call
// directly. They make no argument checks: the caller has made them. Internal: not part of vp.h. The kernels
// of further element types and the byte moves, which every class owns alike, are in the generated
// data_typed.h and move_bytes.h.
#pragma once

#include <cstdint>

#include "basic/data_typed.h"
#include "basic/move_bytes.h"
#include "vp.h"

extern "C"
{
    // Pattern fills: (pattern, dst, element count) -> dst.
    void* vpk_vec_fill_pattern32_sse2(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern32_ssse3(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern32_sse41(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern64_sse2(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern64_ssse3(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern64_sse41(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern64_avx(const void* pattern, void* dst, uint32_t count);

    // Byte zeroing: (dst, byte count) -> dst.
    void* vpk_vec_zero_bytes_sse2(void* dst, uint64_t bytes);
    void* vpk_vec_zero_bytes_ssse3(void* dst, uint64_t bytes);
    void* vpk_vec_zero_bytes_movbe(void* dst, uint64_t bytes);
    void* vpk_vec_zero_bytes_sse41(void* dst, uint64_t bytes);
    void* vpk_vec_zero_bytes_avx(void* dst, uint64_t bytes);
    void* vpk_vec_zero_nt_bytes_avx(void* dst, uint64_t bytes);
    void* vpk_vec_fill_f32_avx(uint32_t valueBits, float* dst, int32_t len);
    void* vpk_vec_fill_nt_f32_avx(uint32_t valueBits, float* dst, int32_t len);
    // Class-5 fills of int16 and byte arrays (value, dst, element count) -> dst.
    void* vpk_vec_fill_s16_avx(uint16_t value, int16_t* dst, int32_t len);
    void* vpk_vec_fill_u8_avx(uint8_t value, uint8_t* dst, int32_t len);

    // Byte copies of non-overlapping arrays: (src, dst, byte count) -> dst.
    void* vpk_vec_copy_bytes_sse2(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_bytes_ssse3(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_nt_bytes_ssse3(const void* src, void* dst,
                                      uint64_t bytes); // the class-4 kernel, for class 2
    void* vpk_vec_copy_bytes_sse41(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_bytes_avx(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_nt_bytes_avx(const void* src, void* dst, uint64_t bytes);

    // In-place multiply by a value, classes 0-4 (value, data, count >= 1); the class-2 FFT scaling calls the
    // first directly.
    void vpk_vec_mul_scalar_inplace_f32_sse2(float value, float* data, int32_t count);
    void vpk_vec_mul_scalar_inplace_f32_ssse3(float value, float* data, int32_t count);

    // Float32 subtract loop of classes 2-3 used by their complex subtract; (src, srcdst, float count).
    VpStatus vpk_vec_sub_inplace_c32_ssse3(const float* src, float* srcDst, int32_t count);
}
