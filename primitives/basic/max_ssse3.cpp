// Maximum for this file's processor class.
#include "basic/max_class.inc"
