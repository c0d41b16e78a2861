// Spec records of the class-2 FFT kernel set: table builders, size queries, initialisations and create.
#include "core/dispatch_tables.h"
#include "fft/ssse3/fft_ssse3_tables.h"

extern "C"
{
    // Class 2's header clearing: the class's own byte zeroing (a class object calls no code of a higher
    // class, so not the class-3 zeroing kernel, whose bytes it would write the same).
    VpStatus vpk_fft_zero_f32_ssse3(void* dst, int32_t bytes)
    {
        return vp_zero_bytes_ssse3(dst, bytes);
    }
}

namespace vpk::VP_CLASS_NS::records
{
using Plan = vpk::ssse3::Class2Plan;
inline constexpr auto kZero = vpk_fft_zero_f32_ssse3;
inline constexpr auto kIndex = vpk_fft_bitrev_index_table_sse2;
inline constexpr auto kTiles = vpk_fft_bitrev_tile_tables_sse2;
inline constexpr auto kMixed = vpk_fft_mixed_radix_twiddles_ssse3;
// Class 2 allocates through the class 0-1 allocator, class 3 through its own (they behave alike).
inline constexpr auto kAlloc = vp_malloc_sse2;
inline constexpr auto kRelease = vp_free_sse2;
} // namespace vpk::VP_CLASS_NS::records

#include "fft/ssse3/fft_spec_class.inc"
