// The roots of further element types compiled for the sse2 class group.
#include "math/roots_typed_class.inc"
