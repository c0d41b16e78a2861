// Real-spectrum recombination and inverse pre-processing of the class-2 FFT kernel set: table entries as
// (re, im) pairs; the inverse sum takes its operands in the order written.
#include "fft/fft_recombine.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V4f;
using Order = WrittenOrder;
inline constexpr Table kTable = vpk::ssse3::Class2Plan::kBlockedRecombination ? Table::Blocks : Table::Pairs;
inline constexpr int32_t kTwoLevelRealOrder = vpk::ssse3::Class2Plan::kTwoLevelRealOrder;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
