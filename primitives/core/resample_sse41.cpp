// Up- and down-sampling for this file's processor class.
#include "core/resample_class.inc"
