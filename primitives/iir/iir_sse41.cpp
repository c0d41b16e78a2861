// The IIR family of the sse41 class group.
#include "iir/iir_steps_class.inc"
