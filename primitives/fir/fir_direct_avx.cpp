// The direct-form FIR kernel of the avx class group.
#include "fir/fir_direct_class.inc"
