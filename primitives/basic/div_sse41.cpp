// Element-wise division, class 4 (the same instructions as classes 0 and 1).
#include "basic/div_class.inc"
