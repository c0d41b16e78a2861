// The IIR family for class 5: its own float32 state size and free (the float32 states hold the eight-lane
// order-2 table); the allocator, the float64 size and the float64 free are those of classes 0-1.
#include "iir/iir_class.inc"

extern "C"
{
    VpStatus vpk_iir_state_size_f32_avx(int32_t order, int32_t* size, int32_t kind)
    {
        return stateSizeF32(order, size, kind);
    }

    VpStatus vp_iir_free_f32_avx(VpIirState* state)
    {
        return freeF32(state);
    }
}
