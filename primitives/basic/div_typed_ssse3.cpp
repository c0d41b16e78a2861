// Division kernels of further element types, classes 2 and 3.
#include "basic/div_typed_class.inc"
