// The spec records of the class-2 and class-3 FFT kernel sets, written once over the class's plan
// (fft_ssse3_kernels.h): sizes, table layout and the table builders. Every twiddle is a sine-table value,
// copied or subtracted from +0, so all twiddles of one spec agree bit for bit with its sine table.
#pragma once

#include <xmmintrin.h>

#include <algorithm>

#include "fft/fft_spec_record.h"
#include "fft/sse41_avx/fft_wide_tables.h"
#include "fft/ssse3/fft_ssse3_kernels.h"

namespace vpk::ssse3
{
namespace
{
using vpk::align32;
using vpk::spec::checkSizeArgs;

// The header these records reserve ahead of their tables (the struct itself needs less); it is cleared
// whole, and the first table starts right after it.
inline constexpr int32_t kHeaderBytes = 136;

// The sine table of order a: the fixed order-10 table thinned out up to order 10, computed above.
inline float* sineTable(int32_t order, float* dst)
{
    if (order > 10)
        return vpk::wide::sineTable(order, dst);
    const int32_t count = (int32_t{1} << order) / 4;
    const int32_t step = int32_t{1} << (10 - order);
    for (int32_t j = 0; j < count; ++j)
        dst[j] = vp_tab_fft_quarter_sine[j * step];
    dst[count] = 1.0f;
    return vpk::nextBoundary(dst + count + 1);
}

// Recombination twiddles of real order m, slots in the bin order 2, 1, 4, 3, ...: (re, im) pairs, or in
// blocks of four slots (four real parts, then four imaginary parts) for the blocked classes; the coarse
// part of the two-level form is always pairs.
template <class Plan>
float* realTwiddles(int32_t m, const float* sine, int32_t sineOrder, float* dst, bool forward)
{
    const int64_t n = int64_t{1} << m;
    const int64_t step = int64_t{1} << (sineOrder - m);
    const int64_t quarter = (int64_t{1} << sineOrder) / 4;
    auto cosAt = [&](int64_t k) { return sine[quarter - step * k]; };
    auto sinAt = [&](int64_t k) { return sine[step * k]; };
    auto store = [&](int64_t slot, float re, float im)
    {
        if (Plan::kBlockedRecombination)
        {
            dst[8 * (slot / 4) + slot % 4] = re;
            dst[8 * (slot / 4) + 4 + slot % 4] = im;
        }
        else
        {
            dst[2 * slot] = re;
            dst[2 * slot + 1] = im;
        }
    };
    const auto binOf = [](int64_t slot) { return (slot & 1) == 0 ? slot + 2 : slot; };
    if (n <= 8)
    {
        // Not used by any spec: natural order, pairs.
        for (int64_t k = 0; k < n / 4; ++k)
        {
            dst[2 * k] = cosAt(k);
            dst[2 * k + 1] = 0.0f - sinAt(k);
        }
        return vpk::nextBoundary(dst + 4);
    }
    if (m >= Plan::kTwoLevelRealOrder)
    {
        for (int64_t i = 0; i < 1024; ++i)
            store(i, cosAt(binOf(i)), 0.0f - sinAt(binOf(i)));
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
        const int64_t k = binOf(i);
        if (forward)
            store(i, 0.5f * cosAt(k), static_cast<float>(0.5 - 0.5 * static_cast<double>(sinAt(k))));
        else
            store(i, cosAt(k), 0.0f - sinAt(k));
    }
    return vpk::nextBoundary(dst + 2 * (n / 4));
}

// Table and work bytes of one split level of order n and the levels below it.
template <class Plan> void largeSizesStep(int32_t n, int32_t* tables, int32_t* work)
{
    const int32_t sub = n - Plan::split(n);
    if (sub < Plan::kLargeFrom)
    {
        *tables = align32(8 * (int32_t{1} << sub) + 8);
        *work = align32(8 * (int32_t{1} << sub));
    }
    else
        largeSizesStep<Plan>(sub, tables, work);
    *tables += 4 * (int32_t{1} << n);
    *work = std::max(*work, 8 * (int32_t{1} << Plan::blockOrder(n)));
}

template <class Plan> void largeSizes(int32_t n, int32_t* tables, int32_t* init, int32_t* work)
{
    largeSizesStep<Plan>(n, tables, work);
    if (n < Plan::kTileFrom)
        *tables += align32((int32_t{1} << n) + 4);
    else
    {
        const int32_t t = Plan::kTileOrder;
        *tables += 4 * (int32_t{1} << (n - 2 * t)) + align32(4 * ((int32_t{1} << (2 * t - 2)) + 1));
        *work = std::max(*work, Plan::kMinTiledWork);
    }
    *init = 0;
}

// Tables of split level n at recursion depth `depth`: the inner levels (or the leaf mixed-radix table)
// first, then this level's pass twiddles. Returns the first address after this level's reserved room.
template <class Plan, float* (*Mixed)(int32_t, const float*, int32_t, float*)>
void* largeTwiddles(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder, int32_t depth,
                    void* area)
{
    const int32_t s = Plan::split(n);
    const int32_t sub = n - s;
    void* next;
    if (sub < Plan::kLargeFrom)
    {
        auto* tw = static_cast<float*>(area);
        spec->twiddles = tw;
        next = Mixed(sub, sine, sineOrder, tw);
        spec->work_buffer_size = align32(8 * (int32_t{1} << sub));
    }
    else
        next = largeTwiddles<Plan, Mixed>(spec, sub, sine, sineOrder, depth + 1, area);
    float* const start = static_cast<float*>(next);
    float* out = start;
    spec->depth_twiddles[depth] = start;
    const int64_t rows = int64_t{1} << sub; // L: values per sub-transform
    const int32_t columns = int32_t{1} << (Plan::blockOrder(n) - s);
    int32_t radix[4];
    const int passes = vpk::wide::passPlan(s, radix);
    for (int64_t block = 0; block < rows; block += columns)
    {
        int64_t earlier = 1; // E = 2^(stages already done)
        for (int p = 0; p < passes; ++p)
        {
            const int32_t r = radix[p];
            const bool last = p == passes - 1 && r == 4;
            const int32_t logLen = vpk::wide::log2Of(int64_t{r} * rows * earlier);
            const int64_t subRows = last ? earlier / 2 : earlier;
            const int32_t slots = last ? 3 : r; // the last radix-4 pass stores w and w^2
            for (int64_t row = 0; row < subRows; ++row)
                for (int32_t c = 0; c < columns; c += 4)
                    for (int32_t e = 1; e < slots; ++e)
                    {
                        for (int32_t l = 0; l < 4; ++l)
                            vpk::wide::twiddle(sine, sineOrder, logLen, e * (block + c + l + rows * row),
                                               out + l, out + 4 + l);
                        out += 8;
                    }
            earlier *= r;
        }
    }
    spec->work_buffer_size = std::max(spec->work_buffer_size, 8 * (int32_t{1} << Plan::blockOrder(n)));
    return vpk::wide::advanceBytes(start, 4 * (int64_t{1} << n));
}

template <class Plan, float* (*Mixed)(int32_t, const float*, int32_t, float*),
          int32_t* (*Index)(int32_t, int32_t*), int32_t* (*Tiles)(int32_t, int32_t, int32_t*)>
void* largeInit(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder, void* area)
{
    auto* bitrev = static_cast<int32_t*>(area);
    void* next = n < Plan::kTileFrom ? static_cast<void*>(Index(n, bitrev))
                                     : static_cast<void*>(Tiles(n, Plan::kTileOrder, bitrev));
    next =
        largeTwiddles<Plan, Mixed>(spec, n, sine, sineOrder, 0, vpk::nextBoundary(static_cast<char*>(next)));
    if (n >= Plan::kTileFrom)
        spec->work_buffer_size = std::max(spec->work_buffer_size, Plan::kMinTiledWork);
    return next;
}

// ---- Spec records

template <class Plan> int32_t recombinationBytes(int32_t m)
{
    const int32_t n = int32_t{1} << m;
    return m < Plan::kTwoLevelRealOrder ? align32(2 * n) : align32(8 * (n / 4096) + 8192);
}

// Bytes of a computed sine table of the order, with room to align it.
inline int32_t sineInitBytes(int32_t order)
{
    return align32((int32_t{1} << order) + 4) + 32;
}

// Complex part of complex order n >= 6: table, init and work bytes (init and work without their room).
template <class Plan> void complexPartSizes(int32_t n, int32_t* tables, int32_t* work)
{
    const int32_t count = int32_t{1} << n;
    if (n < Plan::kLargeFrom)
    {
        *tables = align32(count + 4) + align32(8 * count + 8);
        *work = align32(8 * count);
        return;
    }
    int32_t init = 0;
    largeSizes<Plan>(n, tables, &init, work);
}

template <class Plan>
VpStatus complexSizes(int32_t order, int32_t flag, int32_t* specBytes, int32_t* initBytes, int32_t* workBytes)
{
    const VpStatus checked = checkSizeArgs(order, flag, 28, specBytes, initBytes, workBytes);
    if (checked != VP_OK)
        return checked;
    *initBytes = 0;
    *workBytes = 0;
    if (order <= 5)
    {
        *specBytes = kHeaderBytes + 32;
        return VP_OK;
    }
    int32_t tables = 0, work = 0;
    complexPartSizes<Plan>(order, &tables, &work);
    *specBytes = 192 + tables;
    *initBytes = order > 10 ? sineInitBytes(order) : 0;
    *workBytes = work + 32;
    return VP_OK;
}

template <class Plan>
VpStatus realSizes(int32_t order, int32_t flag, int32_t* specBytes, int32_t* initBytes, int32_t* workBytes)
{
    const VpStatus checked = checkSizeArgs(order, flag, 29, specBytes, initBytes, workBytes);
    if (checked != VP_OK)
        return checked;
    *initBytes = 0;
    *workBytes = 0;
    if (order <= 4)
    {
        *specBytes = kHeaderBytes + 32;
        return VP_OK;
    }
    const int32_t twoR = 2 * recombinationBytes<Plan>(order);
    if (order <= 6)
    {
        *specBytes = 192 + twoR;
        return VP_OK;
    }
    int32_t tables = 0, work = 0;
    complexPartSizes<Plan>(order - 1, &tables, &work);
    *specBytes = 192 + tables + twoR;
    *initBytes = order > 10 ? sineInitBytes(order) : 0;
    *workBytes = work + 32;
    return VP_OK;
}

// The builders one class's records use.
struct Builders
{
    VpStatus (*zeroBytes)(void*, int32_t);
    int32_t* (*index)(int32_t, int32_t*);
    float* (*mixed)(int32_t, const float*, int32_t, float*);
    void* (*largeInit)(VpFftSpec*, int32_t, const float*, int32_t, void*);
    float* (*realForward)(int32_t, const float*, int32_t, float*);
    float* (*realInverse)(int32_t, const float*, int32_t, float*);
};

// The complex tables of complex order n after the header; returns where the next table goes.
template <class Plan>
void* complexTables(const Builders& b, VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder)
{
    auto* area = reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(spec) + kHeaderBytes);
    spec->bitrev_table = area;
    if (n < Plan::kLargeFrom)
    {
        auto* tw = reinterpret_cast<float*>(b.index(n, area));
        spec->twiddles = tw;
        spec->work_buffer_size = align32(8 * (int32_t{1} << n));
        return b.mixed(n, sine, sineOrder, tw);
    }
    return b.largeInit(spec, n, sine, sineOrder, area);
}

template <class Plan>
VpStatus complexInit(const Builders& b, VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint,
                     void* block, void* initBuffer)
{
    if (out == nullptr)
        return VP_ERR_NULL_PTR;
    if (order < 0 || order > 28)
        return VP_ERR_FFT_ORDER;
    if (block == nullptr)
        return VP_ERR_NULL_PTR;
    VpStatus status;
    VpFftSpec* spec = vpk::spec::startRecord(b.zeroBytes, kHeaderBytes, block, VP_CTX_FFT_COMPLEX_C32, order,
                                             flag, hint, int32_t{1} << order, &status);
    if (status != VP_OK)
        return status;
    if (order > 5)
    {
        int32_t sineOrder = 0;
        const float* sine = vpk::spec::sineSource<vpk::wide::sineTable>(order, initBuffer, &sineOrder);
        if (sine == nullptr)
            return VP_ERR_NULL_PTR;
        complexTables<Plan>(b, spec, order, sine, sineOrder);
    }
    *out = spec;
    return VP_OK;
}

template <class Plan>
VpStatus realInit(const Builders& b, VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint, void* block,
                  void* initBuffer)
{
    if (out == nullptr)
        return VP_ERR_NULL_PTR;
    if (order < 0 || order > 29)
        return VP_ERR_FFT_ORDER;
    if (block == nullptr)
        return VP_ERR_NULL_PTR;
    VpStatus status;
    VpFftSpec* spec = vpk::spec::startRecord(b.zeroBytes, kHeaderBytes, block, VP_CTX_FFT_REAL_F32, order,
                                             flag, hint, int32_t{1} << order, &status);
    if (status != VP_OK)
        return status;
    if (order > 4)
    {
        int32_t sineOrder = 0;
        const float* sine = vpk::spec::sineSource<vpk::wide::sineTable>(order, initBuffer, &sineOrder);
        if (sine == nullptr)
            return VP_ERR_NULL_PTR;
        void* next = order <= 6 ? vpk::nextBoundary(reinterpret_cast<unsigned char*>(spec) + kHeaderBytes)
                                : complexTables<Plan>(b, spec, order - 1, sine, sineOrder);
        auto* fwd = static_cast<float*>(next);
        spec->real_forward_twiddles = fwd;
        float* inv = b.realForward(order, sine, sineOrder, fwd);
        spec->real_inverse_twiddles = inv;
        b.realInverse(order, sine, sineOrder, inv);
    }
    *out = spec;
    return VP_OK;
}
} // namespace
} // namespace vpk::ssse3
