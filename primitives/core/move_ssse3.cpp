// Overlap-safe move, classes 2 and 3.
#include "core/move_class.inc"
