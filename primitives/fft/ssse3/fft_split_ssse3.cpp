// Split-complex medium-order kernels of the class 2 and class 3 kernel sets (nothing in the library calls
// them). Class 3 runs the same code over its own entry points.
#include "fft/fft_split_kernels.h"
#include "fft/ssse3/fft_bitrev_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
struct Class2Medium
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
struct Class3Medium
{
    static void bitrev(VpComplexF32* data, int32_t n, const int32_t* index)
    {
        vpk_fft_bitrev_inplace_c32_movbe(data, n, index);
    }
    static void permuted(bool inverse, VpComplexF32* data, int32_t n, const float* tw, void* work)
    {
        if (inverse)
            vpk_fft_mixed_radix_inverse_permuted_c32_movbe(data, n, tw, work, 1);
        else
            vpk_fft_mixed_radix_forward_permuted_c32_movbe(data, n, tw, work, 1);
    }
};
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    VPK_FFT_DEFINE_SPLIT(c32_ssse3, vpk::VP_CLASS_NS::Class2Medium)
    VPK_FFT_DEFINE_SPLIT(c32_movbe, vpk::VP_CLASS_NS::Class3Medium)
}
