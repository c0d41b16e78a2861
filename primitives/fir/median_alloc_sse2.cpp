// The median allocation of the sse2 class group.
#include "fir/median_alloc_class.inc"
