// Reverse, one class copy.
#include "basic/reverse_class.inc"
