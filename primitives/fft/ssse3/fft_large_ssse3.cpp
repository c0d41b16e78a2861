// Large-order FFT of class 2 (orders 18 and up), and its copy and scaling helpers.
#include "basic/data_kernels.h"
#include "basic/mul_scalar.h"
#include "core/dispatch_tables.h"
#include "fft/ssse3/fft_large_ssse3.h"

#include "fft/fft_large_class.inc"
#include "fft/ssse3/fft_large_split_class.inc"

extern "C"
{
    VpStatus vpk_fft_copy_bytes_ssse3(const void* src, void* dst, int32_t bytes)
    {
        if (src == nullptr || dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (bytes < 1)
            return VP_ERR_SIZE;
        // The class-4 copy built for class 2: streaming stores for inputs beyond the cache.
        vpk_vec_copy_nt_bytes_ssse3(src, dst, static_cast<uint64_t>(bytes));
        return VP_OK;
    }

    VpStatus vpk_fft_mul_scalar_inplace_f32_ssse3(float value, float* data, int32_t count)
    {
        if (data == nullptr)
            return VP_ERR_NULL_PTR;
        if (count < 1)
            return VP_ERR_SIZE;
        if (value == 1.0f)
            return VP_OK;
        if (value == 0.0f)
            return vp_zero_f32_ssse3(data, count);
        return vpk_vec_mul_scalar_f32_sse2(data, value, data, count);
    }
}
