// The scaled integer quotients of this class.
#include "basic/div_scaled_class.inc"
