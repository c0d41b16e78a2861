// Split-array mixed-radix kernels of processor classes 0-1 (nothing in the library calls them).
#include "fft/fft_split_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
struct Sse2Medium
{
    static void bitrev(VpComplexF32* data, int32_t n, const int32_t* index)
    {
        vpk_fft_bitrev_inplace_c32_sse2(data, n, index);
    }
    static void permuted(bool inverse, VpComplexF32* data, int32_t n, const float* tw, void* work)
    {
        if (inverse)
            vpk_fft_mixed_radix_inverse_permuted_c32_sse2(data, n, tw, work, 1);
        else
            vpk_fft_mixed_radix_forward_permuted_c32_sse2(data, n, tw, work, 1);
    }
};
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    VPK_FFT_DEFINE_SPLIT(f32_sse2, vpk::VP_CLASS_NS::Sse2Medium)
}
