// FFT spec records of the class-4 and class-5 kernel sets: sizes, table layout and create, written once
// over the class's kernel set and plan. The header and the create/free protocol are those of every class
// (fft_spec_record.h); the tables are the ones this class's kernels read, and orders its unrolled kernels
// serve carry none. Stamped by fft_spec_class.inc over Records<Set, Plan, Builders>:
//   Set           the class's kernel set (fft_kernel_sets.h): thresholds
//   Plan          the class's plan (fft_wide_kernels.h): two-level recombination order
//   Builders      sine, realForward, realInverse, mixed, largeSizes, largeInit (fft_wide_tables.h)
#pragma once

#include "core/dispatch_tables.h"
#include "fft/fft_kernel_sets.h"
#include "fft/fft_spec_record.h"
#include "fft/sse41_avx/fft_wide_kernels.h"

namespace vpk::wide::spec
{
namespace
{
constexpr int32_t kMaxComplexOrder = 28;
constexpr int32_t kMaxRealOrder = 29;
using vpk::spec::checkSizeArgs;
using vpk::spec::sineBytes;

template <class Set, class Plan, class Builders> struct Records
{
    // Bytes of one recombination table of real order m.
    static int32_t recombinationBytes(int32_t m)
    {
        const int32_t n = int32_t{1} << m;
        return m < Plan::kTwoLevelRealOrder ? vpk::align32(8 * (n / 4)) : vpk::align32(8 * (n / 4096) + 8192);
    }

    // Tables, init and work bytes of the complex part of order n above the unrolled range (without the 32
    // bytes of room for aligning the block and the header).
    static void complexPartSizes(int32_t n, int32_t* tables, int32_t* init, int32_t* work)
    {
        const int32_t count = int32_t{1} << n;
        if (n <= Set::kFusedMax)
        {
            *tables = vpk::align32(count + 4) + 8 * count;
            *init = 0;
            *work = 8 * count;
            return;
        }
        Builders::largeSizes(n, tables, init, work);
    }

    // Lays out the complex tables of order n after the header; returns where the next table goes.
    static void* complexTables(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder)
    {
        auto* area =
            reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(spec) + vpk::kFftHeaderBytes);
        spec->bitrev_table = area;
        if (n <= Set::kFusedMax)
        {
            auto* tw = vpk::nextBoundary(reinterpret_cast<float*>(vpk_fft_bitrev_index_table_sse2(n, area)));
            spec->twiddles = tw;
            spec->work_buffer_size = 8 * (int32_t{1} << n);
            return Builders::mixed(n, sine, sineOrder, tw);
        }
        return Builders::largeInit(spec, n, sine, sineOrder, area);
    }

    static VpStatus realSizes(int32_t order, int32_t flag, int32_t* specBytes, int32_t* initBytes,
                              int32_t* workBytes)
    {
        const VpStatus checked = checkSizeArgs(order, flag, kMaxRealOrder, specBytes, initBytes, workBytes);
        if (checked != VP_OK)
            return checked;
        *initBytes = 0;
        *workBytes = 0;
        if (order <= 4)
        {
            *specBytes = vpk::kFftHeaderBytes + 32;
            return VP_OK;
        }
        const int32_t header = 32 + vpk::align32(vpk::kFftHeaderBytes);
        const int32_t recombination = 2 * recombinationBytes(order);
        if (order - 1 <= Set::kSmallComplexMax)
        {
            *specBytes = header + recombination;
            *initBytes = order > 10 ? sineBytes(order) + 32 : 0;
            return VP_OK;
        }
        int32_t tables = 0, init = 0, work = 0;
        complexPartSizes(order - 1, &tables, &init, &work);
        *specBytes = header + tables + recombination;
        *initBytes = order > 10 ? sineBytes(order) + init + 32 : 0;
        *workBytes = work > 0 ? work + 32 : 0;
        return VP_OK;
    }

