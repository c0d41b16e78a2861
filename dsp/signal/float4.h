// Four floats as one value, for loops that run the same operation on four samples (or four filters) at once:
// the compiler keeps them in one vector register, and every lane is computed as the scalar code would.
#pragma once

#include <cstring>

namespace kelm::audio
{

typedef float Float4 __attribute__((vector_size(16)));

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

} // namespace kelm::audio
