// The direct-form FIR kernel of the sse41 class group.
#include "fir/fir_direct_class.inc"
