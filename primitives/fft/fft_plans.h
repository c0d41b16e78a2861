// The order plan of every FFT kernel set, in one vocabulary: which complex orders each kernel kind takes,
// where the large-order driver and its tiles take over and how it splits, and the recombination form.
// Each class's FftClass trait (wiring/fft_classes.h) names one; the table builders lay out its tables by it.
// Also the radix plans of the mixed-radix stages after the first. Compile-time only.
//
// Members of a plan:
//  kLanes                values per group of the split layout and of the column twiddles
//  kSmallComplexMax      unrolled complex kernels up to this order
//  kFusedMax             fused mixed-radix kernel (bit reversal in its first stage) above that, up to here
//  kPermutedOrder        separate bit reversal, then the permuted kernel (-1: none)
//  kLargeFrom            large-order driver from this order
//  kTileFrom             the driver's bit reversal goes by square tiles of 2^kTileOrder x 2^kTileOrder
//  kMinTiledWork         work buffer values of two tiles
//  kIndexOutOfPlaceMax   out of place below the tiles: the out-of-place index kernel up to here, above it
//                        the input is copied and permuted in place
//  kGatherFromSourceMax  out of place: tiles read from the source up to here, above it the input is
//                        copied first, kCopyChunk values per copy call
//  kTwoLevelRealOrder    first real order with two-level recombination tables
//  kBlockedRecombination recombination twiddles as blocks of four real, four imaginary parts (else pairs)
//  split(n), blockOrder(n) the large driver's split (column-pass stages) and column block order
#pragma once

#include <cstdint>

extern "C"
{
    // Split and block order of the class 0-1 large-order driver by complex order.
    extern const int32_t vp_tab_fft_large_split[31];
    extern const int32_t vp_tab_fft_large_block_order[31];
}

