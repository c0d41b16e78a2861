// Byte copies and copy variants of class 5.
#include "basic/copy8_class.inc"
