// Four floats as one value, for loops that run the same operation on four samples (or four filters) at once:
// the compiler keeps them in one vector register, and every lane is computed as the scalar code would.
#pragma once

#include <emmintrin.h>

#include <cstring>

namespace kelm::audio
{

typedef float Float4 __attribute__((vector_size(16)));
// Four ints, also the lane masks that comparisons of Float4 give (all bits set where true).
typedef int Int4 __attribute__((vector_size(16)));

inline Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// Truncation towards zero; a lane out of int range (or NaN) gives INT_MIN, as the processor's conversion
// does.
inline Int4 truncateToInt4(Float4 v)
{
    return reinterpret_cast<Int4>(_mm_cvttps_epi32(reinterpret_cast<__m128>(v)));
}

inline Float4 convertToFloat4(Int4 v)
{
    return __builtin_convertvector(v, Float4);
}

// a where the mask is set, b elsewhere (bit selection: no arithmetic on either value).
inline Float4 maskSelect(Int4 mask, Float4 a, Float4 b)
{
    return reinterpret_cast<Float4>((reinterpret_cast<Int4>(a) & mask) | (reinterpret_cast<Int4>(b) & ~mask));
}

} // namespace kelm::audio
