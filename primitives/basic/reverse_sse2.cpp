// Reverse, one class copy.
#include "basic/reverse_kernels.h"
