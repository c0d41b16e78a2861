// Real-spectrum recombination and inverse pre-processing of processor classes 0-1.
#include "fft/fft_recombine.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V4f;
using Order = CompilerOrder;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
