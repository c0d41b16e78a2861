// The in-place multiply-by-value loop of classes 0 and 1 (class 4 runs it too).
#include "basic/scale_loop_class.inc"
