// The IIR family for class 4 (its allocator, state sizes and free are those of classes 0-1).
#include "iir/iir_class.inc"
