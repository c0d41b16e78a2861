// The spec-table builders of the class-4 and class-5 FFT kernel sets, written once over the class's plan
// (fft_wide_kernels.h). Included by one source of each class, which names the builders with its tag.
// Every twiddle is a sine-table value, copied or subtracted from +0, so tables of different orders agree
// bit for bit wherever they describe the same angle.
#pragma once

#include <algorithm>
#include <cmath>

#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::wide
{
namespace
{
// w^idx with w = exp(-2 pi i / 2^logLen) from a quarter-wave sine table of order sineOrder >= logLen,
// quadrant by quadrant: (cos, -sin).
inline void twiddle(const float* sine, int32_t sineOrder, int32_t logLen, int64_t idx, float* re, float* im)
{
    const int64_t e = int64_t{1} << (sineOrder - logLen);
    const int64_t q = (int64_t{1} << logLen) / 4;
    idx &= (int64_t{1} << logLen) - 1;
    if (idx <= q)
    {
        *re = sine[e * (q - idx)];
        *im = 0.0f - sine[e * idx];
    }
    else if (idx <= 2 * q)
    {
        *re = 0.0f - sine[e * (idx - q)];
        *im = 0.0f - sine[e * (2 * q - idx)];
    }
    else if (idx <= 3 * q)
    {
        *re = 0.0f - sine[e * (3 * q - idx)];
        *im = sine[e * (idx - 2 * q)];
    }
    else
    {
        *re = sine[e * (idx - 3 * q)];
        *im = sine[e * (4 * q - idx)];
    }
}

inline int32_t log2Of(int64_t x)
{
    int32_t l = 0;
    while ((int64_t{1} << l) < x)
        ++l;
    return l;
}

template <typename T> T* advanceBytes(T* p, int64_t bytes)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(p) + bytes);
}

inline float* sineTable(int32_t order, float* dst)
{
    const int64_t n = int64_t{1} << order;
    const double d = 6.283185307179586 / static_cast<double>(n);
    for (int64_t k = 0; k <= n / 8; ++k)
        dst[k] = static_cast<float>(std::sin(static_cast<double>(k) * d));
    for (int64_t k = n / 8 + 1; k <= n / 4; ++k)
        dst[k] = static_cast<float>(std::cos(static_cast<double>(n / 4 - k) * d));
    return vpk::nextBoundary(dst + n / 4 + 1);
}

// Recombination twiddles of real order m as (re, im) pairs, bins in the order 2, 1, 4, 3, ...
template <class Plan>
float* realTwiddles(int32_t m, const float* sine, int32_t sineOrder, float* dst, bool forward)
{
    const int64_t n = int64_t{1} << m;
    const int64_t step = int64_t{1} << (sineOrder - m);
    const int64_t quarter = (int64_t{1} << sineOrder) / 4;
    auto cosAt = [&](int64_t k) { return sine[quarter - step * k]; };
    auto sinAt = [&](int64_t k) { return sine[step * k]; };
    const auto swapped = [](int64_t entry) { return (entry & 1) == 0 ? entry + 2 : entry; };
    if (m >= Plan::kTwoLevelRealOrder)
    {
        // 1,024 fine steps, then the coarse steps of 1,024 bins.
        for (int64_t i = 0; i < 1024; ++i)
        {
            const int64_t k = swapped(i);
            dst[2 * i] = cosAt(k);
            dst[2 * i + 1] = 0.0f - sinAt(k);
        }
        float* coarse = dst + 2048;
        for (int64_t j = 0; j < n / 4096; ++j)
        {
            coarse[2 * j] = cosAt(1024 * j);
            coarse[2 * j + 1] = 0.0f - sinAt(1024 * j);
        }
        return vpk::nextBoundary(coarse + 2 * (n / 4096));
    }
    for (int64_t i = 0; i < n / 4; ++i)
    {
        const int64_t k = swapped(i);
        if (forward)
        {
            dst[2 * i] = 0.5f * cosAt(k);
            dst[2 * i + 1] = static_cast<float>(0.5 - 0.5 * static_cast<double>(sinAt(k)));
        }
        else
        {
            dst[2 * i] = cosAt(k);
            dst[2 * i + 1] = 0.0f - sinAt(k);
        }
    }
    return vpk::nextBoundary(dst + 2 * (n / 4));
}

// One stage's twiddles: for each group of `lanes` positions, for each exponent 1..r-1, the real parts of
// w^e, then the imaginary parts, with w = exp(-2 pi i x / 2^logLen).
inline float* stageTwiddles(float* out, int64_t positions, int32_t lanes, int32_t r, int32_t logLen,
                            const float* sine, int32_t sineOrder)
{
    for (int64_t g = 0; g < positions; g += lanes)
        for (int32_t e = 1; e < r; ++e)
        {
            for (int32_t l = 0; l < lanes; ++l)
                twiddle(sine, sineOrder, logLen, e * (g + l), out + l, out + lanes + l);
            out += 2 * lanes;
        }
    return out;
}

// Class-5 mixed-radix table of order n: N - 4 complex values used, 8N bytes reserved.
inline float* class5MixedTwiddles(int32_t n, const float* sine, int32_t sineOrder, float* dst)
{
    if (n <= 3)
        return dst;
    int32_t radix[16];
    const int stages = class5StagePlan(n, radix);
    float* out = dst;
    int32_t off = 2;
    for (int st = 0; st < stages; ++st)
    {
        const int32_t r = radix[st];
        const int32_t lanes = off == 2 ? 4 : 8;
        out = stageTwiddles(out, int64_t{1} << off, lanes, r, off + log2Of(r), sine, sineOrder);
        off += log2Of(r);
    }
    return vpk::nextBoundary(advanceBytes(dst, 8 * (int64_t{1} << n)));
}

