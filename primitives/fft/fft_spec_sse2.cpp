// FFT spec records of processor classes 0-1 (sizes, initialisation, create), and the free and buffer-size
// queries every class's records share.
#include "core/dispatch_tables.h"
#include "fft/fft_records_class.inc"

namespace
{
template <void (*Release)(void*)> VpStatus freeRecord(VpFftSpec* spec, int32_t kind)
{
    if (spec == nullptr)
        return VP_ERR_NULL_PTR;
    if (spec->kind != kind)
        return VP_ERR_CONTEXT;
    spec->kind = 0;
    if (spec->owns_memory == 1)
        Release(spec);
    return VP_OK;
}

VpStatus bufferSize(const VpFftSpec* spec, int32_t* size, int32_t kind)
{
    if (size == nullptr || spec == nullptr)
        return VP_ERR_NULL_PTR;
    if (spec->kind != kind)
        return VP_ERR_CONTEXT;
    *size = spec->work_buffer_size > 0 ? spec->work_buffer_size + 32 : 0;
    return VP_OK;
}
} // namespace

extern "C"
{
    VpStatus vp_fft_real_free_f32_sse2(VpFftSpec* spec)
    {
        return freeRecord<vp_free_sse2>(spec, VP_CTX_FFT_REAL_F32);
    }

    VpStatus vp_fft_real_free_f32_movbe(VpFftSpec* spec)
    {
        return freeRecord<vp_free_ssse3>(spec, VP_CTX_FFT_REAL_F32);
    }

    VpStatus vp_fft_complex_free_c32_sse2(VpFftSpec* spec)
    {
        return freeRecord<vp_free_sse2>(spec, VP_CTX_FFT_COMPLEX_C32);
    }

    VpStatus vp_fft_complex_free_c32_movbe(VpFftSpec* spec)
    {
        return freeRecord<vp_free_ssse3>(spec, VP_CTX_FFT_COMPLEX_C32);
    }

    VpStatus vp_fft_real_get_buffer_size_f32_any(const VpFftSpec* spec, int32_t* size)
    {
        return bufferSize(spec, size, VP_CTX_FFT_REAL_F32);
    }

    VpStatus vp_fft_complex_get_buffer_size_c32_any(const VpFftSpec* spec, int32_t* size)
    {
        return bufferSize(spec, size, VP_CTX_FFT_COMPLEX_C32);
    }
}
