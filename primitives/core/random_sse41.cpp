// Random generators for this file's processor class.
#include "core/random_class.inc"