// Class-2/class-4 mixed-radix table of order n: 2N - 8 floats used, 8N bytes reserved.
inline float* class4MixedTwiddles(int32_t n, const float* sine, int32_t sineOrder, float* dst)
{
    if (n <= 3)
        return dst;
    int32_t radix[16];
    const int stages = class4StagePlan(n, radix);
    float* out = dst;
    int32_t span = 4;
    for (int st = 0; st < stages; ++st)
    {
        const int32_t r = radix[st];
        out = stageTwiddles(out, span, 4, r, log2Of(int64_t{r} * span), sine, sineOrder);
        span *= r;
    }
    return vpk::nextBoundary(advanceBytes(dst, 8 * (int64_t{1} << n)));
}

// Radices of the last-stage passes of one split level: s = 4 gives 4, 4; s = 8 gives 8, 8, 4.
inline int passPlan(int32_t s, int32_t* radix)
{
    int count = 0;
    for (int32_t off = 0; off < s;)
    {
        const bool four = s == off + 2 || s == off + 4 || s == off + 6;
        radix[count++] = four ? 4 : 8;
        off += four ? 2 : 3;
    }
    return count;
}

template <class Plan> void largeSizesStep(int32_t n, int32_t* tables, int32_t* work)
{
    const int32_t s = Plan::split(n);
    const int32_t sub = n - s;
    if (sub <= Plan::kMixedMax)
    {
        *tables = 8 * (int32_t{1} << sub) + 32;
        *work = 8 * (int32_t{1} << sub);
    }
    else
        largeSizesStep<Plan>(sub, tables, work);
    *tables += 8 * (int32_t{1} << (n - 1));
    *work = std::max(*work, 8 * (int32_t{1} << Plan::blockOrder(n)));
}

template <class Plan> void largeSizes(int32_t n, int32_t* tables, int32_t* init, int32_t* work)
{
    largeSizesStep<Plan>(n, tables, work);
    const int32_t count = int32_t{1} << n;
    if (n >= 19)
    {
        *tables += 4 * (count / 4096) + 4128;
        *work = std::max(*work, 65536);
    }
    else
        *tables += count + 32;
    *init = 0;
}

// Tables of split level n at recursion depth `depth`: the inner levels (or the innermost mixed-radix table)
// first, then this level's pass twiddles. Returns the first address after this level's reserved room.
template <class Plan, float* (*Mixed)(int32_t, const float*, int32_t, float*)>
void* largeTwiddles(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder, int32_t depth,
                    void* area)
{
    const int32_t s = Plan::split(n);
    const int32_t sub = n - s;
    void* next;
    if (sub <= Plan::kMixedMax)
    {
        auto* tw = static_cast<float*>(area);
        spec->twiddles = tw;
        next = Mixed(sub, sine, sineOrder, tw);
        spec->work_buffer_size = 8 * (int32_t{1} << sub);
    }
    else
        next = largeTwiddles<Plan, Mixed>(spec, sub, sine, sineOrder, depth + 1, area);
    float* const start = static_cast<float*>(next);
    float* out = start;
    spec->depth_twiddles[depth] = start;
    const int64_t rows = int64_t{1} << sub; // L: values per sub-transform
    const int32_t columns = int32_t{1} << (Plan::blockOrder(n) - s);
    int32_t radix[4];
    const int passes = passPlan(s, radix);
    for (int64_t block = 0; block < rows; block += columns)
    {
        int64_t earlier = 1; // E
        for (int p = 0; p < passes; ++p)
        {
            const int32_t r = radix[p];
            const bool last = p == passes - 1;
            const int32_t logLen = log2Of(int64_t{r} * rows * earlier); // G = R L E
            const int64_t subRows = last ? earlier / 2 : earlier;
            const int32_t slots = last ? 3 : r; // the last pass stores w and w^2
            for (int64_t row = 0; row < subRows; ++row)
                for (int32_t c = 0; c < columns; c += Plan::kLanes)
                    for (int32_t e = 1; e < slots; ++e)
                    {
                        for (int32_t l = 0; l < Plan::kLanes; ++l)
                            twiddle(sine, sineOrder, logLen, e * (block + c + l + rows * row), out + l,
                                    out + Plan::kLanes + l);
                        out += 2 * Plan::kLanes;
                    }
            earlier *= r;
        }
    }
    spec->work_buffer_size = std::max(spec->work_buffer_size, 8 * (int32_t{1} << Plan::blockOrder(n)));
    return advanceBytes(start, 8 * (int64_t{1} << (n - 1)));
}

template <class Plan, float* (*Mixed)(int32_t, const float*, int32_t, float*)>
void* largeInit(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder, void* area)
{
    auto* bitrev = static_cast<int32_t*>(area);
    void* next = n < 19 ? static_cast<void*>(vpk_fft_bitrev_index_table_sse2(n, bitrev))
                        : static_cast<void*>(vpk_fft_bitrev_tile_tables_sse2(n, 6, bitrev));
    next =
        largeTwiddles<Plan, Mixed>(spec, n, sine, sineOrder, 0, vpk::nextBoundary(static_cast<char*>(next)));
    if (n >= 19)
        spec->work_buffer_size = std::max(spec->work_buffer_size, 65536);
    return next;
}
} // namespace
} // namespace vpk::wide
