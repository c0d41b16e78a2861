// Multiplication and division by a value, classes 0 and 1.
#include "basic/scale_class.inc"
