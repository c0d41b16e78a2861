// The int16 kernels on float32 IIR states of this processor-class group.
#include "iir/iir_int16_steps_class.inc"
