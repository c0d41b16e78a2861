// Float32 zeroing of class 3: the byte-zeroing kernel of classes 0 to 4 under the class-3 name, which the
// class-2 FFT code also calls.
#include "core/class_name.h"
#include "basic/data_kernels.h"
#include "core/dispatch_tables.h"
#include "basic/fill_kernels.h"

extern "C"
{
    void* vpk_vec_zero_f32_movbe(void* dst, uint64_t bytes)
    {
        return vpk::VP_CLASS_NS::zeroBytes(dst, bytes);
    }

    VpStatus vp_zero_f32_movbe(float* dst, int32_t len)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        vpk_vec_zero_f32_movbe(dst, static_cast<uint64_t>(len) * 4);
        return VP_OK;
    }
}
