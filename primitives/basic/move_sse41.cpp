// Overlap-safe move, class 4.
#include "basic/move_class.inc"
