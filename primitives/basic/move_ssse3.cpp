// Overlap-safe move, classes 2 and 3.
#include "basic/move_class.inc"
