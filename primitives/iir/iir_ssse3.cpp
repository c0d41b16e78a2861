// The IIR family of the ssse3 class group.
#include "iir/iir_steps_class.inc"
