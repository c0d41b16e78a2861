// Real-spectrum recombination and inverse pre-processing of processor classes 0-1: their tables hold each
// step's four slots as blocks, and the two-level form starts at real order 19.
#include "fft/fft_recombine.h"

namespace vpk::VP_CLASS_NS::recombine
{
using Vec = V4f;
using Order = CompilerOrder;
inline constexpr Table kTable = Table::Blocks;
inline constexpr int32_t kTwoLevelRealOrder = 19;
} // namespace vpk::VP_CLASS_NS::recombine

#include "fft/fft_recombine_class.inc"
