// The IIR family for classes 2 and 3, with their own state sizes and free.
#include "iir/iir_class.inc"

extern "C"
{
    VpStatus vpk_iir_state_size_f32_ssse3(int32_t order, int32_t* size, int32_t kind)
    {
        return stateSizeF32(order, size, kind);
    }

    VpStatus vpk_iir_state_size_f64_ssse3(int32_t order, int32_t* size, int32_t kind)
    {
        return stateSizeF64(order, size, kind);
    }

    VpStatus vp_iir_free_f32_ssse3(VpIirState* state)
    {
        return freeF32(state);
    }

    VpStatus vp_iir_free_f64_ssse3(VpIirState* state)
    {
        return freeF64(state);
    }
}
