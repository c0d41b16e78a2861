// Sum for class 5, with its own order of additions.
#include "basic/sum8_class.inc"
