// FIR state operations and filter of class 4: four shifted copies of the taps, four lanes.
#include "fir/fir_ops.h"

namespace
{
using Direct = vpk::VP_CLASS_NS::fir::FourCopiesDirect;
} // namespace

#include "fir/fir_class.inc"
