// The large-order complex FFT of every class, written once over the class's FftClass trait (the wiring row's
// Fft). The whole array is bit reversed once; it is then split into 2^s contiguous sub-transforms (run by
// the class's permuted kernels, or split again), and the last s stages run as column passes over gathered
// blocks, so every step works on a piece of memory that fits the caches. The data stay in the split layout
// from the first sub-transform to the final scatter. What differs between classes is data in the trait's
// plan: split and block orders, tile side and first tiled order, which out-of-place orders read the
// source directly and in which chunks the others copy it first, and the vector width.
#pragma once

#include <cstdint>

#include "fft/fft_column_passes.h"
#include "fft/fft_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Sub-transforms and column stage of one level whose input is already bit reversed (leaves below the
// large orders run the permuted kernels, deeper ones split again). The innermost sub-transforms are
// scaled before the later (linear) stages, which equals scaling the result.
template <class Fft, bool Inverse>
void levelBody(const VpFftSpec* spec, float* data, int32_t n, int32_t depth, float* work, bool interleave)
{
    using Plan = typename Fft::Plan;
    const Level l = levelOf<Plan>(n);
    const bool scaled = (Inverse ? spec->scale_inverse : spec->scale_forward) != 0;
    for (int32_t i = 0; i < l.rows; ++i)
    {
        float* block = data + int64_t{2} * i * l.sub;
        if (l.m < Plan::kLargeFrom)
        {
            auto* c = reinterpret_cast<VpComplexF32*>(block);
            if (Inverse)
                Fft::permutedInverse(c, l.sub, spec->twiddles, work, 0);
            else
                Fft::permutedForward(c, l.sub, spec->twiddles, work, 0);
            if (scaled)
                Fft::mulScalar(spec->scale, block, 2 * l.sub);
        }
        else
            levelBody<Fft, Inverse>(spec, block, l.m, depth + 1, work, false);
    }
    // Orders up to 28 recurse once; the bound keeps the table index provably in range.
    const float* tw = depth < 3 ? spec->depth_twiddles[depth] : nullptr;
    columnStage<PlanVec<Plan>, Inverse>(data, l, tw, interleave, work);
}

// Tile i (columns T·i .. T·i + T - 1 of the array read as T rows) belongs in tile pairs[i]/T after the
// permutation, transposed-and-reversed inside; the swap table does the inside of one gathered tile.
template <class Fft> struct Tiles
{
    using Vec = PlanVec<typename Fft::Plan>;
    static constexpr int32_t kSide = int32_t{1} << Fft::Plan::kTileOrder;
    static constexpr int32_t kValues = kSide * kSide;
    int32_t count, stride;
    const int32_t* pairs;
    const int32_t* swap;
    Tiles(int32_t n, const int32_t* table)
        : count(int32_t{1} << (n - 2 * Fft::Plan::kTileOrder)),
          stride(int32_t{1} << (n - Fft::Plan::kTileOrder)), pairs(table), swap(table + count)
    {
    }
    void load(const float* array, int32_t column, float* buffer) const
    {
        gather<Vec>(array + int64_t{2} * column, buffer, stride, kSide, kSide);
        Fft::bitrevTile(reinterpret_cast<VpComplexF32*>(buffer), kValues, swap);
    }
    void put(float* array, int32_t column, const float* buffer) const
    {
        scatter<Vec>(array + int64_t{2} * column, buffer, stride, kSide, kSide, false);
    }
};

template <class Fft> void tiledInPlace(float* data, int32_t n, const int32_t* table, float* work)
{
    const Tiles<Fft> t(n, table);
    float* first = work;
    float* second = work + 2 * Tiles<Fft>::kValues;
    for (int32_t i = 0; i < t.count; ++i)
    {
        const int32_t column = Tiles<Fft>::kSide * i;
        const int32_t partner = t.pairs[i];
        if (column > partner)
            continue; // exchanged when the walk passed the partner
        t.load(data, column, first);
        if (column == partner)
        {
            t.put(data, column, first);
            continue;
        }
        t.load(data, partner, second);
        t.put(data, partner, first);
        t.put(data, column, second);
    }
}

template <class Fft>
void tiledOutOfPlace(const float* src, float* dst, int32_t n, const int32_t* table, float* work)
{
    const Tiles<Fft> t(n, table);
    for (int32_t i = 0; i < t.count; ++i)
    {
        t.load(src, t.pairs[i], work);
        t.put(dst, Tiles<Fft>::kSide * i, work);
    }
}

template <class Fft, bool Inverse>
void driver(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst, int32_t n, void* work)
{
    using Plan = typename Fft::Plan;
    const int32_t count = int32_t{1} << n;
    const int32_t* table = spec->bitrev_table;
    auto* d = reinterpret_cast<float*>(dst);
    auto* w = static_cast<float*>(work);
    if (n < Plan::kTileFrom)
    {
        if (src == dst)
            Fft::bitrevInplace(dst, count, table);
        else if (n <= Plan::kIndexOutOfPlaceMax)
            Fft::bitrev(src, dst, count, table);
        else
        {
            Fft::copyBytes(src, dst, 8 * count);
            Fft::bitrevInplace(dst, count, table);
        }
    }
    else if (src == dst)
        tiledInPlace<Fft>(d, n, table, w);
    else if (n <= Plan::kGatherFromSourceMax)
        tiledOutOfPlace<Fft>(reinterpret_cast<const float*>(src), d, n, table, w);
    else
    {
        // Copied first (in chunks a byte count can hold), so the permutation runs in place.
        for (int64_t i = 0; i < count; i += Plan::kCopyChunk)
            Fft::copyBytes(src + i, dst + i, static_cast<int32_t>(8 * Plan::kCopyChunk));
        tiledInPlace<Fft>(d, n, table, w);
    }
    levelBody<Fft, Inverse>(spec, d, n, 0, w, true);
    clearUpper();
}
} // namespace
} // namespace vpk::VP_CLASS_NS
