// Real-spectrum recombination and inverse pre-processing of the class-3 FFT kernel set, with the operand
// order of class 2. Compiled with class 2's instructions under class 3's names: the FIR filters of classes
// 2 and 3 run class 3's kernels on class-2 processors too.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_recombine.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V4f;
using Order = WrittenOrder;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
