// FFT variants of processor classes 2-5 that still run the class 0-1 implementation (same record layout,
// same algorithm): the transforms of classes 2-3 and the create operations of class 2.
#include "core/dispatch_tables.h"

// Defines FFT entry points for the ssse3 and movbe classes as plain forwarders to the sse2
// functions. Two macros paste the class tag into the function names, and the expansions at the end
// emit the definitions. Arguments and the returned status pass through untouched, so any checking
// of them happens in the sse2 callee. C linkage keeps each pasted name as the link symbol.
extern "C"
{
// The spec goes to the sse2 transform as it is, so it must have the record layout that code reads,
// whichever create function built it. With tag ssse3, vp_fft_real_forward_f32_ssse3 calls
// vp_fft_real_forward_f32_sse2. Keep line comments out of the body: the trailing backslashes would
// splice the following lines into them.
#define VPK_FFT_ALIAS_CLASS(tag)                                                                             \
    VpStatus vp_fft_real_forward_f32_##tag(const float* src, float* dst, const VpFftSpec* spec, void* work)  \
    {                                                                                                        \
        return vp_fft_real_forward_f32_sse2(src, dst, spec, work);                                           \
    }                                                                                                        \
    VpStatus vp_fft_real_inverse_f32_##tag(const float* src, float* dst, const VpFftSpec* spec, void* work)  \
    {                                                                                                        \
        return vp_fft_real_inverse_f32_sse2(src, dst, spec, work);                                           \
    }                                                                                                        \
    VpStatus vp_fft_complex_forward_c32_##tag(const VpComplexF32* src, VpComplexF32* dst,                    \
                                              const VpFftSpec* spec, void* work)                             \
    {                                                                                                        \
        return vp_fft_complex_forward_c32_sse2(src, dst, spec, work);                                        \
    }                                                                                                        \
    VpStatus vp_fft_complex_inverse_c32_##tag(const VpComplexF32* src, VpComplexF32* dst,                    \
                                              const VpFftSpec* spec, void* work)                             \
    {                                                                                                        \
        return vp_fft_complex_inverse_c32_sse2(src, dst, spec, work);                                        \
    }

// Kept apart from the transforms so that a class can take those without these. The spec written to
// out is the one the sse2 create function builds, which is what the forwarded transforms expect.
#define VPK_FFT_ALIAS_CREATE(tag)                                                                            \
    VpStatus vp_fft_real_create_f32_##tag(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)       \
    {                                                                                                        \
        return vp_fft_real_create_f32_sse2(out, order, flag, hint);                                          \
    }                                                                                                        \
    VpStatus vp_fft_complex_create_c32_##tag(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)    \
    {                                                                                                        \
        return vp_fft_complex_create_c32_sse2(out, order, flag, hint);                                       \
    }

    // Expand each macro once per tag, since a repeat would define the same external functions
    // twice. No semicolon is needed because the expansions are complete function definitions.
    VPK_FFT_ALIAS_CLASS(ssse3)
    VPK_FFT_ALIAS_CLASS(movbe)
    // Class 3's create variants are the class 0-1 ones with its own allocator (fft_spec_sse2.cpp).
    VPK_FFT_ALIAS_CREATE(ssse3)
}
