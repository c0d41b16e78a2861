// Up- and down-sampling for this file's processor class.
#include "basic/resample_class.inc"
