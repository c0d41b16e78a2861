// The multi-rate FIR kind: n iterations read n D source samples and write n U outputs, each the dot
// product of a set of taps with a window of the stream (history then source) placed by the state's table.
// Mode 1 runs groups of four outputs on one window with lane-interleaved filters, mode 2 one filter with a
// constant step, mode 3 one filter and window per output of the period (P = 4 U outputs). Whole periods go
// through 4-lane block kernels, the rest one output at a time. The kernels and the routine are the same
// code in every class, so every class gives the same bits.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "fir/fir_kernels.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::fir::mr
{
// r (1..3) samples into the low lanes, zeros above: nothing past the window is read.
inline V4f loadFirst(const float* p, int32_t r)
{
    if (r == 1)
        return V4f::loadLane0(p);
    const V4f two{load2f(p)};
    if (r == 2)
        return two;
    return lowHalves(two, V4f::loadLane0(p + 2));
}

// The four partial sums (by tap position modulo 4) of a dot product, joined.
inline float join(V4f v)
{
    float l[4];
    v.storeu(l);
    return (l[0] + l[2]) + (l[1] + l[3]);
}

// Groups of four outputs on one window each; the window start gains table[j] before group j and
// *tableEnd after the last group of the table. Lane l of group j has its own G taps, vector i of the
// group holding tap i of the four lanes; runs of four taps add to the sum as (p0 + p1) + (p2 + p3).
inline int32_t blockMode1(const float* taps, const float* x, float* dst, int32_t count, const int32_t* table,
                          const int32_t* tableEnd, int32_t base, int32_t groupTaps)
{
    const int32_t groups = static_cast<int32_t>(tableEnd - table);
    const int64_t groupFloats = 4 * static_cast<int64_t>(groupTaps);
    int32_t j = 0;
    for (int32_t o = 0; o + 4 <= count; o += 4)
    {
        base += table[j];
        const float* w = x + base;
        const float* g = taps + j * groupFloats;
        V4f acc = V4f::zero();
        int32_t i = 0;
        for (; i + 4 <= groupTaps; i += 4)
        {
            const V4f p0 = V4f::broadcast(w[i]) * V4f::load(g + 4 * i);
            const V4f p1 = V4f::broadcast(w[i + 1]) * V4f::load(g + 4 * i + 4);
            const V4f p2 = V4f::broadcast(w[i + 2]) * V4f::load(g + 4 * i + 8);
            const V4f p3 = V4f::broadcast(w[i + 3]) * V4f::load(g + 4 * i + 12);
            acc = acc + ((p0 + p1) + (p2 + p3));
        }
        if (i < groupTaps)
        {
            V4f run = V4f::broadcast(w[i]) * V4f::load(g + 4 * i);
            if (i + 1 < groupTaps)
                run = run + V4f::broadcast(w[i + 1]) * V4f::load(g + 4 * i + 4);
            if (i + 2 < groupTaps)
                run = run + V4f::broadcast(w[i + 2]) * V4f::load(g + 4 * i + 8);
            acc = acc + run;
        }
        acc.storeu(dst + o);
        if (++j == groups)
        {
            base += *tableEnd;
            j = 0;
        }
    }
    return base;
}

// Output j reads from offset + j step past x. Fewer than four taps: each lane of a group uses its own copy
// of the taps (copy l at taps + l T) and adds in tap order; otherwise the four windows share the taps and
// keep four partial sums each.
inline int32_t blockMode2(const float* taps, const float* x, float* dst, int32_t count, int32_t offset,
                          int32_t tapsLen, int32_t step)
{
    const int64_t s = step;
    if (tapsLen < 4)
    {
        V4f tv[3];
        for (int32_t k = 0; k < tapsLen; ++k)
            tv[k] = lanesOf(taps[k], taps[tapsLen + k], taps[2 * tapsLen + k], taps[3 * tapsLen + k]);
        for (int32_t o = 0; o + 4 <= count; o += 4)
        {
            const float* w = x + offset + o * s;
            V4f acc = V4f::zero();
            for (int32_t k = 0; k < tapsLen; ++k)
                acc = acc + tv[k] * lanesOf(w[k], w[s + k], w[2 * s + k], w[3 * s + k]);
            acc.storeu(dst + o);
        }
        return offset + count * step;
    }
    const int32_t whole = tapsLen & ~3, rest = tapsLen & 3;
    for (int32_t o = 0; o + 4 <= count; o += 4)
    {
        const float* w = x + offset + o * s;
        V4f acc[4] = {V4f::zero(), V4f::zero(), V4f::zero(), V4f::zero()};
        for (int32_t k = 0; k < whole; k += 4)
        {
            const V4f tv = V4f::load(taps + k);
            for (int l = 0; l < 4; ++l)
                acc[l] = acc[l] + tv * V4f::loadu(w + l * s + k);
        }
        if (rest != 0)
        {
            const V4f tv = V4f::load(taps + whole); // zeros past the last tap
            for (int l = 0; l < 4; ++l)
                acc[l] = acc[l] + tv * loadFirst(w + l * s + whole, rest);
        }
        transpose(acc[0], acc[1], acc[2], acc[3]);
        ((acc[0] + acc[2]) + (acc[1] + acc[3])).storeu(dst + o);
    }
    return offset + count * step;
}

// Output j of the period reads at base + table[j] with filter j (T taps each, one after another); after
// the period the base gains *tableEnd. Fewer than four taps: four outputs per pass in tap order;
// otherwise one output per pass, four partial sums.
inline int32_t blockMode3(const float* taps, const float* x, float* dst, int32_t count, const int32_t* table,
                          const int32_t* tableEnd, int32_t base, int32_t tapsLen)
{
    const int32_t period = static_cast<int32_t>(tableEnd - table);
    const int64_t t = tapsLen;
    int32_t j = 0;
    if (tapsLen < 4)
    {
        for (int32_t o = 0; o + 4 <= count; o += 4)
        {
            const float* f = taps + j * t;
            const float* w0 = x + base + table[j];
            const float* w1 = x + base + table[j + 1];
            const float* w2 = x + base + table[j + 2];
            const float* w3 = x + base + table[j + 3];
            V4f acc = V4f::zero();
            for (int32_t k = 0; k < tapsLen; ++k)
                acc = acc + lanesOf(f[k], f[t + k], f[2 * t + k], f[3 * t + k]) *
                                lanesOf(w0[k], w1[k], w2[k], w3[k]);
            acc.storeu(dst + o);
            j += 4;
            if (j == period)
            {
                base += *tableEnd;
                j = 0;
            }
        }
        return base;
    }
    const int32_t whole = tapsLen & ~3, rest = tapsLen & 3;
    for (int32_t o = 0; o < count; ++o)
    {
        const float* f = taps + j * t;
        const float* w = x + base + table[j];
        V4f acc = V4f::zero();
        for (int32_t k = 0; k < whole; k += 4)
            acc = acc + V4f::loadu(f + k) * V4f::loadu(w + k);
        if (rest != 0)
            acc = acc + loadFirst(f + whole, rest) * loadFirst(w + whole, rest);
        dst[o] = join(acc);
        if (++j == period)
        {
            base += *tableEnd;
            j = 0;
        }
    }
    return base;
}

// Tap-order sum of up to `len` products that stops at the first position at or past `limit`.
inline float limitedSum(const float* taps, int64_t tapStride, const float* x, int32_t start, int32_t len,
                        int32_t limit)
{
    const int32_t avail = limit - start;
    const int32_t m = len < avail ? len : avail;
    float sum = 0.0f;
    for (int32_t i = 0; i < m; ++i)
        sum = sum + taps[i * tapStride] * x[start + i];
    return sum;
}

// The full sum of one mode-2 output: eight partial sums by tap position modulo 8 over the whole eights,
// joined, then the rest in tap order.
inline float stepSum(const float* taps, const float* w, int32_t tapsLen)
{
    const int32_t whole = tapsLen & ~7;
    float sum = 0.0f;
    if (whole != 0)
    {
        V4f lo = V4f::zero(), hi = V4f::zero();
        for (int32_t k = 0; k < whole; k += 8)
        {
            lo = lo + V4f::loadu(taps + k) * V4f::loadu(w + k);
            hi = hi + V4f::loadu(taps + k + 4) * V4f::loadu(w + k + 4);
        }
        sum = join(lo + hi);
    }
    for (int32_t k = whole; k < tapsLen; ++k)
        sum = sum + taps[k] * w[k];
    return sum;
}

template <int M> struct Mode;

// Every routine below continues the pattern from a running position `pos` at the table's first entry.
template <> struct Mode<1>
{
    template <class K>
    static int32_t block(const VpFirState* st, const float* x, float* dst, int32_t count, int32_t pos)
    {
        const int32_t* t = st->mr_offset_table;
        return K::block1(st->taps_replicated, x, dst, count, t, t + st->mr_up_factor, pos, st->mr_group_taps);
    }
    static void singles(const VpFirState* st, const float* x, float* dst, int32_t count, int32_t pos,
                        int32_t limit)
    {
        const int32_t* t = st->mr_offset_table;
        const int32_t up = st->mr_up_factor, g = st->mr_group_taps;
        int32_t j = 0;
        for (int32_t o = 0; o < count; ++o)
        {
            const int32_t lane = o & 3;
            if (lane == 0)
                pos += t[j];
            const float* taps = st->taps_replicated + 4 * (static_cast<int64_t>(j) * g) + lane;
            dst[o] = limitedSum(taps, 4, x, pos, g, limit);
            if (lane == 3 && ++j == up)
            {
                pos += t[up];
                j = 0;
            }
        }
    }
};

template <> struct Mode<2>
{
    // pos: the offset of the next output's window from the first one.
    template <class K>
    static int32_t block(const VpFirState* st, const float* x, float* dst, int32_t count, int32_t pos)
    {
        const int32_t* t = st->mr_offset_table;
        return K::block2(st->taps_replicated, x + t[0], dst, count, pos, st->delay_len, t[1] - t[0]);
    }
    static void singles(const VpFirState* st, const float* x, float* dst, int32_t count, int32_t pos, int32_t)
    {
        const int32_t* t = st->mr_offset_table;
        const int64_t step = t[1] - t[0];
        for (int32_t o = 0; o < count; ++o)
            dst[o] = stepSum(st->taps_replicated, x + t[0] + pos + o * step, st->delay_len);
    }
};

template <> struct Mode<3>
{
    template <class K>
    static int32_t block(const VpFirState* st, const float* x, float* dst, int32_t count, int32_t pos)
    {
        const int32_t* t = st->mr_offset_table;
        return K::block3(st->taps_replicated, x, dst, count, t, t + 4 * st->mr_up_factor, pos, st->delay_len);
    }
    static void singles(const VpFirState* st, const float* x, float* dst, int32_t count, int32_t pos,
                        int32_t limit)
    {
        const int32_t* t = st->mr_offset_table;
        const int32_t period = 4 * st->mr_up_factor, taps = st->delay_len;
        int32_t j = 0;
        for (int32_t o = 0; o < count; ++o)
        {
            dst[o] = limitedSum(st->taps_replicated + static_cast<int64_t>(j) * taps, 1, x, pos + t[j], taps,
                                limit);
            if (++j == period)
            {
                pos += t[period];
                j = 0;
            }
        }
    }
};

template <class K, int M>
inline int32_t runBlock(const VpFirState* st, const float* x, float* dst, int32_t count, int32_t pos)
{
    return count > 0 ? Mode<M>::template block<K>(st, x, dst, count, pos) : pos;
}

// One call: a block of at most direct_split samples is staged behind the history and filtered from
// there; a longer one stages only its first direct_split samples for the first mr_split_outputs outputs
// and reads the rest from the source in place (position p is source sample p - L). The last period or
// less goes one output at a time, so that no window reaches past the staged signal.
template <class K, int M> inline VpStatus filter(VpFirState* st, const float* src, float* dst, int32_t n)
{
    const int32_t up = st->mr_up_factor, len = st->delay_len, split = st->direct_split;
    const int32_t nIn = n * st->mr_down_factor, nOut = n * up, period = 4 * up, limit = len + nIn;
    float* h = st->delay_line;
    if (nIn <= split)
    {
        K::copy(src, h + len, nIn);
        // Mode 1's last windows reach past the staged samples against zero taps: what an earlier call
        // staged there must not be an inf or NaN (0 x inf would turn the output into NaN).
        if (M == 1 && nIn < split)
            K::zero(h + len + nIn, split - nIn);
        const int32_t blockOut = nOut - nOut % period;
        const int32_t pos = runBlock<K, M>(st, h, dst, blockOut, 0);
        Mode<M>::singles(st, h, dst + blockOut, nOut - blockOut, pos, limit);
        K::move(h + nIn, h, len);
        return VP_OK;
    }
    const int32_t first = st->mr_split_outputs;
    K::copy(src, h + len, split);
    int32_t pos = runBlock<K, M>(st, h, dst, first, 0);
    K::copy(src + nIn - len, h, len);
    int32_t rest = (nOut - first) % period;
    int32_t whole = nOut - first - rest;
    if (whole > 0)
    {
        whole -= period;
        rest += period;
    }
    const float* x = src - len;
    pos = runBlock<K, M>(st, x, dst + first, whole, pos);
    Mode<M>::singles(st, x, dst + first + whole, rest, pos, limit);
    return VP_OK;
}
} // namespace vpk::VP_CLASS_NS::fir::mr
