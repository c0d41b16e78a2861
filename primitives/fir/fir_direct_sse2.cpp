// Direct-form FIR kernel of classes 0 and 1: the replicated-tap algorithm on 4 lanes for every length.
#include "fir/fir_direct.h"

namespace fir = vpk::VP_CLASS_NS::fir;

extern "C" void vpk_fir_direct_f32_sse2(const float* taps, const float* src, float* dst, int32_t count,
                                        int32_t tapsLen, int32_t)
{
    fir::replicatedTaps<vpk::VP_CLASS_NS::V4f, 4>(taps, src, dst, count, tapsLen);
}
