// Overlap-safe move, class 5.
#include "core/move_class.inc"
