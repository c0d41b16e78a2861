// Division kernels of further element types, class 4.
#include "basic/div_typed_class.inc"
