// Public interface of the vector primitives: shared types, status codes, context kinds and every public
// operation. Each operation is an entry point that forwards to the variant of the processor class chosen
// at start-up (vp_core_init).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
// C linkage switches off name mangling, so C and C++ callers link to the same symbols. It also
// rules out overloading, so each element type needs a function name of its own, such as
// vp_copy_f32 beside vp_copy_bytes.
extern "C"
{
#endif

    // ---- Status -------------------------------------------------------------------------------------------
    // 0 success; negative: an error, reported before anything is written; positive: a warning, the result was
    // written in full.
    typedef int32_t VpStatus;

    enum
    {
        VP_OK = 0,
        VP_WARN_SQRT_NEG = 3,
        VP_WARN_EVEN_MASK = 5,
        // This is a separate code from VP_ERR_DIV_BY_ZERO. By the sign rule 6 comes with a
        // complete result, while -10 means the destination was left untouched, so a caller testing
        // for "not VP_OK" would throw away valid output.
        VP_WARN_DIV_BY_ZERO = 6,
        VP_WARN_LN_ZERO = 7,
        VP_WARN_LN_NEG = 8,
        VP_WARN_CPU_VENDOR = 20,
        VP_WARN_CPU_UNSUPPORTED = 36,
        VP_WARN_CACHE_UNKNOWN = 37,
        VP_ERR_RELATION = -5,
        VP_ERR_SIZE = -6,
        VP_ERR_NULL_PTR = -8,
        VP_ERR_MEMORY = -9,
        VP_ERR_DIV_BY_ZERO = -10,
        VP_ERR_FFT_ORDER = -15,
        VP_ERR_FFT_FLAG = -16,
        VP_ERR_CONTEXT = -17,
        VP_ERR_IIR_ORDER = -25,
        VP_ERR_FIR_LENGTH = -26,
        VP_ERR_REL_FREQ = -27,
        VP_ERR_SAMPLE_PHASE = -30,
        VP_ERR_SAMPLE_FACTOR = -31,
        VP_ERR_KAISER_ALPHA = -39,
        VP_ERR_TONE_PHASE = -44,
        VP_ERR_TONE_FREQ = -45,
        VP_ERR_TONE_MAGNITUDE = -46,
        VP_ERR_CPU_FEATURE = -9998,
    };

    // ---- Processor classes and features -------------------------------------------------------------------
    typedef int32_t VpCpuClass;
    enum
    {
        // The numbers run from 0 without gaps. Classes 0 and 1 share one wiring row (sse2);
        // classes 2 to 5 read ssse3, movbe, sse41 and avx in that order.
        VP_CPU_SSE2 = 0,
        VP_CPU_SSE3 = 1,
        VP_CPU_SSSE3 = 2,
        VP_CPU_SSSE3_MOVBE = 3,
        VP_CPU_SSE41 = 4,
        VP_CPU_AVX = 5,
        // Must stay one above the last class: with 5 as the highest value, the valid range is 0 to
        // 5.
        VP_CPU_CLASS_COUNT = 6,
    };

    typedef uint64_t VpCpuFeature;
// Each feature is one bit, so masks combine with OR and test with AND: SSE, SSE2 and SSE3 together
// give 0x2 + 0x4 + 0x8 = 0xE. A new feature needs an unused bit, the next one being 0x2000.
#define VP_FEAT_MMX 0x1ull
#define VP_FEAT_SSE 0x2ull
#define VP_FEAT_SSE2 0x4ull
#define VP_FEAT_SSE3 0x8ull
#define VP_FEAT_SSSE3 0x10ull
#define VP_FEAT_MOVBE 0x20ull
#define VP_FEAT_SSE41 0x40ull
#define VP_FEAT_SSE42 0x80ull
#define VP_FEAT_AVX 0x100ull
// Kept apart from the AVX bit because AVX code faults unless the operating system saves the YMM
// registers, whatever the processor supports. Code using 256-bit registers needs both bits, 0x300.
#define VP_FEAT_OS_YMM 0x200ull
#define VP_FEAT_AES 0x400ull
#define VP_FEAT_PCLMULQDQ 0x800ull
#define VP_FEAT_FAMILY_0B_EXT 0x1000ull

// The eight bytes "getinfoa" in memory order: asks vp_core_get_cpu_features for the leaf in regs[0].
#define VP_CPUID_REQUEST_TAG 0x616F666E69746567ull

    // ---- Context kinds: the first field of every context record
    // --------------------------------------------
    typedef uint32_t VpContextKind;
    enum
    {
        VP_CTX_FFT_COMPLEX_C32 = 4,
        VP_CTX_FFT_REAL_F32 = 6,
        VP_CTX_FIR_F32 = 0x46493031,
        VP_CTX_FIR_MR_F32 = 0x46493033,
        VP_CTX_FIR_ALT_F32 = 0x46493333,
        VP_CTX_FIR_MR_ALT_F32 = 0x46493334,
        VP_CTX_IIR_F32 = 0x49493031,
        VP_CTX_IIR_BIQUAD_F32 = 0x49493032,
        VP_CTX_IIR_BIQUAD_ALT_F32 = 0x49493239,
        // The float32 and float64 IIR filters share the type VpIirState, so the compiler accepts a
        // state of the wrong precision. Only the kind stored in the record tells them apart, so
        // these values must stay distinct.
        VP_CTX_IIR_F64 = 0x49493133,
        VP_CTX_IIR_BIQUAD_F64 = 0x49493134,
    };

    // ---- Shared types -------------------------------------------------------------------------------------
    // Complex float32, real part first (8 bytes).
    typedef struct VpComplexF32
    {
        float re;
        float im;
    } VpComplexF32;

    // Context records; their layouts belong to their families.
    typedef struct VpFftSpec VpFftSpec;
    // An incomplete type for callers: they can hold a pointer but cannot size, copy or declare a
    // record, so records come from the create operations.
    typedef struct VpFirState VpFirState;
    typedef struct VpIirState VpIirState;

    // FFT scaling flags.
    enum
    {
        // A plain forward and inverse pair multiplies the data by N = 2^order, which is 8 for
        // order 3. The flag decides where the compensating factor goes: 1/8 on one side, 1/sqrt(8)
        // on both, or nowhere, leaving the data 8 times larger.
        VP_FFT_SCALE_FORWARD = 1,
        VP_FFT_SCALE_INVERSE = 2,
        VP_FFT_SCALE_SQRT = 4,
        VP_FFT_SCALE_NONE = 8,
    };

    // ---- Runtime: start-up, processor support, floating-point mode, allocation, cache
    // ----------------------
    VpStatus vp_core_init(void);
    VpStatus vp_core_select_cpu_class(void);
    // The array bound in a parameter is not enforced by the language; the caller must supply room
    // for four 32-bit words. An information request also reads regs[0], so it must be set before
    // the call.
    VpStatus vp_core_get_cpu_features(uint64_t* mask, uint32_t regs[4]);
    // Returns a plain int, as do the other feature helpers below, so the sign rule of VpStatus is
    // not declared for its result.
    int vp_core_detect_cpu_features(uint64_t* out);
    VpStatus vp_core_set_enabled_features(uint64_t mask);
    int vp_core_store_enabled_features(uint64_t mask);
    int vp_core_is_feature_allowed(int code);
    // Some CPUID leaves, 4 and 7 among them, return different data for each subleaf, so the
    // subleaf has to be given explicitly.
    void vp_core_cpuid(uint32_t regs[4], int leaf, int subleaf);

    // Flush-to-zero replaces subnormal results by zero, while denormals-are-zero does so for
    // subnormal operands. Both are bits of MXCSR, a register each thread has for itself, so a
    // setting does not reach other threads. Only this call has a parameter for a saved value.
    VpStatus vp_core_set_flush_to_zero(int32_t flag, int32_t* saved);
    VpStatus vp_core_set_denormals_are_zero(int32_t flag);
    int32_t vp_core_noop_flag(int32_t flag);

    void* vp_core_malloc(int32_t n);
    void vp_core_free(void* p);

    VpStatus vp_core_get_max_cache_size(int32_t* size);
    int64_t vp_core_probe_cache_leaf2(int per_core);

    // The processor class every entry point dispatches on (0 until vp_core_init has run).
    VpCpuClass vp_core_get_cpu_class(void);

    // ---- Public operations (dispatched) -------------------------------------------------------------------
    // Table order 0..73 is listed in primitives/core/dispatch.h.

    // Allocation: 32-byte aligned blocks.
    void* vp_malloc(int32_t n);
    // Allocation and release are wired in pairs by class, so a block must go back through the pair
    // that made it. Run vp_core_init before the first allocation: until then class 0 is in force,
    // and on a class-2 processor the release afterwards would belong to a different pair.
    void vp_free(void* p);

    // Fill, zero, copy, move, reverse.
    VpStatus vp_fill_f32(float value, float* dst, int32_t len);
    VpStatus vp_fill_c32(VpComplexF32 value, VpComplexF32* dst, int32_t len);
    VpStatus vp_zero_f32(float* dst, int32_t len);
    // The count is in bytes, not elements: clearing 5 floats takes n = 20 here but len = 5 in
    // vp_zero_f32.
    VpStatus vp_zero_bytes(void* dst, int32_t n);
    VpStatus vp_copy_f32(const float* src, float* dst, int32_t len);
    VpStatus vp_copy_bytes(const void* src, void* dst, int32_t n);
    VpStatus vp_move_f32(const float* src, float* dst, int32_t len);
    VpStatus vp_reverse_f32(const float* src, float* dst, int32_t len);

    // Element-wise arithmetic; in-place forms take (operand, operand-and-destination, count).
    VpStatus vp_add_inplace_f32(const float* src, float* srcDst, int32_t len);
    VpStatus vp_sub_inplace_f32(const float* src, float* srcDst, int32_t len);
    VpStatus vp_mul_inplace_f32(const float* src, float* srcDst, int32_t len);
    // The divisors come first, the reverse of how a quotient is written: 6 in srcDst with 2 in
    // divisors leaves 3. Swapping the arguments still compiles.
    VpStatus vp_div_inplace_f32(const float* divisors, float* srcDst, int32_t len);
    VpStatus vp_mul_scalar_inplace_f32(float value, float* srcDst, int32_t len);
    VpStatus vp_div_scalar_inplace_f32(float value, float* srcDst, int32_t len);

    // Complex arithmetic.
    VpStatus vp_mul_c32(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst, int32_t len);
    VpStatus vp_mul_inplace_c32(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len);
    // Adds to dst, so dst must hold valid values beforehand. With a = 1+2i and b = 3+4i the
    // product is -5+10i, and a dst of 1+1i becomes -4+11i.
    VpStatus vp_mul_acc_c32(const VpComplexF32* a, const VpComplexF32* b, VpComplexF32* dst, int32_t len);
    // Subtraction treats both parts alike, so classes 0 and 1 wire in the float32 loop, where 5
    // complex values are 10 floats. That depends on VpComplexF32 staying two adjacent floats
    // without padding.
    VpStatus vp_sub_inplace_c32(const VpComplexF32* src, VpComplexF32* srcDst, int32_t len);

    // Statistics.
    VpStatus vp_norm_l2_f32(const float* src, int32_t len, float* norm);
    VpStatus vp_sum_f32(const float* src, int32_t len, float* sum, int32_t hint);
    VpStatus vp_max_f32(const float* src, int32_t len, float* max);

    // Windows (in place).
    VpStatus vp_window_hamming_inplace_f32(float* p, int32_t n);
    // The samples are overwritten by their weighted values, so a second call on the same buffer
    // applies the window squared.
    VpStatus vp_window_hann_inplace_f32(float* p, int32_t n);
    VpStatus vp_window_bartlett_inplace_f32(float* p, int32_t n);
    VpStatus vp_window_blackman_inplace_f32(float* p, int32_t n, float alpha);
    VpStatus vp_window_kaiser_inplace_f32(float* p, int32_t n, float alpha);

    // Generators: destination and count first, then parameters and the caller's stream state.
    VpStatus vp_tone_f32(float* dst, int32_t len, float magnitude, float relFreq, float* phase, int32_t hint);
    VpStatus vp_random_uniform_f32(float* dst, int32_t len, float low, float high, int32_t* seed);
    VpStatus vp_random_gauss_f32(float* dst, int32_t len, float mean, float stdDev, int32_t* seed);

    // Integer-factor resampling.
    VpStatus vp_upsample_f32(const float* src, int32_t srcLen, float* dst, int32_t* dstLen, int32_t factor,
                             int32_t* phase);
    // The phase belongs to the caller because blocks need not hold whole groups: 7 samples at
    // factor 3 make two groups and leave one over, so the next block starts partway through a
    // group.
    VpStatus vp_downsample_f32(const float* src, int32_t srcLen, float* dst, int32_t* dstLen, int32_t factor,
                               int32_t* phase);

    // Elementary functions and conversions.
    VpStatus vp_clamp_below_f32(const float* src, float* dst, int32_t len, float level);
    VpStatus vp_clamp_above_f32(const float* src, float* dst, int32_t len, float level);
    VpStatus vp_clamp_above_inplace_f32(float* srcDst, int32_t len, float level);
    VpStatus vp_convert_f32_to_f64(const float* src, double* dst, int32_t len);
    // Narrowing loses precision, and magnitudes beyond about 3.4e38 have no finite float32 value.
    // The opposite conversion is exact.
    VpStatus vp_convert_f64_to_f32(const double* src, float* dst, int32_t len);
    VpStatus vp_abs_f32(const float* src, float* dst, int32_t len);
    VpStatus vp_exp_f32(const float* src, float* dst, int32_t len);
    // The codes for zero and negative input are warnings, so one bad element does not stop the
    // array; the status is what tells the caller that it occurred.
    VpStatus vp_ln_f32(const float* src, float* dst, int32_t len);
    VpStatus vp_square_f32(const float* src, float* dst, int32_t len);
    VpStatus vp_sqrt_f32(const float* src, float* dst, int32_t len);
    VpStatus vp_sqrt_inplace_f32(float* srcDst, int32_t len);
    VpStatus vp_polar_to_complex_f32(const float* magnitude, const float* phase, VpComplexF32* dst,
                                     int32_t len);
    VpStatus vp_phase_c32(const VpComplexF32* src, float* dst, int32_t len);
    VpStatus vp_magnitude_c32(const VpComplexF32* src, float* dst, int32_t len);
    VpStatus vp_real_imag_to_complex_f32(const float* re, const float* im, VpComplexF32* dst, int32_t len);

    // FFT: power-of-two real and complex transforms on spec records.
    VpStatus vp_fft_real_create_f32(VpFftSpec** pSpec, int32_t order, int32_t flag, uint32_t hint);
    // Use this rather than vp_free. Class 2 takes its FFT records from the class 0-1 allocator,
    // while its vp_free belongs to its own allocator, so the two are not interchangeable.
    VpStatus vp_fft_real_free_f32(VpFftSpec* spec);
    // The size is read from the spec, so the order is create, query, allocate the work buffer,
    // transform, free.
    VpStatus vp_fft_real_get_buffer_size_f32(const VpFftSpec* spec, int32_t* size);
    // Above order 4 a real transform of order m runs the complex path of order m - 1 and then
    // recombines the spectrum: 1024 reals (order 10) go through as 512 complex points. The inverse
    // does its recombination before the complex transform.
    VpStatus vp_fft_real_forward_f32(const float* src, float* dst, const VpFftSpec* spec, void* work);
    VpStatus vp_fft_real_inverse_f32(const float* src, float* dst, const VpFftSpec* spec, void* work);
    VpStatus vp_fft_complex_create_c32(VpFftSpec** pSpec, int32_t order, int32_t flag, uint32_t hint);
    VpStatus vp_fft_complex_free_c32(VpFftSpec* spec);
    VpStatus vp_fft_complex_get_buffer_size_c32(const VpFftSpec* spec, int32_t* size);
    VpStatus vp_fft_complex_forward_c32(const VpComplexF32* src, VpComplexF32* dst, const VpFftSpec* spec,
                                        void* work);
    VpStatus vp_fft_complex_inverse_c32(const VpComplexF32* src, VpComplexF32* dst, const VpFftSpec* spec,
                                        void* work);

    // FIR, median and single-bin DFT.
    VpStatus vp_fir_create_f32(VpFirState** pState, const float* taps, int32_t tapsLen,
                               const float* delayLine);
    VpStatus vp_fir_free_f32(VpFirState* state);
    VpStatus vp_fir_set_delay_line_f32(VpFirState* state, const float* delayLine);
    // The state is not const, unlike the FFT spec, because the delay line carries samples from one
    // block to the next. Give each signal its own state and pass its blocks in order.
    VpStatus vp_fir_filter_f32(const float* src, float* dst, int32_t len, VpFirState* state);
    // An even mask has no single middle element. VP_WARN_EVEN_MASK is positive, so such a call
    // still delivers output.
    VpStatus vp_median_filter_f32(const float* src, float* dst, int32_t len, int32_t maskSize);
    VpStatus vp_goertzel_f32(const float* src, int32_t len, VpComplexF32* out, float relFreq);

    // IIR filters of order N (transposed direct form II).
    VpStatus vp_iir_create_f32(VpIirState** pState, const float* taps, int32_t order, const float* delayLine);
    VpStatus vp_iir_free_f32(VpIirState* state);
    // No order is passed, so the array must match the order the state was created with.
    VpStatus vp_iir_set_taps_f32(const float* taps, VpIirState* state);
    // The transposed form needs one delay value per order. For order 2, y = b0 x + d0, then d0 =
    // b1 x - a1 y + d1 and d1 = b2 x - a2 y, so d0 has to be updated before d1.
    VpStatus vp_iir_set_delay_line_f32(VpIirState* state, const float* delayLine);
    VpStatus vp_iir_filter_f32(const float* src, float* dst, int32_t len, VpIirState* state);
    VpStatus vp_iir_create_f64(VpIirState** pState, const double* taps, int32_t order,
                               const double* delayLine);
    VpStatus vp_iir_free_f64(VpIirState* state);
    VpStatus vp_iir_set_taps_f64(const double* taps, VpIirState* state);
    VpStatus vp_iir_set_delay_line_f64(VpIirState* state, const double* delayLine);
    VpStatus vp_iir_filter_f64(const double* src, double* dst, int32_t len, VpIirState* state);

#ifdef __cplusplus
}
#endif
