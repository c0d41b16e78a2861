// The division kernels of further element types (div_typed_class.inc), for callers and tests. Array
// kernels return 1 when a divisor was zero; the division by one value makes no zero test (the caller has).
// No checks. Internal: not part of vp.h.
#pragma once

#include <cstdint>

// Divisors come first and numerators second, the reverse of how a quotient is read, so swapped
// arguments of one type compile silently. For c32 and c64, count is in complex elements, two array
// entries each. A scaled quotient is n / d times 2^-sf, rounded and then held to the range of q:
// with sf = 1, 100 over 8 is 6.25 and gives 6; with sf = 0, 100000 over 2 in the s32_by_s16 form
// saturates to 32767.
#define VP_DIV_TYPED_COMMON(tag)                                                                             \
    int vpk_vec_div_c32_##tag(const float* d, const float* n, float* q, int32_t count);                      \
    int vpk_vec_div_f64_##tag(const double* d, const double* n, double* q, int32_t count);                   \
    int vpk_vec_div_c64_##tag(const double* d, const double* n, double* q, int32_t count);                   \
    int vpk_vec_div_scaled_s32_##tag(const int32_t* d, const int32_t* n, int32_t* q, int32_t count,          \
                                     int32_t sf);                                                            \
    int vpk_vec_div_scaled_s32_by_s16_##tag(const int16_t* d, const int32_t* n, int16_t* q, int32_t count,   \
                                            int32_t sf);
// In the value_by forms the single value is the numerator and d holds the divisors; in the scalar
// forms the value is the divisor, so they return void and have no zero flag to report. The cs16
// value packs its real part in the low 16 bits: 3 - 2i is 0xFFFE0003.
#define VP_DIV_TYPED_MORE(tag)                                                                               \
    int vpk_vec_div_value_by_f32_##tag(const float* d, const float* value, float* q, int32_t count);         \
    int vpk_vec_div_scaled_s16_##tag(const int16_t* d, const int16_t* n, int16_t* q, int32_t count,          \
                                     int32_t sf);                                                            \
    int vpk_vec_div_scaled_cs16_##tag(const int16_t* d, const int16_t* n, int16_t* q, int32_t count,         \
                                      int32_t sf);                                                           \
    void vpk_vec_div_scalar_scaled_s16_##tag(const int16_t* src, int16_t value, int16_t* dst, int32_t count, \
                                             int32_t sf);                                                    \
    void vpk_vec_div_scalar_scaled_cs16_##tag(const int16_t* src, uint32_t value, int16_t* dst,              \
                                              int32_t count, int32_t sf);                                    \
    int vpk_vec_div_scaled_u8_##tag(const uint8_t* d, const uint8_t* n, uint8_t* q, int32_t count,           \
                                    int32_t sf);                                                             \
    void vpk_vec_div_scalar_scaled_u8_##tag(const uint8_t* src, uint8_t value, uint8_t* dst, int32_t count,  \
                                            int32_t sf);                                                     \
    int vpk_vec_div_value_by_u16_##tag(const uint16_t* d, uint16_t value, uint16_t* q, int32_t count);

// C linkage rules out overloading, so element type and class tag must both be part of each name.
extern "C"
{
    // The ssse3 tag gets the common set only; naming, say, vpk_vec_div_scaled_u8_ssse3 does not
    // compile against this header.
    VP_DIV_TYPED_COMMON(sse2)
    VP_DIV_TYPED_COMMON(ssse3)
    VP_DIV_TYPED_COMMON(sse41)
    VP_DIV_TYPED_MORE(sse2)
    VP_DIV_TYPED_MORE(sse41)
}

#undef VP_DIV_TYPED_COMMON
#undef VP_DIV_TYPED_MORE
