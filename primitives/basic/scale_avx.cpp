// Multiplication and division by a value, class 5: 8-lane blocks of 16 on a 32-byte aligned array.
#include "basic/scale_class.inc"
