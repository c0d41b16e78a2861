// Overlap-safe move, class 5.
#include "basic/move_class.inc"
