// The in-place multiply-by-value loop of classes 2 and 3.
#include "basic/scale_loop_class.inc"
