// Spec records of the class-2 FFT kernel set: sizes, initialisation and create.
#include "core/dispatch_tables.h"
#include "fft/fft_records_class.inc"

extern "C"
{
    // Class 2's header clearing: the class's own byte zeroing (a class object calls no code of a higher
    // class, so not the class-3 zeroing kernel, whose bytes it would write the same).
    VpStatus vpk_fft_zero_f32_ssse3(void* dst, int32_t bytes)
    {
        return vp_zero_bytes_ssse3(dst, bytes);
    }
}
