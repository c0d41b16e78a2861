// Reverse, one class copy.
#include "core/reverse_kernels.h"
