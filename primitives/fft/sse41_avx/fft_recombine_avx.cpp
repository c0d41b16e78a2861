// Real-spectrum recombination and inverse pre-processing of the class-5 FFT kernel set.
#include "fft/fft_recombine.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V8f;
using Order = CompilerOrder;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
