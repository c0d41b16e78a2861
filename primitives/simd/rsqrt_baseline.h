// The processor's reciprocal-square-root estimate of one float (about 12 bits; the value differs between
// processor makers, not between instruction sets), for the code compiled once at the baseline outside
// every class. It opens no class namespace: no class object includes it.
#pragma once

#include <xmmintrin.h>

namespace vpk::baseline
{
inline float rsqrtEstimate(float x)
{
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
}
} // namespace vpk::baseline
