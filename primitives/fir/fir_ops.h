// The FIR state operations and the single-rate filter, written once over a class's `Ops` (its allocator,
// copy routines, FFT, spectral routines, direct kernels and tap arrangement) and compiled per class.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "core/class_name.h"
#include "core/dispatch_tables.h"
#include "core/round_up.h"
#include "fir/fir_alt.h"
#include "fir/fir_arrangement.h"
#include "fir/fir_kernels.h"

namespace vpk::VP_CLASS_NS::fir
{
// Byte sizes of the parts that follow the header in a state's single allocation. They are 64-bit
// so that a large tap count cannot wrap before create compares the total with INT32_MAX. A new
// member must be added both to that total and to create's pointer carving.
struct Areas
{
    int64_t reversed, delay, gap, replicated, spectrum, work, block, scratch;
};

// The sizes must cover what arrangeTaps and the filter write. With 5 taps and 4 lanes, replicated
// is 4 * 32 = 128 bytes for the 80 written, and delay is 76 rounded up to 80 bytes for 5 history
// samples plus 9 staged ones (56 bytes).
template <class Ops> inline Areas areaSizes(int64_t taps, int64_t fftLen, int64_t workBytes)
{
    Areas a{};
    const bool avx = Ops::kArrangement == Arrangement::RowTable;
    if (Ops::kArrangement == Arrangement::OneCopy)
        a.reversed = roundUp<16, int64_t>(4 * taps);
    else if (Ops::kArrangement == Arrangement::FourCopies)
        a.reversed = 16 * rowLenC4(taps);
    else
        a.reversed = 36 * tableOffsetC8(taps);
    a.delay = avx ? 32 * taps + 32 : roundUp<16, int64_t>(12 * taps + 16);
    a.gap = avx ? 32 : 16;
    a.replicated = (avx ? 8 : 4) * roundUp<16, int64_t>(4 * taps);
    a.spectrum = fftLen > 0 ? roundUp<16, int64_t>(4 * fftLen) : 0;
    a.work = fftLen > 0 ? workBytes : 0;
    a.block = a.spectrum;
    a.scratch = avx ? 16896 : 16384;
    return a;
}

// Rounding up keeps the first area at a multiple of 32 bytes from the start of the block.
inline int64_t headerBytes()
{
    return roundUp<32>(static_cast<int64_t>(sizeof(VpFirState)));
}

// Fills both tap layouts: reversed order, so that a window read from oldest to newest sample lines
// up with the taps, and the original order with each tap repeated once per lane.
template <class Ops> inline void arrangeTaps(VpFirState* st, const float* taps, int32_t t)
{
    float* rev = st->taps_reversed;
    if (Ops::kArrangement == Arrangement::OneCopy)
    {
        for (int32_t i = 0; i < t; ++i)
            rev[i] = taps[t - 1 - i];
    }
    else if (Ops::kArrangement == Arrangement::FourCopies)
    {
        const int32_t c4 = static_cast<int32_t>(rowLenC4(t));
        Ops::zero(rev, 4 * c4);
        // Row j starts j floats late, leaving zeros on both sides of the taps. With 3 taps, row 2
        // holds them at positions 2 to 4.
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t k = 0; k < t; ++k)
                rev[j * c4 + j + k] = taps[t - 1 - k];
    }
    else
    {
        const int32_t c8 = static_cast<int32_t>(tableOffsetC8(t));
        Ops::zero(rev, 9 * c8);
        for (int32_t k = 0; k < t; ++k)
            rev[k] = taps[t - 1 - k];
        float* table = rev + c8;
        // Lane m holds the reversed taps delayed by m rows, so sample r times row r feeds eight
        // consecutive outputs at once. With 3 taps there are 10 rows: row 0 has only taps[2] in
        // lane 0, row 1 has taps[1] and taps[2] in lanes 0 and 1.
        for (int32_t r = 0; r < t + 7; ++r)
            for (int32_t m = 0; m < 8; ++m)
                if (r - m >= 0 && r - m <= t - 1)
                    table[8 * r + m] = taps[t - 1 - r + m];
    }
    for (int32_t k = 0; k < t; ++k)
        for (int32_t m = 0; m < Ops::kLanes; ++m)
            st->taps_replicated[Ops::kLanes * k + m] = taps[k];
}

