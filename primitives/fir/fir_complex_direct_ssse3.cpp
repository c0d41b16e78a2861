// The complex direct-form FIR kernel of this class.
#include "fir/fir_complex_direct_class.inc"
