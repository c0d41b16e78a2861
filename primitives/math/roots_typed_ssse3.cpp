// The roots of further element types compiled for the ssse3 class group.
#include "math/roots_typed_class.inc"
