// Real-spectrum recombination and inverse pre-processing of the class-5 FFT kernel set.
#include "fft/fft_recombine.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V8f;
using Order = CompilerOrder;
inline constexpr Table kTable = Table::Pairs;
inline constexpr int32_t kTwoLevelRealOrder = vpk::wide::Class5Plan::kTwoLevelRealOrder;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
