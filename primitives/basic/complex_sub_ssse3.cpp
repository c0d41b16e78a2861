// The complex subtract of classes 2 and 3.
#include "basic/complex_sub_class.inc"
