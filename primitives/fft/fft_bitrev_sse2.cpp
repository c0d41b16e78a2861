// Bit-reversal permutations of complex float32 arrays for processor classes 0-1: the bodies classes 2-3 run
// too. Elements move as 8-byte bit patterns, so NaN payloads and signed zeros come through unchanged.
#include "fft/fft_bitrev_body.h"
#include "fft/fft_kernels.h"

extern "C"
{
    void vpk_fft_bitrev_inplace_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* indexTable)
    {
        vpk::sse2::indexInplace<8>(data, n, indexTable);
    }

    void vpk_fft_bitrev_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t n,
                                 const int32_t* indexTable)
    {
        // Above 65536 elements the destination is written in order.
        vpk::sse2::indexOutOfPlace<8>(src, dst, n, indexTable, 65536);
    }

    void vpk_fft_bitrev_tile_c32_sse2(VpComplexF32* data, int32_t n, const int32_t* swapTable)
    {
        vpk::sse2::swapInplace<8>(data, n, swapTable);
    }
}
