// Table builders of class 3. Compiled with class 2's instructions under class 3's names: the FIR filters of
// classes 2 and 3 make class 3's records on class-2 processors too.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_tables_class.inc"
