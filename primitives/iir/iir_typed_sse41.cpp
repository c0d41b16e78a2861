// The float64 IIR kernels for other sample types, compiled for the sse41 class group.
#include "iir/iir_typed_steps_class.inc"
