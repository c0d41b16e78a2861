// Spec records of the class-2 and class-3 FFT kernel sets: table builders, size queries and
// initialisations. Class 3 differs in its plan and in how it clears the header.
#include "core/dispatch_tables.h"
#include "fft/ssse3/fft_ssse3_tables.h"

namespace
{
using vpk::ssse3::Class2Plan;
using vpk::ssse3::Class3Plan;
} // namespace

extern "C"
{
    // Class 2's header clearing: the class's own byte zeroing (a class object calls no code of a higher
    // class, so not the class-3 zeroing kernel, whose bytes it would write the same).
    VpStatus vpk_fft_zero_f32_ssse3(void* dst, int32_t bytes)
    {
        return vp_zero_bytes_ssse3(dst, bytes);
    }

    int32_t* vpk_fft_bitrev_index_table_movbe(int32_t n, int32_t* dst)
    {
        return vpk_fft_bitrev_index_table_sse2(n, dst);
    }

    int32_t* vpk_fft_bitrev_tile_tables_movbe(int32_t n, int32_t tileOrder, int32_t* dst)
    {
        return vpk_fft_bitrev_tile_tables_sse2(n, tileOrder, dst);
    }

    int32_t* vpk_fft_bitrev_swap_table_movbe(int32_t order, int32_t* dst)
    {
        return vpk_fft_bitrev_swap_table_sse2(order, dst);
    }

    float* vpk_fft_mixed_radix_twiddles_movbe(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return vpk::wide::class4MixedTwiddles(n, sine, sineOrder, dst);
    }

#define VPK_FFT_SSSE3_DEFINE_TABLES(tag, Plan, Mixed, Index, Tiles)                                          \
    float* vpk_fft_sine_table_##tag(int32_t order, float* dst)                                               \
    {                                                                                                        \
        return vpk::ssse3::sineTable(order, dst);                                                            \
    }                                                                                                        \
    float* vpk_fft_real_forward_twiddles_##tag(int32_t m, const float* sine, int32_t sineOrder, float* dst)  \
    {                                                                                                        \
        return vpk::ssse3::realTwiddles<Plan>(m, sine, sineOrder, dst, true);                                \
    }                                                                                                        \
    float* vpk_fft_real_inverse_twiddles_##tag(int32_t m, const float* sine, int32_t sineOrder, float* dst)  \
    {                                                                                                        \
        return vpk::ssse3::realTwiddles<Plan>(m, sine, sineOrder, dst, false);                               \
    }                                                                                                        \
    void vpk_fft_large_sizes_step_##tag(int32_t m, int32_t, int32_t* tablesBytes, int32_t* initBytes,        \
                                        int32_t* workBytes)                                                  \
    {                                                                                                        \
        vpk::ssse3::largeSizesStep<Plan>(m, tablesBytes, workBytes);                                         \
        *initBytes = 0;                                                                                      \
    }                                                                                                        \
    void vpk_fft_large_sizes_##tag(int32_t n, int32_t* tablesBytes, int32_t* initBytes, int32_t* workBytes)  \
    {                                                                                                        \
        vpk::ssse3::largeSizes<Plan>(n, tablesBytes, initBytes, workBytes);                                  \
    }                                                                                                        \
    void* vpk_fft_large_init_##tag(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder,         \
                                   void* area)                                                               \
    {                                                                                                        \
        return vpk::ssse3::largeInit<Plan, Mixed, Index, Tiles>(spec, n, sine, sineOrder, area);             \
    }                                                                                                        \
    void* vpk_fft_large_twiddles_##tag(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder,     \
                                       int32_t depth, void* area)                                            \
    {                                                                                                        \
        return vpk::ssse3::largeTwiddles<Plan, Mixed>(spec, n, sine, sineOrder, depth, area);                \
    }

    VPK_FFT_SSSE3_DEFINE_TABLES(ssse3, Class2Plan, vpk_fft_mixed_radix_twiddles_ssse3,
                                vpk_fft_bitrev_index_table_sse2, vpk_fft_bitrev_tile_tables_sse2)
    VPK_FFT_SSSE3_DEFINE_TABLES(movbe, Class3Plan, vpk_fft_mixed_radix_twiddles_movbe,
                                vpk_fft_bitrev_index_table_movbe, vpk_fft_bitrev_tile_tables_movbe)
#undef VPK_FFT_SSSE3_DEFINE_TABLES
}

namespace
{
const vpk::ssse3::Builders kClass2{
    vpk_fft_zero_f32_ssse3,   vpk_fft_bitrev_index_table_sse2,     vpk_fft_mixed_radix_twiddles_ssse3,
    vpk_fft_large_init_ssse3, vpk_fft_real_forward_twiddles_ssse3, vpk_fft_real_inverse_twiddles_ssse3};
const vpk::ssse3::Builders kClass3{
    vp_zero_bytes_ssse3,      vpk_fft_bitrev_index_table_movbe,    vpk_fft_mixed_radix_twiddles_movbe,
    vpk_fft_large_init_movbe, vpk_fft_real_forward_twiddles_movbe, vpk_fft_real_inverse_twiddles_movbe};

// Size query, allocation of the record and of a temporary init buffer, init, release of the buffer.
template <VpStatus (*Sizes)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*),
          VpStatus (*Init)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*), void* (*Alloc)(int32_t),
          void (*Release)(void*)>
