// The median sort of the ssse3 class group.
#include "fir/median_sort_class.inc"
