// Byte copy and copy variants of class 4.
#include "basic/copy_realigned_class.inc"
