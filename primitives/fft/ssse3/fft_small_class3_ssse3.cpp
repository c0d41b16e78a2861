// Unrolled small-order FFT kernels of class 3: complex transforms of 4 to 32 points and real transforms of 8
// to 32 points, both directions, in the four-lane arithmetic sequence the class-4 set runs.
// Compiled with class 2's instructions under class 3's names: the FIR filters of classes 2 and 3 run class
// 3's kernels on class-2 processors too, so this code must not use what only class 3 has.
#undef VP_CLASS_NS
#define VP_CLASS_NS movbe
#include "fft/fft_small_class.inc"

extern "C"
{
    // Class 3's own two-point kernels (class 2 uses the shared ones): (z0 + z1, z0 - z1), both directions.
    void vpk_fft_complex_order1_c32_movbe(const float* src, float* dst)
    {
        const float ar = src[0], ai = src[1], br = src[2], bi = src[3];
        dst[0] = ar + br;
        dst[1] = ai + bi;
        dst[2] = ar - br;
        dst[3] = ai - bi;
    }
    void vpk_fft_complex_order1_scaled_c32_movbe(const float* src, float* dst, float factor)
    {
        const float ar = src[0], ai = src[1], br = src[2], bi = src[3];
        dst[0] = (ar + br) * factor;
        dst[1] = (ai + bi) * factor;
        dst[2] = (ar - br) * factor;
        dst[3] = (ai - bi) * factor;
    }
}
