// Element-wise division, classes 0 and 1.
#include "basic/div_class.inc"
