// The cascade-kind kernels (biquad sections, direct form I) of this processor-class group.
#include "iir/iir_biquad_records_class.inc"
