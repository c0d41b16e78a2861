// FIR state operations and filter of class 5: the row table, eight lanes.
#include "fir/fir_ops.h"

namespace
{
namespace fir = vpk::VP_CLASS_NS::fir;

struct Direct
{
    static constexpr int32_t kLanes = 8;
    static constexpr fir::Arrangement kArrangement = fir::Arrangement::RowTable;
    static void direct(const VpFirState* st, const float* p, float* dst, int32_t count)
    {
        // Long filters read the row table: one row load serves 32 outputs.
        const int32_t t = st->taps_len;
        if (t <= 31)
            vpk_fir_direct_f32_avx(st->taps_replicated, p, dst, count, t, 0);
        else
            vpk_fir_direct_shifted_f32_avx(st->taps_reversed + fir::tableOffsetC8(t), p, dst, count, t, 1);
    }
};
} // namespace

#include "fir/fir_class.inc"
