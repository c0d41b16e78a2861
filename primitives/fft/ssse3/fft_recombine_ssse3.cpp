// Real-spectrum recombination and inverse pre-processing of the class-2 FFT kernel set: the inverse sum
// takes its operands in the order written.
#include "fft/fft_recombine.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V4f;
using Order = WrittenOrder;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
