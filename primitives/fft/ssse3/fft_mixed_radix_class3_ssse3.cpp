// Mixed-radix complex FFT kernels of class 3 (the class 2 code under class 3's names).
// Compiled with class 2's instructions: the FIR filters of classes 2 and 3 run class 3's kernels on class-2
// processors too, so this code must not use what only class 3 has.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_mixed_radix_class.inc"
