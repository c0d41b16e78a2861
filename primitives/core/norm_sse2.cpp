// L2 norm for this file's processor class.
#include "core/norm_class.inc"
