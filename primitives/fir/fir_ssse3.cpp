// FIR state operations and filter of classes 2 and 3: four shifted copies of the taps, four lanes. Its free
// serves classes 2 and 3.
#include "fir/fir_ops.h"

namespace
{
namespace fir = vpk::VP_CLASS_NS::fir;

struct Direct
{
    static constexpr int32_t kLanes = 4;
    static constexpr fir::Arrangement kArrangement = fir::Arrangement::FourCopies;
    static void direct(const VpFirState* st, const float* p, float* dst, int32_t count)
    {
        // Long filters read the four shifted copies: aligned loads, each source quad serving four outputs.
        if (st->taps_len <= 31)
            vpk_fir_direct_f32_ssse3(st->taps_replicated, p, dst, count, st->taps_len, 0);
        else
            vpk_fir_direct_f32_ssse3(st->taps_reversed, p, dst, count, st->taps_len, 1);
    }
};
} // namespace

#include "fir/fir_class.inc"

extern "C" VpStatus vp_fir_free_f32_ssse3(VpFirState* state)
{
    return fir::freeState<Ops>(state);
}
