// Element-wise division, class 4 (the same instructions as classes 0 and 1).
#include "basic/div_kernels.h"

VPK_DEFINE_DIV(vpk::VP_CLASS_NS::div::bodyClass014)
