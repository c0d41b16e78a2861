// Median filter of class 5: 4-lane networks as in classes 2-4 (the windows are too short for 8 lanes to pay).
#include "fir/median_class.inc"
