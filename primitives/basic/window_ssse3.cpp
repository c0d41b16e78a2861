// The window operations compiled for the ssse3 class group.
#include "basic/window_four_lane_class.inc"
