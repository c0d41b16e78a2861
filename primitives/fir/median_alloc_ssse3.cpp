// The median allocation of the ssse3 class group.
#include "fir/median_alloc_class.inc"
