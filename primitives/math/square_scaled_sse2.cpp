// The scaled integer squares of this class group.
#include "math/square_scaled_class.inc"
