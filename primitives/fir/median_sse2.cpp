// Median filter of classes 0 and 1 (SSE2 shifts build the neighbour vectors).
#include "fir/median_class.inc"