// History arrays list the newest sample first; the state keeps it last.
inline void loadHistory(float* line, const float* newestFirst, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        line[i] = newestFirst[count - 1 - i];
}

// Makes the FFT spec first, because its work size is part of the allocation, then carves one block
// into all the areas. Each failure releases what was made so far, and *out is written only on
// success.
template <class Ops>
inline VpStatus create(VpFirState** out, const float* taps, int32_t t, const float* delayLine, int32_t kind)
{
    VpFftSpec* spec = nullptr;
    int32_t fftLen = 0, workBytes = 0;
    if (t >= kFirFftMinTaps)
    {
        // 2T < N <= 4T: each transform yields between T+2 and 3T+1 new outputs.
        const int32_t order = (31 - __builtin_clz(static_cast<uint32_t>(t))) + 2;
        const VpStatus made = Ops::fftCreate(&spec, order, VP_FFT_SCALE_INVERSE, 0);
        if (made != VP_OK)
            return made;
        const VpStatus sized = vp_fft_real_get_buffer_size_f32_any(spec, &workBytes);
        if (sized != VP_OK)
        {
            Ops::fftFree(spec);
            return sized;
        }
        fftLen = int32_t{1} << order;
    }
    const Areas a = areaSizes<Ops>(t, fftLen, workBytes);
    const int64_t total = headerBytes() + a.reversed + a.delay + a.gap + a.replicated + a.spectrum + a.work +
                          a.block + a.scratch;
    // The allocator takes a 32-bit size, so a larger total is reported as a memory error without
    // calling it.
    void* block = total <= INT32_MAX ? Ops::malloc(static_cast<int32_t>(total)) : nullptr;
    if (block == nullptr)
    {
        if (spec != nullptr)
            Ops::fftFree(spec);
        return VP_ERR_MEMORY;
    }

    auto* st = static_cast<VpFirState*>(block);
    *st = VpFirState{};
    // The pointers advance in the same order as the sizes were summed; each area starts where the
    // previous one ends.
    unsigned char* p = static_cast<unsigned char*>(block) + headerBytes();
    st->kind = kind;
    st->taps_len = t;
    st->delay_len = t;
    st->delay_offset = 0;
    st->owns_memory = 1;
    st->fft_spec = spec;
    st->mr_offset_table = nullptr;
    st->fft_work_size = spec != nullptr ? workBytes : 0;
    st->taps_reversed = reinterpret_cast<float*>(p);
    p += a.reversed;
    st->delay_line = reinterpret_cast<float*>(p);
    p += a.delay + a.gap;
    st->taps_replicated = reinterpret_cast<float*>(p);
    p += a.replicated;
    st->taps_spectrum = reinterpret_cast<float*>(p);
    p += a.spectrum;
    st->fft_work = reinterpret_cast<void*>(p);
    p += a.work;
    st->fft_block = reinterpret_cast<float*>(p);
    p += a.block;
    st->scratch = p;
    // With no work bytes the pointer would otherwise alias the area that follows.
    if (st->fft_work_size <= 0)
        st->fft_work = nullptr;

    arrangeTaps<Ops>(st, taps, t);
    if (delayLine != nullptr)
        loadHistory(st->delay_line, delayLine, t);
    else
        Ops::zero(st->delay_line, t);
    const int32_t lanes = Ops::kLanes;
    // The tap count rounded up to whole vectors, plus one: 10 taps with 4 lanes give 13. The mask
    // needs kLanes to be a power of two.
    st->direct_split = ((t + lanes - 1) & ~(lanes - 1)) + 1;

    if (spec == nullptr)
    {
        // A length that is not positive keeps filter on the direct path for every block size.
        st->fft_len = -1;
        st->taps_spectrum = nullptr;
        *out = st;
        return VP_OK;
    }
    st->fft_len = fftLen;
    // The taps are zero-padded to the transform length and transformed in place once, so each
    // later block costs only its own forward and inverse transforms.
    Ops::copy(taps, st->taps_spectrum, t);
    Ops::zero(st->taps_spectrum + t, fftLen - t);
    const VpStatus transformed = Ops::forward(st->taps_spectrum, st->taps_spectrum, spec, st->fft_work);
    if (transformed != VP_OK)
    {
        Ops::fftFree(spec);
        Ops::free(block);
        return transformed;
    }
    *out = st;
    return VP_OK;
}

