// The IIR family for classes 0 and 1. It owns the state sizes and free that classes 4 and 5 use too.
#include "iir/iir_class.inc"

extern "C"
{
    VpStatus vpk_iir_state_size_f32_sse2(int32_t order, int32_t* size, int32_t kind)
    {
        return stateSizeF32(order, size, kind);
    }

    VpStatus vpk_iir_state_size_f64_sse2(int32_t order, int32_t* size, int32_t kind)
    {
        return stateSizeF64(order, size, kind);
    }

    VpStatus vp_iir_free_f32_sse2(VpIirState* state)
    {
        return freeF32(state);
    }

    VpStatus vp_iir_free_f64_sse2(VpIirState* state)
    {
        return freeF64(state);
    }
}
