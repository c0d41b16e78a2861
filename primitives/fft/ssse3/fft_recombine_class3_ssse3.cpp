// Real-spectrum recombination and inverse pre-processing of the class-3 FFT kernel set: table entries as
// blocks; the operand order of class 2. Compiled with class 2's instructions under class 3's names: the FIR
// filters of classes 2 and 3 run class 3's kernels on class-2 processors too.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_recombine.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V4f;
using Order = WrittenOrder;
inline constexpr Table kTable = vpk::ssse3::Class3Plan::kBlockedRecombination ? Table::Blocks : Table::Pairs;
inline constexpr int32_t kTwoLevelRealOrder = vpk::ssse3::Class3Plan::kTwoLevelRealOrder;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
