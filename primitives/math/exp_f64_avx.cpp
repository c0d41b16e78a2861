// The float64 exponential kernel of the avx class group.
#include "math/exp_f64_class.inc"