VpStatus createRecord(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
{
    if (out == nullptr)
        return VP_ERR_NULL_PTR;
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    const VpStatus sized = Sizes(order, flag, hint, &specBytes, &initBytes, &workBytes);
    if (sized != VP_OK)
        return sized;
    void* block = Alloc(specBytes);
    if (block == nullptr)
        return VP_ERR_MEMORY;
    void* init = nullptr;
    if (initBytes > 0)
    {
        init = Alloc(initBytes);
        if (init == nullptr)
        {
            Release(block);
            return VP_ERR_MEMORY;
        }
    }
    VpFftSpec* spec = nullptr;
    const VpStatus status = Init(&spec, order, flag, hint, block, init);
    Release(init);
    if (status != VP_OK)
    {
        Release(block);
        return status;
    }
    spec->owns_memory = 1;
    *out = spec;
    return VP_OK;
}
} // namespace

extern "C"
{
    VpStatus vpk_fft_real_spec_sizes_f32_ssse3(int32_t order, int32_t flag, uint32_t, int32_t* specBytes,
                                               int32_t* initBytes, int32_t* workBytes)
    {
        return vpk::ssse3::realSizes<Class2Plan>(order, flag, specBytes, initBytes, workBytes);
    }
    VpStatus vpk_fft_real_spec_sizes_f32_movbe(int32_t order, int32_t flag, uint32_t, int32_t* specBytes,
                                               int32_t* initBytes, int32_t* workBytes)
    {
        return vpk::ssse3::realSizes<Class3Plan>(order, flag, specBytes, initBytes, workBytes);
    }
    VpStatus vpk_fft_complex_spec_sizes_c32_ssse3(int32_t order, int32_t flag, uint32_t, int32_t* specBytes,
                                                  int32_t* initBytes, int32_t* workBytes)
    {
        return vpk::ssse3::complexSizes<Class2Plan>(order, flag, specBytes, initBytes, workBytes);
    }
    VpStatus vpk_fft_complex_spec_sizes_c32_movbe(int32_t order, int32_t flag, uint32_t, int32_t* specBytes,
                                                  int32_t* initBytes, int32_t* workBytes)
    {
        return vpk::ssse3::complexSizes<Class3Plan>(order, flag, specBytes, initBytes, workBytes);
    }
    VpStatus vpk_fft_real_spec_init_f32_ssse3(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                              void* block, void* initBuffer)
    {
        return vpk::ssse3::realInit<Class2Plan>(kClass2, out, order, flag, hint, block, initBuffer);
    }
    VpStatus vpk_fft_real_spec_init_f32_movbe(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                              void* block, void* initBuffer)
    {
        return vpk::ssse3::realInit<Class3Plan>(kClass3, out, order, flag, hint, block, initBuffer);
    }
    VpStatus vpk_fft_complex_spec_init_c32_ssse3(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                                 void* block, void* initBuffer)
    {
        return vpk::ssse3::complexInit<Class2Plan>(kClass2, out, order, flag, hint, block, initBuffer);
    }
    VpStatus vpk_fft_complex_spec_init_c32_movbe(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                                                 void* block, void* initBuffer)
    {
        return vpk::ssse3::complexInit<Class3Plan>(kClass3, out, order, flag, hint, block, initBuffer);
    }

    // Class 2 allocates through the class 0-1 allocator, class 3 through its own (they behave alike).
    VpStatus vp_fft_real_create_f32_ssse3(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
    {
        return createRecord<vpk_fft_real_spec_sizes_f32_ssse3, vpk_fft_real_spec_init_f32_ssse3,
                            vp_malloc_sse2, vp_free_sse2>(out, order, flag, hint);
    }
    VpStatus vp_fft_complex_create_c32_ssse3(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
    {
        return createRecord<vpk_fft_complex_spec_sizes_c32_ssse3, vpk_fft_complex_spec_init_c32_ssse3,
                            vp_malloc_sse2, vp_free_sse2>(out, order, flag, hint);
    }
    VpStatus vp_fft_real_create_f32_movbe(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
    {
        return createRecord<vpk_fft_real_spec_sizes_f32_movbe, vpk_fft_real_spec_init_f32_movbe,
                            vp_malloc_ssse3, vp_free_ssse3>(out, order, flag, hint);
    }
    VpStatus vp_fft_complex_create_c32_movbe(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
    {
        return createRecord<vpk_fft_complex_spec_sizes_c32_movbe, vpk_fft_complex_spec_init_c32_movbe,
                            vp_malloc_ssse3, vp_free_ssse3>(out, order, flag, hint);
    }
}
