// The eight-lane clamps and conversions of class 5.
#include "math/convert_clamp8_class.inc"
