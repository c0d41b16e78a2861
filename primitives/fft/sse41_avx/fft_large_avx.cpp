// Large-order pieces of the class-5 FFT kernel set: column gathers and scatters, the column passes and the
// bit-reversal permutations.
#include "fft/sse41_avx/fft_large_wide.h"

namespace
{
struct LargeTraits
{
    using Vec = vpk::VP_CLASS_NS::V8f;
    using Plan = vpk::wide::Class5Plan;
};
} // namespace

extern "C"
{
    VPK_FFT_WIDE_DEFINE_LARGE_PIECES(avx, LargeTraits)
}
