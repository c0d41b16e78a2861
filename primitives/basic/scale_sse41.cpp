// Multiplication and division by a value, class 4 (the in-place loop is the class 0-1 one).
#include "basic/scale_class.inc"
