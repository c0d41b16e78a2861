// The float32 sum's block step model (see sum_model.h).
#include "primitives/basic/sum_model.h"

namespace vptest
{
// Consumes exactly m elements from x[i] on and leaves i just past them, so successive calls
// continue where the last one stopped. partial is overwritten, not added to.
void modelBlockStep(const std::vector<float>& x, size_t& i, size_t m, float partial[2])
{
    float s[4] = {0, 0, 0, 0};
    if (m >= 16)
    {
        float a[4][4] = {};
        for (; m >= 16; m -= 16, i += 16)
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 4; ++j)
                    a[k][j] += x[i + 4 * k + j];
        // Rows 0 and 2 join, then rows 1 and 3, then both sums; float32 addition is not
        // associative, so another grouping could change the bits.
        for (int j = 0; j < 4; ++j)
            s[j] = (a[0][j] + a[2][j]) + (a[1][j] + a[3][j]);
    }
    for (size_t quads = m / 4; quads > 0; --quads, i += 4)
        for (int j = 0; j < 4; ++j)
            s[j] += x[i + j];
    m %= 4;
    if (m >= 2)
    {
        s[0] += x[i];
        s[1] += x[i + 1];
        i += 2;
        m -= 2;
    }
    if (m == 1)
        s[0] += x[i++];
    partial[0] = s[0] + s[2];
    partial[1] = s[1] + s[3];
}
} // namespace vptest
