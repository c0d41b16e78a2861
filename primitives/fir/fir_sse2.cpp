// FIR state operations and filter of classes 0 and 1: one copy of the taps, four lanes. Its free serves
// classes 0, 1, 4 and 5.
#include "fir/fir_ops.h"

namespace
{
namespace fir = vpk::VP_CLASS_NS::fir;

struct Direct
{
    static constexpr int32_t kLanes = 4;
    static constexpr fir::Arrangement kArrangement = fir::Arrangement::OneCopy;
    static void direct(const VpFirState* st, const float* p, float* dst, int32_t count)
    {
        vpk_fir_direct_f32_sse2(st->taps_replicated, p, dst, count, st->taps_len, 0);
    }
};
} // namespace

#include "fir/fir_class.inc"

extern "C" VpStatus vp_fir_free_f32_sse2(VpFirState* state)
{
    return fir::freeState<Ops>(state);
}
