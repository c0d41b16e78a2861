// Direct-form FIR kernels, written once and compiled per processor class. Every kernel computes, for
// i = 0..count-1, dst[i] = sum over k of taps_reversed[k] * src[i+k] from a window of count + T - 1
// source samples, reading nothing outside it. They differ in the tap arrangement they read and in the
// order of their float additions, which each algorithm fixes so that its results are reproducible.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "fir/fir_kernels.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::fir
{
// Starts from +0 and adds the products oldest sample first, one rounding per step. `stride` is the
// distance between consecutive reversed taps (1 for a reversed copy, 8 for a row table's lane 0, minus
// the lane count for replicated taps read from the last one).
inline float sequentialSum(const float* reversed, int32_t stride, const float* src, int32_t taps)
{
    float sum = 0.0f;
    for (int32_t k = 0; k < taps; ++k)
        sum = sum + reversed[k * stride] * src[k];
    return sum;
}

// Sequential sums W at a time: a block starting at output `start` computes lane j for the window at
// src + start + j, each lane adding its products in the order of the scalar sum (so a lane has the bits of
// sequentialSum), and stores lanes first-start .. first-start+n-1 at dst + first. A sequential sum is one
// long chain of dependent additions, so up to three blocks run side by side.
struct SeqBlock
{
    int32_t start, first, n;
};

// Appends the blocks covering outputs first..last-1; a block never reads past output count-1's window.
template <int W> inline int addSeqBlocks(SeqBlock* blocks, int k, int32_t first, int32_t last, int32_t count)
{
    for (int32_t i = first; i < last; i += W)
        blocks[k++] = {i + W <= count ? i : count - W, i, last - i < W ? last - i : W};
    return k;
}

// `tap(k)` gives reversed tap k as a full vector.
template <class V, int W, int N, class Tap>
inline void seqBlocks(Tap tap, const float* src, float* dst, const SeqBlock* blocks, int32_t taps)
{
    V acc[N];
    for (int j = 0; j < N; ++j)
        acc[j] = V::zero();
    for (int32_t k = 0; k < taps; ++k)
    {
        const V t = tap(k);
        for (int j = 0; j < N; ++j)
            acc[j] = acc[j] + t * V::loadu(src + blocks[j].start + k);
    }
    for (int j = 0; j < N; ++j)
    {
        alignas(32) float lanes[W];
        acc[j].store(lanes);
        for (int32_t m = 0; m < blocks[j].n; ++m)
            dst[blocks[j].first + m] = lanes[blocks[j].first - blocks[j].start + m];
    }
}

template <class V, int W, class Tap>
inline void runSeqBlocks(Tap tap, const float* src, float* dst, const SeqBlock* blocks, int count,
                         int32_t taps)
{
    int j = 0;
    for (; j + 3 <= count; j += 3)
        seqBlocks<V, W, 3>(tap, src, dst, blocks + j, taps);
    if (count - j == 2)
        seqBlocks<V, W, 2>(tap, src, dst, blocks + j, taps);
    else if (count - j == 1)
        seqBlocks<V, W, 1>(tap, src, dst, blocks + j, taps);
}

// ---- Replicated-tap algorithm ------------------------------------------------------------------------
// The taps form groups of four counted from the oldest end; output i is the running sum of the group
// sums, y = G0, y = y + G1, ..., where a group's sum is (p0 + p1) + (p2 + p3) with p0 the product of its
// oldest tap, and a last group of 3, 2 or 1 taps gives (p0 + p1) + p2, p0 + p1 or p0. Every output not in
// the head gets exactly this sum, whatever block computes it, so the running sums stay in registers
// instead of travelling through the destination between groups.

// N vectors of W outputs starting at src (groups read src + 4g + j) into dst (aligned).
template <class V, int W, int N, bool Aligned = true>
inline void replicatedBlock(const float* rep, const float* src, float* dst, int32_t taps)
{
    const int32_t full = taps / 4;
    const int32_t rest = taps % 4;
    V acc[N];
    for (int v = 0; v < N; ++v)
        acc[v] = V::zero(); // every path overwrites it; this only quiets the compiler
    for (int32_t g = 0; g < full; ++g)
    {
        const float* t = rep + W * (taps - 1 - 4 * g);
        const V t0 = V::load(t), t1 = V::load(t - W), t2 = V::load(t - 2 * W), t3 = V::load(t - 3 * W);
        const float* s = src + 4 * g;
        for (int v = 0; v < N; ++v)
        {
            const float* sv = s + v * W;
            const V sum =
                (t0 * V::loadu(sv) + t1 * V::loadu(sv + 1)) + (t2 * V::loadu(sv + 2) + t3 * V::loadu(sv + 3));
            acc[v] = g == 0 ? sum : acc[v] + sum;
        }
    }
    if (rest != 0)
    {
        const float* t = rep + W * (rest - 1);
        const float* s = src + 4 * full;
        for (int v = 0; v < N; ++v)
        {
            const float* sv = s + v * W;
            V sum = V::load(t) * V::loadu(sv);
            if (rest >= 2)
                sum = sum + V::load(t - W) * V::loadu(sv + 1);
            if (rest == 3)
                sum = sum + V::load(t - 2 * W) * V::loadu(sv + 2);
            acc[v] = full == 0 ? sum : acc[v] + sum;
        }
    }
    for (int v = 0; v < N; ++v)
    {
        if (Aligned)
            acc[v].store(dst + v * W);
        else
            acc[v].storeu(dst + v * W);
    }
}

// One output with the same grouping as the vector blocks.
template <int W> inline float replicatedSingle(const float* rep, const float* src, int32_t taps)
{
    const int32_t full = taps / 4;
    const int32_t rest = taps % 4;
    float acc = 0.0f;
    for (int32_t g = 0; g < full; ++g)
    {
        const float* t = rep + W * (taps - 1 - 4 * g);
        const float* s = src + 4 * g;
        const float sum = (t[0] * s[0] + t[-W] * s[1]) + (t[-2 * W] * s[2] + t[-3 * W] * s[3]);
        acc = g == 0 ? sum : acc + sum;
    }
    if (rest != 0)
    {
        const float* t = rep + W * (rest - 1);
        const float* s = src + 4 * full;
        float sum = t[0] * s[0];
        if (rest >= 2)
            sum = sum + t[-W] * s[1];
        if (rest == 3)
            sum = sum + t[-2 * W] * s[2];
        acc = full == 0 ? sum : acc + sum;
    }
    return acc;
}

// Head: sequential sums until dst is vector-aligned, so every vector store of the body is aligned. The
// last outputs (fewer than W) come from one more block ending at the last output: the outputs it
// recomputes get the same grouped sums again.
template <class V, int W>
inline void replicatedTaps(const float* rep, const float* src, float* dst, int32_t count, int32_t taps)
{
    int32_t head = 0;
    while (head < count && !isAligned(dst + head, W * sizeof(float)))
        ++head;
    const auto tap = [rep, taps](int32_t k) { return V::load(rep + W * (taps - 1 - k)); };
    if (head > 0 && count < W)
    {
        for (int32_t i = 0; i < head; ++i)
            dst[i] = sequentialSum(rep + W * (taps - 1), -W, src + i, taps);
    }
    else if (head > 0)
    {
        const SeqBlock block{0, 0, head};
        runSeqBlocks<V, W>(tap, src, dst, &block, 1, taps);
    }
    int32_t i = head;
    for (; i + 4 * W <= count; i += 4 * W)
        replicatedBlock<V, W, 4>(rep, src + i, dst + i, taps);
    for (; i + W <= count; i += W)
        replicatedBlock<V, W, 1>(rep, src + i, dst + i, taps);
    if (i < count && count - W >= head)
        replicatedBlock<V, W, 1, false>(rep, src + count - W, dst + count - W, taps);
    else
    {
        for (; i < count; ++i)
            dst[i] = replicatedSingle<W>(rep, src + i, taps);
    }
}

// ---- Shifted-copy algorithm (classes 2 to 4) ---------------------------------------------------------
// Four rows of c4 floats; row j holds the reversed taps starting at position j, zeros elsewhere, so that
// output b+j is the dot product of row j with src[b .. b+c4-1]. Each lane collects every fourth product
// quad by quad; a chunk's result is (lane 0 + lane 2) + (lane 1 + lane 3); chunks of 17 quads add their
// result to the sum of the earlier chunks (chunk result + earlier sum).

inline int32_t shiftedRowLen(int32_t taps)
{
    return 4 * ((taps + 6) / 4);
}

// (a0.l0 + a0.l2) + (a0.l1 + a0.l3), ... for the four accumulators, as one vector.
inline V4f reduceLanes(V4f a0, V4f a1, V4f a2, V4f a3)
{
    const V4f u = interleaveLo(a0, a1) + interleaveHi(a0, a1); // a0.l02 a1.l02 a0.l13 a1.l13
    const V4f w = interleaveLo(a2, a3) + interleaveHi(a2, a3); // a2.l02 a3.l02 a2.l13 a3.l13
    return lowHalves(u, w) + highHalves(u, w);
}

// N blocks of four outputs (aligned src, blocks 4 samples apart).
template <int N> inline void shiftedBlocks(const float* rows, int32_t rowLen, const float* src, float* dst)
{
    const int32_t quads = rowLen / 4;
    V4f total[N];
    for (int b = 0; b < N; ++b)
        total[b] = V4f::zero(); // overwritten by chunk 0
    for (int32_t q0 = 0; q0 < quads; q0 += kFirChunkQuads)
    {
        const int32_t q1 = q0 + kFirChunkQuads < quads ? q0 + kFirChunkQuads : quads;
        V4f acc[N][4];
        for (int b = 0; b < N; ++b)
        {
            const V4f s = V4f::load(src + 4 * b + 4 * q0);
            for (int j = 0; j < 4; ++j)
                acc[b][j] = V4f::load(rows + j * rowLen + 4 * q0) * s;
        }
        for (int32_t q = q0 + 1; q < q1; ++q)
        {
            const V4f r0 = V4f::load(rows + 4 * q), r1 = V4f::load(rows + rowLen + 4 * q);
            const V4f r2 = V4f::load(rows + 2 * rowLen + 4 * q), r3 = V4f::load(rows + 3 * rowLen + 4 * q);
            for (int b = 0; b < N; ++b)
            {
                const V4f s = V4f::load(src + 4 * b + 4 * q);
                acc[b][0] = acc[b][0] + r0 * s;
                acc[b][1] = acc[b][1] + r1 * s;
                acc[b][2] = acc[b][2] + r2 * s;
                acc[b][3] = acc[b][3] + r3 * s;
            }
        }
        for (int b = 0; b < N; ++b)
        {
            const V4f chunk = reduceLanes(acc[b][0], acc[b][1], acc[b][2], acc[b][3]);
            total[b] = q0 == 0 ? chunk : chunk + total[b];
        }
    }
    for (int b = 0; b < N; ++b)
        total[b].storeu(dst + 4 * b);
}

inline void shiftedCopies(const float* rows, const float* src, float* dst, int32_t count, int32_t taps)
{
    if (count < 4)
    {
        for (int32_t i = 0; i < count; ++i)
            dst[i] = sequentialSum(rows, 1, src + i, taps);
        return;
    }
    const int32_t rowLen = shiftedRowLen(taps);
    // Sequential sums until src is aligned, so every source and row load is an aligned load.
    int32_t head = 0;
    while (!isAligned(src + head, 16))
        ++head;
    // The vector part leaves the last (n mod 4) + 4 of the n outputs after the head to sequential sums: a
    // block reads c4 samples, up to 3 more than its outputs need, which would pass the window's end in
    // the last block.
    const int32_t n = count - head;
    const int32_t end = head + (n < 8 ? 0 : 4 * (n / 4 - 1));
    int32_t i = head;
    for (; i + 8 <= end; i += 8)
        shiftedBlocks<2>(rows, rowLen, src + i, dst + i);
    for (; i < end; i += 4)
        shiftedBlocks<1>(rows, rowLen, src + i, dst + i);
    SeqBlock blocks[4];
    int k = addSeqBlocks<4>(blocks, 0, 0, head, count);
    k = addSeqBlocks<4>(blocks, k, end, count, count);
    runSeqBlocks<V4f, 4>([rows](int32_t t) { return V4f::broadcast(rows[t]); }, src, dst, blocks, k, taps);
}

// ---- Row-table algorithm (class 5) -------------------------------------------------------------------
// T+7 rows of 8 lanes, row r lane m = taps_reversed[r-m] (0 outside the taps): output b+m starts from +0
// and adds row r lane m times src[b+r] for r = 0..T+6 in order, which is the sequential sum.
#if defined(__AVX__)
// N blocks of 8 outputs at the given starts, accumulated together row by row: one row load serves them
// all. Blocks may overlap: an output gets the same sum from any block.
template <int N>
inline void rowTableBlocks(const float* table, const float* src, float* dst, const int32_t* starts,
                           int32_t taps)
{
    V8f acc[N];
    for (int v = 0; v < N; ++v)
        acc[v] = V8f::zero();
    const int32_t rows = taps + 7;
    for (int32_t r = 0; r < rows; ++r)
    {
        const V8f row = V8f::load(table + 8 * r);
        for (int v = 0; v < N; ++v)
            acc[v] = acc[v] + row * V8f::broadcast(src[starts[v] + r]);
    }
    for (int v = 0; v < N; ++v)
        acc[v].storeu(dst + starts[v]);
}

// Blocks of 32 (four vectors 8 samples apart) through the body; the outputs before dst's first 32-byte
// boundary and the last ones (fewer than 8) come from blocks of 8 that overlap their neighbours, run
// together with the body's last blocks of 8.
inline void rowTable(const float* table, const float* src, float* dst, int32_t count, int32_t taps)
{
    if (count < 8)
    {
        for (int32_t i = 0; i < count; ++i)
            dst[i] = sequentialSum(table, 8, src + i, taps);
        return;
    }
    int32_t extra[8];
    int k = 0;
    int32_t i = 0;
    const int32_t past = static_cast<int32_t>((addressOf(dst) & 31) / sizeof(float));
    if (past != 0)
    {
        const int32_t head = count < 16 - past ? count : 16 - past;
        extra[k++] = 0;
        if (head > 8)
            extra[k++] = head - 8;
        i = head;
    }
    for (; i + 32 <= count; i += 32)
    {
        const int32_t starts[4] = {i, i + 8, i + 16, i + 24};
        rowTableBlocks<4>(table, src, dst, starts, taps);
    }
    for (; i + 8 <= count; i += 8)
        extra[k++] = i;
    if (i < count)
        extra[k++] = count - 8;
    int j = 0;
    for (; j + 4 <= k; j += 4)
        rowTableBlocks<4>(table, src, dst, extra + j, taps);
    if (k - j == 3)
        rowTableBlocks<3>(table, src, dst, extra + j, taps);
    else if (k - j == 2)
        rowTableBlocks<2>(table, src, dst, extra + j, taps);
    else if (k - j == 1)
        rowTableBlocks<1>(table, src, dst, extra + j, taps);
}
#endif
} // namespace vpk::VP_CLASS_NS::fir
