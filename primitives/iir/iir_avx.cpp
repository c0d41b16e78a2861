// The IIR family of the avx class group.
#include "iir/iir_class.inc"
