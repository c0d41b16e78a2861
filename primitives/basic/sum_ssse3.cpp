// Sum for this file's processor class (the scheme classes 0 to 4 share).
#include "basic/sum_sse_class.inc"
