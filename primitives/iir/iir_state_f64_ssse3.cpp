// The float64 IIR state size and free of the ssse3 class group.
#include "iir/iir_state_f64_class.inc"
