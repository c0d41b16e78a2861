// Kernels of the data-movement and arithmetic families that other files (and other families) call
// directly. They make no argument checks: the caller has made them. Internal: not part of vp.h.
#pragma once

#include <cstdint>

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
    // Pattern fills of 2- and 16-byte elements (no public operation reaches them).
    void* vpk_vec_fill_pattern16_sse2(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern16_ssse3(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern16_sse41(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern128_sse2(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern128_ssse3(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern128_sse41(const void* pattern, void* dst, uint32_t count);
    void* vpk_vec_fill_pattern128_avx(const void* pattern, void* dst, uint32_t count);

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

    // Reversals into a separate array (src, dst, element count) and in place (data, element count); no public
    // operation reaches them.
    void vpk_vec_reverse_u8_sse2(const uint8_t* src, uint8_t* dst, uint32_t n);
    decltype(vpk_vec_reverse_u8_sse2) vpk_vec_reverse_u8_ssse3, vpk_vec_reverse_u8_sse41,
        vpk_vec_reverse_u8_avx;
    void vpk_vec_reverse_s16_sse2(const int16_t* src, int16_t* dst, uint32_t n);
    decltype(vpk_vec_reverse_s16_sse2) vpk_vec_reverse_s16_ssse3, vpk_vec_reverse_s16_sse41,
        vpk_vec_reverse_s16_avx;
    void vpk_vec_reverse_inplace_u8_sse2(uint8_t* data, uint32_t n);
    decltype(vpk_vec_reverse_inplace_u8_sse2) vpk_vec_reverse_inplace_u8_ssse3,
        vpk_vec_reverse_inplace_u8_sse41, vpk_vec_reverse_inplace_u8_avx;
    void vpk_vec_reverse_inplace_s16_sse2(int16_t* data, uint32_t n);
    decltype(vpk_vec_reverse_inplace_s16_sse2) vpk_vec_reverse_inplace_s16_ssse3,
        vpk_vec_reverse_inplace_s16_sse41, vpk_vec_reverse_inplace_s16_avx;
    void vpk_vec_reverse_inplace_f32_sse2(float* data, uint32_t n);
    decltype(vpk_vec_reverse_inplace_f32_sse2) vpk_vec_reverse_inplace_f32_ssse3,
        vpk_vec_reverse_inplace_f32_sse41, vpk_vec_reverse_inplace_f32_avx;

    // Byte copies of non-overlapping arrays: (src, dst, byte count) -> dst.
    void* vpk_vec_copy_bytes_sse2(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_bytes_ssse3(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_nt_bytes_ssse3(const void* src, void* dst,
                                      uint64_t bytes); // the class-4 kernel, for class 2
    void* vpk_vec_copy_bytes_sse41(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_bytes_avx(const void* src, void* dst, uint64_t bytes);
    void* vpk_vec_copy_nt_bytes_avx(const void* src, void* dst, uint64_t bytes);

    // Overlap-safe byte moves: (src, dst, byte count).
    void vpk_vec_move_bytes_sse2(const void* src, void* dst, uint64_t bytes);
    void vpk_vec_move_bytes_ssse3(const void* src, void* dst, uint64_t bytes);
    void vpk_vec_move_bytes_sse41(const void* src, void* dst, uint64_t bytes);
    void vpk_vec_move_bytes_avx(const void* src, void* dst, uint64_t bytes);

    // In-place multiply by a value, classes 0-4 (value, data, count >= 1); the class-2 FFT scaling calls the
    // first directly.
    void vpk_vec_mul_scalar_inplace_f32_sse2(float value, float* data, int32_t count);
    void vpk_vec_mul_scalar_inplace_f32_ssse3(float value, float* data, int32_t count);

    // Complex float64 multiply-accumulate dst += a b over count (re, im) pairs, classes 0-4; no checks.
    void vpk_vec_mul_acc_c64_sse2(const double* a, const double* b, double* dst, int32_t count);
    decltype(vpk_vec_mul_acc_c64_sse2) vpk_vec_mul_acc_c64_ssse3, vpk_vec_mul_acc_c64_sse41;

    // Float32 subtract loop of classes 2-3 used by their complex subtract; (src, srcdst, float count).
    VpStatus vpk_vec_sub_inplace_c32_ssse3(const float* src, float* srcDst, int32_t count);
}
