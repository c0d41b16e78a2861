// Division kernels of further element types, classes 0 and 1.
#include "basic/div_typed_class.inc"
