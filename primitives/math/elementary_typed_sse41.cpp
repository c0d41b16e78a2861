// The float64 and scaled logarithms and the squares of this class group.
#include "math/elementary_typed_class.inc"
