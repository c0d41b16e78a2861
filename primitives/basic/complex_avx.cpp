// Complex products, multiply-accumulate and subtract of the avx class group.
#include "basic/complex8_class.inc"
