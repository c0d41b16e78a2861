// The complex float32 IIR kernels, compiled for the ssse3 class group.
#include "iir/iir_complex32_steps_class.inc"
