// Split-complex medium-order kernels of class 3 (nothing in the library calls them).
#include "fft/fft_split_body.h"
#include "fft/ssse3/fft_bitrev_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS::split
{
using Medium = SplitKernels<vpk_fft_bitrev_inplace_c32_movbe, vpk_fft_mixed_radix_forward_permuted_c32_movbe,
                            vpk_fft_mixed_radix_inverse_permuted_c32_movbe>;
} // namespace vpk::VP_CLASS_NS::split

#include "fft/ssse3/fft_split_class.inc"
