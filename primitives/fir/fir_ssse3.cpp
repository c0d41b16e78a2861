// The FIR state operations and filter of the ssse3 class group.
#include "fir/fir_class.inc"
