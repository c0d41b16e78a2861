// The float32 sum's block step as a scalar model, shared by the suites of the float32 sum and of the typed
// sums built on it. Defined in sum_model.cpp, which stays optimised under the sanitizers.
#pragma once

#include <cstddef>
#include <vector>

namespace vptest
{
// Sixteen float32 lanes over groups of 16, folded to four, then groups of 4, a pair, a single: the two
// partial sums the block step leaves.
void modelBlockStep(const std::vector<float>& x, size_t& i, size_t m, float partial[2]);
} // namespace vptest