namespace vpk
{
namespace fft
{
// Which part of the half transform's bin 0 (real part a, imaginary part b) leads the sum that makes bin 0
// of a real forward transform's (re, im) pairs: where both are NaN, the first operand's payload is the
// result, so each class keeps the order its results were built with.
enum class BinZeroSum
{
    RealFirst,
    ImagFirst,
};

} // namespace fft

namespace
{
struct BaselinePlan // classes 0-1
{
    static constexpr int32_t kLanes = 4;
    static constexpr int32_t kSmallComplexMax = 5;
    static constexpr int32_t kFusedMax = 15;
    static constexpr int32_t kPermutedOrder = 16;
    static constexpr int32_t kLargeFrom = 17;
    static constexpr int32_t kTileFrom = 20;
    static constexpr int32_t kTileOrder = 6;
    static constexpr int32_t kMinTiledWork = 65536;
    static constexpr int32_t kIndexOutOfPlaceMax = 17;
    static constexpr int32_t kGatherFromSourceMax = kTileFrom - 1; // the tiled orders copy first
    static constexpr int64_t kCopyChunk = 1048576;                 // 8 MiB
    static constexpr int32_t kTwoLevelRealOrder = 19;
    static constexpr bool kBlockedRecombination = true;
    static int32_t split(int32_t n) { return vp_tab_fft_large_split[n]; }
    static int32_t blockOrder(int32_t n) { return vp_tab_fft_large_block_order[n]; }
};

struct Class2Plan
{
    static constexpr int32_t kLanes = 4;
    static constexpr int32_t kSmallComplexMax = 5;
    static constexpr int32_t kFusedMax = 16;
    static constexpr int32_t kPermutedOrder = 17;
    static constexpr int32_t kLargeFrom = 18;
    static constexpr int32_t kTileFrom = 19;
    static constexpr int32_t kTileOrder = 6;
    static constexpr int32_t kMinTiledWork = 65536;
    static constexpr int32_t kIndexOutOfPlaceMax = 18;
    static constexpr int32_t kGatherFromSourceMax = 21;
    static constexpr int64_t kCopyChunk = 4194304; // 32 MiB
    static constexpr int32_t kTwoLevelRealOrder = 19;
    static constexpr bool kBlockedRecombination = true;
    static constexpr int32_t split(int32_t n) { return n <= 19 ? 4 : 8; }
    static constexpr int32_t blockOrder(int32_t n) { return n <= 19 ? 10 : 14; }
};

struct Class3Plan
{
    static constexpr int32_t kLanes = 4;
    static constexpr int32_t kSmallComplexMax = 5;
    static constexpr int32_t kFusedMax = 14;
    static constexpr int32_t kPermutedOrder = 15;
    static constexpr int32_t kLargeFrom = 16;
    static constexpr int32_t kTileFrom = 17;
    static constexpr int32_t kTileOrder = 5;
    static constexpr int32_t kMinTiledWork = 16384;
    // Its only order below the tiles (16) copies the input and permutes it in place.
    static constexpr int32_t kIndexOutOfPlaceMax = kLargeFrom - 1;
    static constexpr int32_t kGatherFromSourceMax = 18;
    static constexpr int64_t kCopyChunk = 524288; // 4 MiB
    static constexpr int32_t kTwoLevelRealOrder = 18;
    static constexpr bool kBlockedRecombination = true;
    static constexpr int32_t split(int32_t n) { return n <= 18 ? 4 : n <= 20 ? 6 : 8; }
    static constexpr int32_t blockOrder(int32_t n) { return n <= 18 ? 10 : 14; }
};

// Classes 4 and 5 run every mixed-radix order fused: no separate permuted order.
struct Class4Plan
{
    static constexpr int32_t kLanes = 4;
    static constexpr int32_t kSmallComplexMax = 5;
    static constexpr int32_t kFusedMax = 17;
    static constexpr int32_t kPermutedOrder = -1;
    static constexpr int32_t kLargeFrom = kFusedMax + 1;
    static constexpr int32_t kTileFrom = 19;
    static constexpr int32_t kTileOrder = 6;
    static constexpr int32_t kMinTiledWork = 65536;
    static constexpr int32_t kIndexOutOfPlaceMax = kTileFrom - 1;
    static constexpr int32_t kGatherFromSourceMax = 22;
    static constexpr int64_t kCopyChunk = 8388608; // 64 MiB
    static constexpr int32_t kTwoLevelRealOrder = 21;
    static constexpr bool kBlockedRecombination = true;
    static constexpr int32_t split(int32_t n) { return n <= 19 ? 4 : 8; }
    static constexpr int32_t blockOrder(int32_t n) { return n <= 19 ? 10 : 14; }
};

struct Class5Plan
{
    static constexpr int32_t kLanes = 8;
    static constexpr int32_t kSmallComplexMax = 6;
    static constexpr int32_t kFusedMax = 18;
    static constexpr int32_t kPermutedOrder = -1;
    static constexpr int32_t kLargeFrom = kFusedMax + 1;
    static constexpr int32_t kTileFrom = 19;
    static constexpr int32_t kTileOrder = 6;
    static constexpr int32_t kMinTiledWork = 65536;
    static constexpr int32_t kIndexOutOfPlaceMax = kTileFrom - 1;
    static constexpr int32_t kGatherFromSourceMax = 22;
    static constexpr int64_t kCopyChunk = 8388608;
    static constexpr int32_t kTwoLevelRealOrder = 19;
    static constexpr bool kBlockedRecombination = false;
    static constexpr int32_t split(int32_t n) { return n <= 22 ? 4 : 8; }
    static constexpr int32_t blockOrder(int32_t n) { return n <= 22 ? 10 : 14; }
};

// ---- Radix of every mixed-radix stage after the first (radix-4) one of a complex transform of order
// n >= 4; the twiddle builders and the kernels walk the same plan. Each returns the number of stages
// written to radix[].

// Classes 0-1.
inline int fftStagePlan(int n, int* radix)
{
    int count = 0;
    for (int done = 2; done < n;)
    {
        const int r = n - done;
        const bool eight = r == 3 || (r > 4 && done > 2) ||
                           (done == 2 && (n == 7 || n == 10 || n == 11 || n == 13 || n == 14));
        radix[count++] = eight ? 8 : 4;
        done += eight ? 3 : 2;
    }
    return count;
}

// Classes 2 to 4: radix 4 while the bits still to merge are not a multiple of 3, then radix 8.
inline int class4StagePlan(int32_t n, int32_t* radix)
{
    int count = 0;
    for (int32_t left = n - 2; left > 0;)
    {
        const bool eight = left % 3 == 0;
        radix[count++] = eight ? 8 : 4;
        left -= eight ? 3 : 2;
    }
    return count;
}

// Class 5 (its first stage is fused with the bit reversal).
inline int class5StagePlan(int32_t n, int32_t* radix)
{
    int count = 0;
    for (int32_t off = 2; off < n;)
    {
        const int32_t left = n - off;
        const bool eight = left == 3 || (left > 4 && off >= 3 && n <= 11) || (off == 4 && (n & 1) != 0);
        radix[count++] = eight ? 8 : 4;
        off += eight ? 3 : 2;
    }
    return count;
}
} // namespace
} // namespace vpk
