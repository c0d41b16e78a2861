// The eight-lane float32 square of class 5.
#include "math/square8_class.inc"
