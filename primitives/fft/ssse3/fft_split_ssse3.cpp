// Split-complex medium-order kernels of class 2 (nothing in the library calls them).
#include "fft/ssse3/fft_bitrev_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS::split
{
struct Medium
{
    static void bitrev(VpComplexF32* data, int32_t n, const int32_t* index)
    {
        vpk_fft_bitrev_inplace_c32_ssse3(data, n, index);
    }
    static void permuted(bool inverse, VpComplexF32* data, int32_t n, const float* tw, void* work)
    {
        if (inverse)
            vpk_fft_mixed_radix_inverse_permuted_c32_ssse3(data, n, tw, work, 1);
        else
            vpk_fft_mixed_radix_forward_permuted_c32_ssse3(data, n, tw, work, 1);
    }
};
} // namespace vpk::VP_CLASS_NS::split

#include "fft/ssse3/fft_split_class.inc"