    static VpStatus complexSizes(int32_t order, int32_t flag, int32_t* specBytes, int32_t* initBytes,
                                 int32_t* workBytes)
    {
        const VpStatus checked =
            checkSizeArgs(order, flag, kMaxComplexOrder, specBytes, initBytes, workBytes);
        if (checked != VP_OK)
            return checked;
        *initBytes = 0;
        *workBytes = 0;
        if (order <= Set::kSmallComplexMax)
        {
            *specBytes = vpk::kFftHeaderBytes + 32;
            return VP_OK;
        }
        int32_t tables = 0, init = 0, work = 0;
        complexPartSizes(order, &tables, &init, &work);
        *specBytes = 32 + vpk::align32(vpk::kFftHeaderBytes) + tables;
        *initBytes = order > 10 ? sineBytes(order) + init + 32 : 0;
        *workBytes = work > 0 ? work + 32 : 0;
        return VP_OK;
    }

    static VpStatus realInit(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint, void* block,
                             void* initBuffer)
    {
        if (out == nullptr)
            return VP_ERR_NULL_PTR;
        if (order < 0 || order > kMaxRealOrder)
            return VP_ERR_FFT_ORDER;
        if (block == nullptr)
            return VP_ERR_NULL_PTR;
        VpStatus status;
        VpFftSpec* spec =
            vpk::spec::startRecord(vp_zero_bytes_sse2, vpk::kFftHeaderBytes, block, VP_CTX_FFT_REAL_F32,
                                   order, flag, hint, int32_t{1} << order, &status);
        if (status != VP_OK)
            return status;
        if (order <= 4)
        {
            *out = spec;
            return VP_OK;
        }
        int32_t sineOrder = 0;
        const float* sine = vpk::spec::sineSource<Builders::sine>(order, initBuffer, &sineOrder);
        if (sine == nullptr)
            return VP_ERR_NULL_PTR;
        void* next;
        if (order - 1 <= Set::kSmallComplexMax)
            next = vpk::nextBoundary(reinterpret_cast<unsigned char*>(spec) + vpk::kFftHeaderBytes);
        else
            next = vpk::nextBoundary(
                static_cast<unsigned char*>(complexTables(spec, order - 1, sine, sineOrder)));
        auto* forward = static_cast<float*>(next);
        spec->real_forward_twiddles = forward;
        float* inverse = Builders::realForward(order, sine, sineOrder, forward);
        spec->real_inverse_twiddles = inverse;
        Builders::realInverse(order, sine, sineOrder, inverse);
        *out = spec;
        return VP_OK;
    }

    static VpStatus complexInit(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint, void* block,
                                void* initBuffer)
    {
        if (out == nullptr)
            return VP_ERR_NULL_PTR;
        if (order < 0 || order > kMaxComplexOrder)
            return VP_ERR_FFT_ORDER;
        if (block == nullptr)
            return VP_ERR_NULL_PTR;
        VpStatus status;
        VpFftSpec* spec =
            vpk::spec::startRecord(vp_zero_bytes_sse2, vpk::kFftHeaderBytes, block, VP_CTX_FFT_COMPLEX_C32,
                                   order, flag, hint, int32_t{1} << order, &status);
        if (status != VP_OK)
            return status;
        if (order <= Set::kSmallComplexMax)
        {
            *out = spec;
            return VP_OK;
        }
        int32_t sineOrder = 0;
        const float* sine = vpk::spec::sineSource<Builders::sine>(order, initBuffer, &sineOrder);
        if (sine == nullptr)
            return VP_ERR_NULL_PTR;
        complexTables(spec, order, sine, sineOrder);
        *out = spec;
        return VP_OK;
    }

    // Records are freed by the common free operation, so they come from the common allocator.
    template <VpStatus (*Sizes)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*),
              VpStatus (*Init)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*)>
    static VpStatus create(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
    {
        return vpk::spec::createRecord<Sizes, Init, vp_malloc_sse2, vp_free_sse2>(out, order, flag, hint);
    }
};
} // namespace
} // namespace vpk::wide::spec
