// L2 norm for this file's processor class.
#include "basic/norm_class.inc"
