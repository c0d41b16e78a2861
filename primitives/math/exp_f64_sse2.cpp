// The float64 exponential kernel of the sse2 class group.
#include "math/exp_f64_class.inc"
