// Median filter of class 4: the class 2-3 networks; sort and allocation are those of classes 0 and 1.
#include "fir/median_class.inc"
