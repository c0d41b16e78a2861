// The out-of-line helpers of support.h: optimised under the sanitizers too, they run around every kernel
// call.
#include "primitives/support.h"

namespace vptest
{
bool bytesAre(const unsigned char* p, size_t n, unsigned char value)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != value)
            return false;
    return true;
}

std::vector<float> randomFloats(size_t n, uint32_t seed, float lo, float hi)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}
} // namespace vptest
