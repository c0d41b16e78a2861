// Byte copy and copy variants of classes 2 and 3.
#include "basic/copy_halves_class.inc"