inline bool isFirKind(int32_t kind)
{
    return kind == VP_CTX_FIR_F32 || kind == VP_CTX_FIR_MR_F32 || kind == VP_CTX_FIR_ALT_F32 ||
           kind == VP_CTX_FIR_MR_ALT_F32;
}

// A state that does not own its memory is left untouched and still returns VP_OK. The spec goes
// first because its pointer is stored inside the block being freed.
template <class Ops> inline VpStatus freeState(VpFirState* st)
{
    if (st == nullptr)
        return VP_ERR_NULL_PTR;
    if (!isFirKind(st->kind))
        return VP_ERR_CONTEXT;
    if (st->owns_memory != 0)
    {
        if (st->fft_spec != nullptr)
            Ops::fftFree(st->fft_spec);
        Ops::free(st);
    }
    return VP_OK;
}

// Replaces the history, or clears it when delayLine is null. The two alternative kinds are
// rejected with VP_ERR_CONTEXT.
template <class Ops> inline VpStatus setDelayLine(VpFirState* st, const float* delayLine)
{
    if (st == nullptr)
        return VP_ERR_NULL_PTR;
    if (st->kind != VP_CTX_FIR_F32 && st->kind != VP_CTX_FIR_MR_F32)
        return VP_ERR_CONTEXT;
    // The new history is written at the front, so an old offset would make the next filter call
    // move other samples over it.
    st->delay_offset = 0;
    if (delayLine != nullptr)
        loadHistory(st->delay_line, delayLine, st->delay_len);
    else
        Ops::zero(st->delay_line, st->delay_len);
    return VP_OK;
}

// ---- Single-rate filter --------------------------------------------------------------------------------

// One overlap-save transform of `in` (N samples) into the state's block: forward, multiply by the taps
// spectrum, inverse. The multiply cannot fail on a state's own buffers.
template <class Ops> inline VpStatus transformBlock(const VpFirState* st, const float* in)
{
    float* b = st->fft_block;
    VpStatus s = Ops::forward(in, b, st->fft_spec, st->fft_work);
    if (s != VP_OK)
        return s;
    Ops::mulSpectrum(st->taps_spectrum, b, st->fft_len);
    return Ops::inverse(b, b, st->fft_spec, st->fft_work);
}

template <class Ops> inline void zeroTail(float* p, int32_t count)
{
    if (count > 0)
        Ops::zero(p, count);
}

// Each window is t - 1 earlier samples followed by up to `fresh` new ones. After the first block
// the windows come from src again, including samples before `start`, so in a call longer than
// `fresh` dst must not overlap src.
template <class Ops> inline VpStatus overlapSave(const float* src, float* dst, int32_t n, VpFirState* st)
{
    const int32_t t = st->taps_len;
    const int32_t len = st->fft_len;
    const int32_t fresh = len - t + 1; // new outputs per transform
    float* b = st->fft_block;
    float* history = st->delay_line;
    // The history keeps t samples, but the first new output needs only the latest t - 1.
    Ops::copy(history + 1, b, t - 1);
    if (n <= fresh)
    {
        Ops::copy(src, b + t - 1, n);
        // The block now holds t - 1 + n samples, whose last t start at n - 1. They must be saved
        // before the transform overwrites the block; taking them from here also works when n is
        // smaller than t.
        Ops::copy(b + n - 1, history, t);
        zeroTail<Ops>(b + n + t - 1, len - (n + t - 1));
        const VpStatus s = transformBlock<Ops>(st, b);
        if (s != VP_OK)
            return s;
        Ops::copy(b + t - 1, dst, n);
        return VP_OK;
    }
    Ops::copy(src, b + t - 1, fresh);
    VpStatus s = transformBlock<Ops>(st, b);
    if (s != VP_OK)
        return s;
    Ops::copy(b + t - 1, dst, fresh);
    Ops::copy(src + n - t, history, t);
    // With t = 100, N = 256 and n = 400, the blocks start at 0, 157 and 314. The last has 86
    // samples left, so 185 are staged, 71 zeros are added and 86 outputs are copied. As fresh is
    // at least t + 2, no window starts before src.
    for (int32_t start = fresh; start < n; start += fresh)
    {
        const int32_t rem = n - start;
        const float* window = src + start - t + 1;
        if (rem >= len)
            s = transformBlock<Ops>(st, window);
        else
        {
            // The last windows are staged, the very last one padded with zeros past the source's end.
            const int32_t avail = rem + t - 1 < len ? rem + t - 1 : len;
            Ops::copy(window, b, avail);
            zeroTail<Ops>(b + avail, len - avail);
            s = transformBlock<Ops>(st, b);
        }
        if (s != VP_OK)
            return s;
        Ops::copy(b + t - 1, dst + start, rem < fresh ? rem : fresh);
    }
    return VP_OK;
}

