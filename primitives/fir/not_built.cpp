// Stand-ins for variants not built yet: each answers kNotBuilt. Remove an entry when its variant lands.
#include "core/dispatch_tables.h"
#include "core/runtime.h"

// Gives the linker a definition for each listed median and Goertzel variant; every body ignores
// its unnamed arguments and returns one status, with no shared state. C linkage leaves parameter
// types out of the symbol, so the linker can't catch a signature that differs from the caller's.
extern "C"
{
    VpStatus vp_median_filter_f32_sse2(const float*, float*, int32_t, int32_t)
    {
        // Returns before touching either buffer, so the destination keeps its old contents.
        return vpk::kNotBuilt;
    }
    VpStatus vp_median_filter_f32_ssse3(const float*, float*, int32_t, int32_t)
    {
        return vpk::kNotBuilt;
    }
    VpStatus vp_median_filter_f32_sse41(const float*, float*, int32_t, int32_t)
    {
        return vpk::kNotBuilt;
    }
    VpStatus vp_median_filter_f32_avx(const float*, float*, int32_t, int32_t)
    {
        return vpk::kNotBuilt;
    }
    // The VpComplexF32 result is not written, so it holds meaningful data only if the caller set
    // it beforehand.
    VpStatus vp_goertzel_f32_sse2(const float*, int32_t, VpComplexF32*, float)
    {
        return vpk::kNotBuilt;
    }
    VpStatus vp_goertzel_f32_ssse3(const float*, int32_t, VpComplexF32*, float)
    {
        return vpk::kNotBuilt;
    }
    VpStatus vp_goertzel_f32_movbe(const float*, int32_t, VpComplexF32*, float)
    {
        return vpk::kNotBuilt;
    }
    VpStatus vp_goertzel_f32_sse41(const float*, int32_t, VpComplexF32*, float)
    {
        return vpk::kNotBuilt;
    }
    VpStatus vp_goertzel_f32_avx(const float*, int32_t, VpComplexF32*, float)
    {
        return vpk::kNotBuilt;
    }
}
