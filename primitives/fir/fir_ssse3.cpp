// FIR state operations and filter of classes 2 and 3: four shifted copies of the taps, four lanes. Its free
// serves classes 2 and 3.
#include "fir/fir_ops.h"

namespace
{
namespace fir = vpk::VP_CLASS_NS::fir;
using Direct = fir::FourCopiesDirect;
} // namespace

#include "fir/fir_class.inc"

extern "C" VpStatus vp_fir_free_f32_ssse3(VpFirState* state)
{
    return fir::freeState<Ops>(state);
}
