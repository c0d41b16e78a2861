// The float64 cascade head of this processor-class group.
#include "iir/iir_biquad_head_class.inc"
