// Unrolled small-order FFT kernels of class 2: complex transforms of 4 to 32 points and real transforms of 8
// to 32 points, both directions, in the four-lane arithmetic sequence the class-4 set runs.
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS::small_fft
{
// Where class 4 applies the factor of its scaled 16- and 32-point complex kernels.
inline constexpr auto kScale16 = vpk::wide::small::ScaleAt::Middle;
inline constexpr auto kScale32 = vpk::wide::small::ScaleAt::Outputs;
} // namespace vpk::VP_CLASS_NS::small_fft

#include "fft/sse41_avx/fft_small_class.inc"
