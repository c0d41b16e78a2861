// The eight-lane multiply-by-value loops of class 5.
#include "basic/mul_scalar_body8_class.inc"
