// The direct-form FIR kernel of the ssse3 class group.
#include "fir/fir_direct_class.inc"
