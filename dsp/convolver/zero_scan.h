// Scans for samples that are not zero (x != 0, so -0 counts as zero) in fixed blocks whose test the compiler
// can vectorise. Loading responses and filtering them scans long runs of zeros (the tails of large rooms),
// which an element-by-element early exit crawls through.
#pragma once

namespace kelm::audio
{

namespace zeroScan
{
constexpr int blockLength = 16;

// An integer mask per comparison (not a bool), and the loop kept a loop (fully unrolled, it is compared
// element by element), so that the compiler turns the block into packed compares.
inline bool blockHasNonzero(const float* x)
{
    int found = 0;
#pragma GCC unroll 1
    for (int k = 0; k < blockLength; ++k)
        found |= x[k] != 0.0f ? -1 : 0;
    return found != 0;
}
} // namespace zeroScan

// The index of the first sample of x[0, n) that is not zero; n when there is none.
inline int firstNonzero(const float* x, int n)
{
    int i = 0;
    while (i + zeroScan::blockLength <= n && !zeroScan::blockHasNonzero(x + i))
        i += zeroScan::blockLength;
    while (i < n && x[i] == 0.0f)
        ++i;
    return i;
}

// The index of the last sample of x[0, n) that is not zero; -1 when there is none.
inline int lastNonzero(const float* x, int n)
{
    int end = n;
    while (end >= zeroScan::blockLength && !zeroScan::blockHasNonzero(x + end - zeroScan::blockLength))
        end -= zeroScan::blockLength;
    while (end > 0 && x[end - 1] == 0.0f)
        --end;
    return end - 1;
}

inline bool allZero(const float* x, int n)
{
    return firstNonzero(x, n) >= n;
}

} // namespace kelm::audio
