// Multiplication and division by a value, classes 2 and 3 (class 3 zero-fills with the class-2 variant).
#include "basic/scale_class.inc"
