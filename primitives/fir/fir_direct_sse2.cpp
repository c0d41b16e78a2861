// The direct-form FIR kernel of the sse2 class group.
#include "fir/fir_direct_class.inc"
