// The real and complex transform operations of processor class 2: the transform driver over the class's
// wiring row and its own FFT kernel set (the row's FftSet is class 3's, which the shared FIR runs).
#include "core/class_name.h"
#include "core/class_wiring.h"
#include "fft/fft_driver.h"

namespace
{
using Wiring = vpk::wiring::VP_CLASS_NS;
using Set = vpk::fft::Ssse3KernelSet;
namespace fft = vpk::VP_CLASS_NS::fft;
} // namespace

extern "C"
{
    VpStatus vp_fft_complex_forward_c32_ssse3(const VpComplexF32* src, VpComplexF32* dst,
                                              const VpFftSpec* spec, void* work)
    {
        return fft::complexTransform<Set, Wiring, false>(src, dst, spec, work);
    }

    VpStatus vp_fft_complex_inverse_c32_ssse3(const VpComplexF32* src, VpComplexF32* dst,
                                              const VpFftSpec* spec, void* work)
    {
        return fft::complexTransform<Set, Wiring, true>(src, dst, spec, work);
    }

    VpStatus vp_fft_real_forward_f32_ssse3(const float* src, float* dst, const VpFftSpec* spec, void* work)
    {
        return fft::realForward<Set, Wiring, fft::Spectrum::Pairs>(src, dst, spec, work);
    }

    VpStatus vp_fft_real_inverse_f32_ssse3(const float* src, float* dst, const VpFftSpec* spec, void* work)
    {
        return fft::realInverse<Set, Wiring, fft::Spectrum::Pairs>(src, dst, spec, work);
    }
}
