// Element access helpers shared by the statistics, generator and resampling kernels. Sources and
// destinations may sit at any byte address (the kernels define results for addresses that are not a
// multiple of 4), so single and paired accesses go through unaligned forms.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// One element into lane 0, the other lanes +0.
inline V4f ldLane0(const float* p)
{
    return V4f::lane0Only(loadAny(p));
}
// Two elements into lanes 0 and 1, the other lanes +0.
inline V4f ldPair(const float* p)
{
    return asFloats(V4i::loadLow64(p));
}
inline void stPair(float* p, V4f v)
{
    asInts(v).storeLow64(p);
}
inline void stLane0(float* p, V4f v)
{
    storeAny(p, lane0(v));
}

inline float lane(V4f v, int i)
{
    alignas(16) float t[4];
    v.store(t);
    return t[i];
}
} // namespace vpk::VP_CLASS_NS