// Short blocks run from the staged history; longer ones compute only the first outputs from it (those
// whose windows reach into the history) and the rest straight from the source.
template <class Ops> inline void directPath(const float* src, float* dst, int32_t n, VpFirState* st)
{
    const int32_t t = st->taps_len;
    const int32_t split = st->direct_split;
    // A whole number of vectors and at least t, so output `head` has its full window inside src
    // and dst + head keeps dst's alignment within a vector.
    const int32_t head = split - 1;
    float* h = st->delay_line;
    if (n <= split)
    {
        Ops::copy(src, h + t, n);
        Ops::direct(st, h + 1, dst, n);
        // The ranges overlap when n is less than t, hence a move and not a copy.
        Ops::move(h + n, h, t);
        return;
    }
    Ops::copy(src, h + t, split);
    Ops::direct(st, h + 1, dst, head);
    // The history is replaced only after the head outputs have been computed from it. Here n
    // exceeds split, which exceeds t, so src holds all t samples.
    Ops::copy(src + n - t, h, t);
    // With 10 taps and 4 lanes head is 12: output 12 reads src[3] to src[12], and the remaining n
    // - 12 outputs follow.
    Ops::direct(st, src + (head - t + 1), dst + head, n - head);
}

// The single-rate kind below; the multi-rate kind goes to its class's routine of the state's mode, and the
// two kinds without a history are filtered here without a kernel.
template <class Ops> inline VpStatus filter(const float* src, float* dst, int32_t n, VpFirState* st)
{
    if (st == nullptr || src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (n <= 0)
        return VP_ERR_SIZE;
    switch (st->kind)
    {
    case VP_CTX_FIR_F32:
        break;
    case VP_CTX_FIR_MR_F32:
        if (st->mr_mode == 1)
            return Ops::mrMode1(st, src, dst, n);
        if (st->mr_mode == 2)
            return Ops::mrMode2(st, src, dst, n);
        if (st->mr_mode == 3)
            return Ops::mrMode3(st, src, dst, n);
        return VP_ERR_CONTEXT;
    case VP_CTX_FIR_ALT_F32:
        alt::filterAlt<Ops::kLanes>(st, src, dst, n);
        return VP_OK;
    case VP_CTX_FIR_MR_ALT_F32:
        alt::filterMultiRateAlt<Ops::kLanes>(st, src, dst, n);
        return VP_OK;
    default:
        return VP_ERR_CONTEXT;
    }
    if (st->delay_offset != 0)
    {
        // Bring the history to the front so the staging room behind it is whole.
        Ops::move(st->delay_line + st->delay_offset, st->delay_line, st->taps_len);
        st->delay_offset = 0;
    }
    // Both conditions are needed: short blocks stay on the direct path even when a spectrum
    // exists, and a state without one has fft_len -1.
    if (n >= kFirFftMinBlock && st->fft_len > 0)
        return overlapSave<Ops>(src, dst, n, st);
    directPath<Ops>(src, dst, n, st);
    return VP_OK;
}
} // namespace vpk::VP_CLASS_NS::fir
