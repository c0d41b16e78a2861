// FFT spec records of processor classes 0-1: sizes, table layout, create, free and the buffer-size queries.
#include <xmmintrin.h>

#include "core/dispatch_tables.h"
#include "fft/fft_kernels.h"
#include "fft/fft_spec_record.h"

namespace
{
using vpk::spec::checkSizeArgs;
using vpk::spec::createRecord;
using vpk::spec::sineBytes;

// Largest complex order whose transform runs through the medium kernels (above: the large driver).
constexpr int32_t kMediumLimit = 16;
// Largest complex order that the small kernels handle without tables.
constexpr int32_t kComplexSmallLimit = 5;
// First real order whose recombination twiddles take the two-level form.
constexpr int32_t kTwoLevelOrder = 19;

int32_t recombinationBytes(int32_t m)
{
    const int32_t n = int32_t{1} << m;
    return m < kTwoLevelOrder ? vpk::align32(8 * (n / 4)) : vpk::align32(8 * (n / 4096) + 8192);
}

// Complex part of a record of complex order n: sizes of the tables, init and work (without the
// 32 bytes of room for aligning the block and the header).
void complexPartSizes(int32_t n, int32_t* tables, int32_t* init, int32_t* work)
{
    const int32_t nc = int32_t{1} << n;
    if (n <= kMediumLimit)
    {
        *tables = vpk::align32(nc + 4) + vpk::align32(8 * nc + 8);
        *init = 0;
        *work = vpk::align32(8 * nc);
        return;
    }
    vpk_fft_large_sizes_sse2(n, tables, init, work);
}

// Lays out the complex tables of complex order n after the header; returns where the next table goes.
void* complexTables(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder)
{
    auto* area = reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(spec) + vpk::kFftHeaderBytes);
    spec->bitrev_table = area;
    if (n <= kMediumLimit)
    {
        auto* tw = reinterpret_cast<float*>(vpk_fft_bitrev_index_table_sse2(n, area));
        spec->twiddles = tw;
        spec->work_buffer_size = vpk::align32(8 * (int32_t{1} << n));
        return vpk_fft_mixed_radix_twiddles_sse2(n, sine, sineOrder, tw);
    }
    return vpk_fft_large_init_sse2(spec, n, sine, sineOrder, area);
}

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
    VpStatus vpk_fft_real_spec_sizes_f32_sse2(int32_t order, int32_t flag, uint32_t, int32_t* specBytes,
                                              int32_t* initBytes, int32_t* workBytes)
    {
        const VpStatus checked = checkSizeArgs(order, flag, 29, specBytes, initBytes, workBytes);
        if (checked != VP_OK)
            return checked;
        const int32_t header = vpk::align32(vpk::kFftHeaderBytes);
        *initBytes = 0;
        *workBytes = 0;
        if (order <= 4)
        {
            *specBytes = vpk::kFftHeaderBytes + 32;
            return VP_OK;
        }
        const int32_t twoR = 2 * recombinationBytes(order);
        if (order <= 6)
        {
            *specBytes = 32 + header + twoR;
            return VP_OK;
        }
        int32_t tables = 0, init = 0, work = 0;
        complexPartSizes(order - 1, &tables, &init, &work);
        *specBytes = 32 + header + tables + twoR;
        if (order - 1 <= kMediumLimit)
            *initBytes = order > 10 ? sineBytes(order) + 32 : 0;
        else
            *initBytes = sineBytes(order) + init + 32;
        *workBytes = work > 0 ? work + 32 : 0;
        return VP_OK;
    }

    VpStatus vpk_fft_complex_spec_sizes_c32_sse2(int32_t order, int32_t flag, uint32_t, int32_t* specBytes,
                                                 int32_t* initBytes, int32_t* workBytes)
    {
        const VpStatus checked = checkSizeArgs(order, flag, 28, specBytes, initBytes, workBytes);
        if (checked != VP_OK)
            return checked;
        *initBytes = 0;
        *workBytes = 0;
        if (order <= kComplexSmallLimit)
        {
            *specBytes = vpk::kFftHeaderBytes + 32;
            return VP_OK;
        }
        int32_t tables = 0, init = 0, work = 0;
        complexPartSizes(order, &tables, &init, &work);
        *specBytes = 32 + vpk::align32(vpk::kFftHeaderBytes) + tables;
        if (order <= kMediumLimit)
            *initBytes = order > 10 ? sineBytes(order) + 32 : 0;
        else
            *initBytes = sineBytes(order) + init + 32;
        *workBytes = work > 0 ? work + 32 : 0;
        return VP_OK;
    }

    VpStatus vpk_fft_real_spec_init_f32_sse2(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                             void* block, void* initBuffer)
    {
        if (out == nullptr)
            return VP_ERR_NULL_PTR;
        if (order < 0 || order > 29)
            return VP_ERR_FFT_ORDER;
        if (block == nullptr)
            return VP_ERR_NULL_PTR;
        VpStatus status;
        VpFftSpec* spec =
            vpk::spec::startRecord(vp_zero_bytes_sse2, vpk::kFftHeaderBytes, block, VP_CTX_FFT_REAL_F32,
                                   order, flag, hint, int32_t{1} << order, &status);
        if (status != VP_OK)
            return status;
        if (order <= 4)
        {
            *out = spec;
            return VP_OK;
        }
        int32_t sineOrder = 0;
        const float* sine = vpk::spec::sineSource<vpk_fft_sine_table_sse2>(order, initBuffer, &sineOrder);
        if (sine == nullptr)
            return VP_ERR_NULL_PTR;
        void* next;
        if (order <= 6)
            next = vpk::nextBoundary(reinterpret_cast<unsigned char*>(spec) + vpk::kFftHeaderBytes);
        else
            next = complexTables(spec, order - 1, sine, sineOrder);
        auto* fwd = static_cast<float*>(next);
        spec->real_forward_twiddles = fwd;
        float* inv = vpk_fft_real_forward_twiddles_sse2(order, sine, sineOrder, fwd);
        spec->real_inverse_twiddles = inv;
        vpk_fft_real_inverse_twiddles_sse2(order, sine, sineOrder, inv);
        *out = spec;
        return VP_OK;
    }

    VpStatus vpk_fft_complex_spec_init_c32_sse2(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                                void* block, void* initBuffer)
    {
        if (out == nullptr)
            return VP_ERR_NULL_PTR;
        if (order < 0 || order > 28)
            return VP_ERR_FFT_ORDER;
        if (block == nullptr)
            return VP_ERR_NULL_PTR;
        VpStatus status;
        VpFftSpec* spec =
            vpk::spec::startRecord(vp_zero_bytes_sse2, vpk::kFftHeaderBytes, block, VP_CTX_FFT_COMPLEX_C32,
                                   order, flag, hint, int32_t{1} << order, &status);
        if (status != VP_OK)
            return status;
        if (order <= kComplexSmallLimit)
        {
            *out = spec;
            return VP_OK;
        }
        int32_t sineOrder = 0;
        const float* sine = vpk::spec::sineSource<vpk_fft_sine_table_sse2>(order, initBuffer, &sineOrder);
        if (sine == nullptr)
            return VP_ERR_NULL_PTR;
        complexTables(spec, order, sine, sineOrder);
        *out = spec;
        return VP_OK;
    }

    VpStatus vp_fft_real_create_f32_sse2(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
    {
        return createRecord<vpk_fft_real_spec_sizes_f32_sse2, vpk_fft_real_spec_init_f32_sse2, vp_malloc_sse2,
                            vp_free_sse2>(out, order, flag, hint);
    }

    VpStatus vp_fft_complex_create_c32_sse2(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
    {
        return createRecord<vpk_fft_complex_spec_sizes_c32_sse2, vpk_fft_complex_spec_init_c32_sse2,
                            vp_malloc_sse2, vp_free_sse2>(out, order, flag, hint);
    }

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
