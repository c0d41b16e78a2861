// The class-4 byte copy built for class 2 (its FFT family copies with it).
#include "basic/copy_nt_class.inc"
