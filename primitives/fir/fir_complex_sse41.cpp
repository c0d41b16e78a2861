// Complex FIR kernels of this class: the shared 4-lane code.
#include "fir/fir_complex_class.inc"
