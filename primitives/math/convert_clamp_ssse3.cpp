// The four-lane clamps and conversions of this class group.
#include "math/convert_clamp_class.inc"
