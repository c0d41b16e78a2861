// The window operations compiled for the sse2 class group.
#include "basic/window_four_lane_class.inc"
