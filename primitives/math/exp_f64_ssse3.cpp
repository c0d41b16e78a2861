// The float64 exponential kernel of the ssse3 class group.
#include "math/exp_f64_class.inc"
