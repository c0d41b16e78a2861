// The complex float32 IIR kernels, compiled for the avx class group.
#include "iir/iir_complex32_class.inc"
