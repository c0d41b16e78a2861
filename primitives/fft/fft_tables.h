// The one builder of every kernel set's spec tables: the sine table and twiddles read from it, the real
// recombination twiddles, the mixed-radix stage twiddles, the bit-reversal tables and the large-order
// level tables. Scalar code compiled once at the baseline (fft_tables.cpp); a kernel set states how
// its tables are laid out in a TableLayout, plain data, and every class's named builders run the same code
// over it. Every twiddle is a sine-table value, copied or subtracted from +0, so the tables of all orders and
// classes agree bit for bit wherever they describe the same angle. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::fft
{
// The radix plan of the mixed-radix stages after the first radix-4 one, and the lanes of their twiddles.
enum class StagePlan
{
    Baseline,  // classes 0-1 (fftStagePlan), four lanes
    FourLane,  // classes 2 to 4 (class4StagePlan), four lanes
    EightLane, // class 5 (class5StagePlan), four lanes for the first stage, eight after
};

// How one kernel set lays out its tables.
struct TableLayout
{
    StagePlan stages;
    // First real order whose recombination twiddles take the two-level form (1024 fine steps, then the
    // coarse steps of 1024 bins).
    int32_t twoLevelRealOrder;
    // Recombination slots in blocks of four real parts then four imaginary parts; else (re, im) pairs.
    bool blockedRecombination;
    // Real orders up to 3 (no record has them) give the plain table in natural bin order, unscaled.
    bool naturalTinyRecombination;
    // Large orders: values per group of a level's column twiddles, the largest sub-transform order the
    // mixed-radix kernels run, the first order whose bit reversal goes by square tiles of 2^tileOrder
    // values a side (with at least minTiledWork bytes of work), and the split and block order by order.
    int32_t largeLanes;
    int32_t leafMax;
    int32_t tileFrom;
    int32_t tileOrder;
    int32_t minTiledWork;
    int32_t (*split)(int32_t n);
    int32_t (*blockOrder)(int32_t n);
};

namespace
{
// The layout of a class's tables from its plan (fft_kernels.h, fft_ssse3_kernels.h, fft_wide_kernels.h).
template <class Plan, StagePlan Stages, bool NaturalTiny> constexpr TableLayout tablesOf()
{
    return {Stages,
            Plan::kTwoLevelRealOrder,
            Plan::kBlockedRecombination,
            NaturalTiny,
            Plan::kLanes,
            Plan::kLargeFrom - 1,
            Plan::kTileFrom,
            Plan::kTileOrder,
            Plan::kMinTiledWork,
            Plan::split,
            Plan::blockOrder};
}
inline constexpr TableLayout kBaselineTables = tablesOf<BaselinePlan, StagePlan::Baseline, false>();
inline constexpr TableLayout kClass2Tables = tablesOf<Class2Plan, StagePlan::FourLane, true>();
inline constexpr TableLayout kClass3Tables = tablesOf<Class3Plan, StagePlan::FourLane, true>();
inline constexpr TableLayout kClass4Tables = tablesOf<Class4Plan, StagePlan::FourLane, false>();
inline constexpr TableLayout kClass5Tables = tablesOf<Class5Plan, StagePlan::EightLane, false>();
} // namespace
} // namespace vpk::fft

namespace vpk::tables
{
// Sine table of the order: sin(2 pi k / 2^order) for k = 0 .. 2^order / 4. Returns the next boundary.
float* sineTable(int32_t order, float* dst);
// w^idx with w = exp(-2 pi i / 2^logLen) from a sine table of order sineOrder >= logLen: (cos, -sin).
void twiddle(const float* sine, int32_t sineOrder, int32_t logLen, int64_t idx, float* re, float* im);
float* realTwiddles(const fft::TableLayout& layout, int32_t m, const float* sine, int32_t sineOrder,
                    float* dst, bool forward);
float* mixedTwiddles(fft::StagePlan plan, int32_t n, const float* sine, int32_t sineOrder, float* dst);
void largeSizesStep(const fft::TableLayout& layout, int32_t n, int32_t* tables, int32_t* work);
void largeSizes(const fft::TableLayout& layout, int32_t n, int32_t* tables, int32_t* init, int32_t* work);
void* largeTwiddles(const fft::TableLayout& layout, VpFftSpec* spec, int32_t n, const float* sine,
                    int32_t sineOrder, int32_t depth, void* area);
void* largeInit(const fft::TableLayout& layout, VpFftSpec* spec, int32_t n, const float* sine,
                int32_t sineOrder, void* area);
} // namespace vpk::tables
