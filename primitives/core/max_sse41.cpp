// Maximum for this file's processor class.
#include "core/max_class.inc"
