// The IIR family of the avx class group.
#include "iir/iir8_class.inc"
