// The complex subtract loop of the ssse3 class group.
#include "basic/complex_sub_loop_class.inc"
