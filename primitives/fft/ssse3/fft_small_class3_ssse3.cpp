// Unrolled small-order FFT kernels of class 3: complex transforms of 2 to 32 points and real transforms of 8
// to 32 points, both directions, in the four-lane arithmetic sequence the class-4 set runs.
// Compiled with class 2's instructions under class 3's names: the FIR filters of classes 2 and 3 run class
// 3's kernels on class-2 processors too, so this code must not use what only class 3 has.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_small_two_point_class.inc"
