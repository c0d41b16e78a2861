// Direct-form FIR kernel of class 4: layout 0 runs the replicated-tap algorithm over the replicated
// taps, any other layout the shifted-copy algorithm over the four shifted reversed copies.
#include "fir/fir_direct.h"

namespace fir = vpk::VP_CLASS_NS::fir;

extern "C" void vpk_fir_direct_f32_sse41(const float* taps, const float* src, float* dst, int32_t count,
                                         int32_t tapsLen, int32_t layout)
{
    if (layout == 0)
        fir::replicatedTaps<vpk::VP_CLASS_NS::V4f, 4>(taps, src, dst, count, tapsLen);
    else
        fir::shiftedCopies(taps, src, dst, count, tapsLen);
}
