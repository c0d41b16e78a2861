// The median sort of the avx class group.
#include "fir/median_sort_class.inc"
