// Direct-form FIR kernels of class 5: the replicated-tap algorithm on 8 lanes (short filters) and the
// row-table algorithm (32 taps and more).
#include "fir/fir_direct.h"

namespace fir = vpk::VP_CLASS_NS::fir;

extern "C"
{
    void vpk_fir_direct_f32_avx(const float* taps, const float* src, float* dst, int32_t count,
                                int32_t tapsLen, int32_t)
    {
        fir::replicatedTaps<vpk::VP_CLASS_NS::V8f, 8>(taps, src, dst, count, tapsLen);
    }

    void vpk_fir_direct_shifted_f32_avx(const float* table, const float* src, float* dst, int32_t count,
                                        int32_t tapsLen, int32_t)
    {
        fir::rowTable(table, src, dst, count, tapsLen);
    }
}
