// Spec records of the class-3 FFT kernel set. Compiled with class 2's instructions under class 3's names:
// the FIR filters of classes 2 and 3 make class 3's records on class-2 processors too, so this code must not
// use what only class 3 has.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_records_class.inc"
