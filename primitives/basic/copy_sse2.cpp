// Byte copy and copy variants of classes 0 and 1.
#include "basic/copy_baseline_class.inc"
