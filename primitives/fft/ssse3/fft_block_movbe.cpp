// Radix-2 block passes of class 3, for a large order whose split is 0. No order of class 3 has such a
// split, so nothing in the library calls them; they are complete kernels for a driver that would.
#include "fft/fft_block_passes.h"
#include "fft/ssse3/fft_large_ssse3.h"

extern "C"
{
    void vpk_fft_radix4_block_forward_c32_movbe(VpComplexF32* data, int32_t length, int32_t block,
                                                const float* twiddles, int32_t /*direction*/,
                                                int32_t strideLimit)
    {
        vpk::VP_CLASS_NS::blockPasses<false>(reinterpret_cast<float*>(data), length, block, twiddles,
                                             strideLimit);
    }
    void vpk_fft_radix4_block_inverse_c32_movbe(VpComplexF32* data, int32_t length, int32_t block,
                                                const float* twiddles, int32_t /*direction*/,
                                                int32_t strideLimit)
    {
        vpk::VP_CLASS_NS::blockPasses<true>(reinterpret_cast<float*>(data), length, block, twiddles,
                                            strideLimit);
    }
}
