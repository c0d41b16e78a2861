// The complex float32 IIR kernels, compiled for the sse41 class group.
#include "iir/iir_complex32_steps_class.inc"
