// The float32 IIR state size and free of the sse2 class group.
#include "iir/iir_state_f32_class.inc"
