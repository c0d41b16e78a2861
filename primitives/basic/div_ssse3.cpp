// Element-wise division, classes 2 and 3.
#include "basic/div_kernels.h"

VPK_DEFINE_DIV(vpk::VP_CLASS_NS::div::bodyClass23)
