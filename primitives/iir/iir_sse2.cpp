// The IIR family of the sse2 class group.
#include "iir/iir_steps_class.inc"
