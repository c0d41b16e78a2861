// The window operations compiled for the sse41 class group.
#include "core/window_class.inc"
