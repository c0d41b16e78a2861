// Names one class's FFT copy for the packed transforms (fir_spectral.h): its group in
// vp_tab_fir_fft_kernels, the complex-order limits of its unrolled and fused mixed-radix kernels, the
// complex order of its separate bit reversal (-1: none), its kernels, and the allocator and scaling of the
// FIR's own class. Used inside an anonymous namespace of a per-class file.
#pragma once

#include "core/dispatch_tables.h"
#include "fft/fft_kernels.h"

// Builds a stateless struct whose static methods forward to the kernels picked by pasting a
// suffix, so a template can take one processor class's FFT set as a type argument. The suffixes
// are separate: fft picks the transforms, heap the allocator and own the scaling, so a class can
// borrow another's FFT and still use its own multiply. Operands of ## are not macro-expanded, so
// these three must be literal suffixes. The permuted transforms work on d alone and take no
// bit-reversal table, unlike mixedForward and mixedInverse; that reordering is left to bitrev or
// bitrevInplace. The expansion already ends in a semicolon.
#define VPK_FIR_FFT_COPY(Name, fft, heap, own, group, smallMax, fusedMax, permutedOrder)                     \
    struct Name                                                                                              \
    {                                                                                                        \
        static constexpr int kGroup = group;                                                                 \
        static constexpr int32_t kSmallComplexMax = smallMax;                                                \
        static constexpr int32_t kFusedMax = fusedMax;                                                       \
        static constexpr int32_t kPermutedOrder = permutedOrder;                                             \
        static void* malloc(int32_t n) { return vp_malloc_##heap(n); }                                       \
        static void free(void* p) { vp_free_##heap(p); }                                                     \
        static void mulScalar(float f, float* p, int32_t n) { vp_mul_scalar_inplace_f32_##own(f, p, n); }    \
        static void mixedForward(const VpComplexF32* s, VpComplexF32* d, int32_t n, const float* t,          \
                                 const int32_t* b, void* w)                                                  \
        {                                                                                                    \
            vpk_fft_mixed_radix_forward_c32_##fft(s, d, n, t, b, w);                                         \
        }                                                                                                    \
        static void mixedInverse(const VpComplexF32* s, VpComplexF32* d, int32_t n, const float* t,          \
                                 const int32_t* b, void* w)                                                  \
        {                                                                                                    \
            vpk_fft_mixed_radix_inverse_c32_##fft(s, d, n, t, b, w);                                         \
        }                                                                                                    \
        static void bitrevInplace(VpComplexF32* d, int32_t n, const int32_t* b)                              \
        {                                                                                                    \
            vpk_fft_bitrev_inplace_c32_##fft(d, n, b);                                                       \
        }                                                                                                    \
        static void bitrev(const VpComplexF32* s, VpComplexF32* d, int32_t n, const int32_t* b)              \
        {                                                                                                    \
            vpk_fft_bitrev_c32_##fft(s, d, n, b);                                                            \
        }                                                                                                    \
        static void permutedForward(VpComplexF32* d, int32_t n, const float* t, void* w, int32_t l)          \
        {                                                                                                    \
            vpk_fft_mixed_radix_forward_permuted_c32_##fft(d, n, t, w, l);                                   \
        }                                                                                                    \
        static void permutedInverse(VpComplexF32* d, int32_t n, const float* t, void* w, int32_t l)          \
        {                                                                                                    \
            vpk_fft_mixed_radix_inverse_permuted_c32_##fft(d, n, t, w, l);                                   \
        }                                                                                                    \
        static void largeForward(const VpFftSpec* sp, const VpComplexF32* s, VpComplexF32* d, int32_t c,     \
                                 void* w)                                                                    \
        {                                                                                                    \
            vpk_fft_large_forward_c32_##fft(sp, s, d, c, w);                                                 \
        }                                                                                                    \
        static void largeInverse(const VpFftSpec* sp, const VpComplexF32* s, VpComplexF32* d, int32_t c,     \
                                 void* w)                                                                    \
        {                                                                                                    \
            vpk_fft_large_inverse_c32_##fft(sp, s, d, c, w);                                                 \
        }                                                                                                    \
        static void post(float* d, int32_t n, const float* t)                                                \
        {                                                                                                    \
            vpk_fft_real_forward_post_f32_##fft(d, n, t);                                                    \
        }                                                                                                    \
        static void pre(const float* s, float* d, int32_t n, const float* t)                                 \
        {                                                                                                    \
            vpk_fft_real_inverse_pre_f32_##fft(s, d, n, t);                                                  \
        }                                                                                                    \
    };
