// The median sort of the sse2 class group.
#include "fir/median_sort_class.inc"
