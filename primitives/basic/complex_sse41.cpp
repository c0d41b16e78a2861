// Complex products and multiply-accumulate, class 4 (its subtract is the class 0-1 variant).
#include "basic/complex_kernels.h"

namespace vpk::VP_CLASS_NS::cplx
{
constexpr Kind kProductKind = Kind::Mul;
} // namespace vpk::VP_CLASS_NS::cplx
#include "basic/complex_products_class.inc"
