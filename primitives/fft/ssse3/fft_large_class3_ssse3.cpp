// Large-order FFT of class 3 (orders 16 and up): the class 2 code with the class 3 plan, tiles of 32 x 32,
// smaller copy chunks and the class's own scaling and copy.
// Compiled with class 2's instructions under class 3's names: the FIR filters of classes 2 and 3 run class
// 3's kernels on class-2 processors too, so this code must not use what only class 3 has.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_large_class.inc"
#include "fft/ssse3/fft_large_split_class.inc"
