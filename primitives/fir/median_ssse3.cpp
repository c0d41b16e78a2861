// Median filter of classes 2 and 3 (SSSE3 byte alignment builds the neighbour vectors).
#include "fir/median_class.inc"
