// The out-of-line helpers of support.h.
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
} // namespace vptest
