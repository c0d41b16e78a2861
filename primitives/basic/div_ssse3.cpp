// Element-wise division, classes 2 and 3.
#include "basic/div_class.inc"
