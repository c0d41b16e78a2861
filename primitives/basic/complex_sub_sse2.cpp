// The complex subtract of classes 0 and 1 (class 4 runs it too).
#include "basic/complex_sub_class.inc"
