// Spec-table builders of the class-4 FFT kernel set.
#include "fft/sse41_avx/fft_wide_tables.h"

namespace vpk::VP_CLASS_NS::tables
{
using Plan = vpk::wide::Class4Plan;
// Class 4 shares class 2's stage plan, so its mixed-radix table too.
inline constexpr auto kMixed = vpk_fft_mixed_radix_twiddles_ssse3;
} // namespace vpk::VP_CLASS_NS::tables

#include "fft/sse41_avx/fft_tables_class.inc"
