// Overlap-safe move, class 4.
#include "core/move_class.inc"
