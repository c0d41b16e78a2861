// Random generators for this file's processor class.
#include "basic/random_class.inc"
