// The complex float32 IIR kernels, compiled for the sse2 class group.
#include "iir/iir_complex32_steps_class.inc"
