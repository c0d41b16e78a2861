// Included first by a class-3 body wrapper (fft_*_class3.inc): what follows compiles in a class-2 object
// (class 2's instructions) under class 3's names. The FIR filters of classes 2 and 3 run class 3's FFT
// kernels and make its records on class-2 processors too, so this code must not use what only class 3 has.
// No #pragma once: every wrapper restates it before anything opens vpk::VP_CLASS_NS.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
