// Unrolled FFT kernels of class 4: complex transforms of 4 to 32 points and real transforms of 8 to 32
// points, both directions (the smaller ones are the baseline kernels).
#include "fft/sse41_avx/fft_small_wide.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::VP_CLASS_NS::small_fft
{
// Two complex values per 128-bit register: the 16-point kernels scale between the two butterfly stages of
// their four-point transforms, where the values are already in the registers the last stage reads.
inline constexpr auto kScale16 = vpk::wide::small::ScaleAt::Middle;
inline constexpr auto kScale32 = vpk::wide::small::ScaleAt::Outputs;
} // namespace vpk::VP_CLASS_NS::small_fft

#include "fft/sse41_avx/fft_small_class.inc"
