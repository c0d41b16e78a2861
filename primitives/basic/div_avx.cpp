// Element-wise division, class 5: every element refined on its own.
#include "basic/div_class.inc"
