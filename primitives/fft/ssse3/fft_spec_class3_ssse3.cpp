// Spec records of the class-3 FFT kernel set: its own plan, header clearing, index builders and allocator.
// Compiled with class 2's instructions under class 3's names: the FIR filters of classes 2 and 3 make class
// 3's records on class-2 processors too, so this code must not use what only class 3 has.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "core/dispatch_tables.h"
#include "fft/ssse3/fft_ssse3_tables.h"

extern "C"
{
    int32_t* vpk_fft_bitrev_index_table_movbe(int32_t n, int32_t* dst)
    {
        return vpk_fft_bitrev_index_table_sse2(n, dst);
    }

    int32_t* vpk_fft_bitrev_tile_tables_movbe(int32_t n, int32_t tileOrder, int32_t* dst)
    {
        return vpk_fft_bitrev_tile_tables_sse2(n, tileOrder, dst);
    }

    int32_t* vpk_fft_bitrev_swap_table_movbe(int32_t order, int32_t* dst)
    {
        return vpk_fft_bitrev_swap_table_sse2(order, dst);
    }

    float* vpk_fft_mixed_radix_twiddles_movbe(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return vpk::wide::class4MixedTwiddles(n, sine, sineOrder, dst);
    }
}

namespace vpk::VP_CLASS_NS::records
{
using Plan = vpk::ssse3::Class3Plan;
inline constexpr auto kZero = vp_zero_bytes_ssse3;
inline constexpr auto kIndex = vpk_fft_bitrev_index_table_movbe;
inline constexpr auto kTiles = vpk_fft_bitrev_tile_tables_movbe;
inline constexpr auto kMixed = vpk_fft_mixed_radix_twiddles_movbe;
inline constexpr auto kAlloc = vp_malloc_ssse3;
inline constexpr auto kRelease = vp_free_ssse3;
} // namespace vpk::VP_CLASS_NS::records

#include "fft/ssse3/fft_spec_class.inc"
