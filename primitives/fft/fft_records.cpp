// The spec records of every kernel set, one code over the set's RecordLayout (fft_records.h), and the free
// and buffer-size queries every class's records share. Scalar code with no choice of its own: it compiles
// once, at the baseline, and each class's record operations (fft_records_class.inc) call it.
#include "core/dispatch_tables.h"
#include "fft/fft_records.h"
#include "simd/rsqrt_baseline.h"

namespace
{
using vpk::align32;
using vpk::fft::RecordLayout;

bool validFlag(int32_t flag)
{
    return flag == VP_FFT_SCALE_FORWARD || flag == VP_FFT_SCALE_INVERSE || flag == VP_FFT_SCALE_SQRT ||
           flag == VP_FFT_SCALE_NONE;
}

int32_t maxOrder(int32_t kind)
{
    return kind == VP_CTX_FFT_REAL_F32 ? vpk::fft::kMaxRealOrder : vpk::fft::kMaxComplexOrder;
}

// Largest order that carries no tables: the unrolled kernels run it.
int32_t tablelessMax(const RecordLayout& layout, int32_t kind)
{
    return kind == VP_CTX_FFT_REAL_F32 ? vpk::kSmallRealMax : layout.smallComplexMax;
}

// Bytes of a sine table of the order (a quarter period and its closing 1), aligned.
int32_t sineBytes(int32_t order)
{
    return align32(4 * ((int32_t{1} << order) / 4 + 1));
}

// One Newton step on the processor's reciprocal-square-root estimate, in this operation order (the value
// every class stores for the square-root scaling; the estimate instruction is the same in every class).
float sqrtScale(int32_t n)
{
    const float x = static_cast<float>(n);
    const float y = vpk::baseline::rsqrtEstimate(x);
    return (y * ((x * y) * y - 3.0f)) * -0.5f;
}

// Bytes of one recombination table of real order m.
int32_t recombinationBytes(const RecordLayout& layout, int32_t m)
{
    const int32_t n = int32_t{1} << m;
    return m < layout.tables.twoLevelRealOrder ? align32(8 * (n / 4)) : align32(8 * (n / 4096) + 8192);
}

// Tables, init and work bytes of the complex part of order n (without the 32 bytes of room for aligning
// the block and the header).
void complexPartSizes(const RecordLayout& layout, int32_t n, int32_t* tables, int32_t* init, int32_t* work)
{
    const int32_t count = int32_t{1} << n;
    if (n <= layout.directMax)
    {
        *tables = align32(count + 4) + align32(8 * count + layout.mixedTableSlack);
        *init = 0;
        *work = align32(8 * count);
        return;
    }
    vpk::tables::largeSizes(layout.tables, n, tables, init, work);
}

// Aligns the block, clears the header with the class's zeroing (every pointer an order does not use stays
// null) and fills it. Returns the aligned record; on a bad flag its kind stays 0.
VpFftSpec* startRecord(const RecordLayout& layout, void* block, int32_t kind, int32_t order, int32_t flag,
                       uint32_t hint, VpStatus* status)
{
    const int32_t n = int32_t{1} << order;
    auto* spec = vpk::nextBoundary(static_cast<VpFftSpec*>(block));
    layout.zeroBytes(spec, layout.headerBytes);
    spec->order = order;
    spec->hint = static_cast<int32_t>(hint);
    *status = VP_OK;
    switch (flag)
    {
    case VP_FFT_SCALE_NONE:
        break;
    case VP_FFT_SCALE_SQRT:
        spec->scale_forward = 1;
        spec->scale_inverse = 1;
        spec->scale = sqrtScale(n);
        break;
    case VP_FFT_SCALE_FORWARD:
        spec->scale_forward = 1;
        spec->scale = 1.0f / static_cast<float>(n);
        break;
    case VP_FFT_SCALE_INVERSE:
        spec->scale_inverse = 1;
        spec->scale = 1.0f / static_cast<float>(n);
        break;
    default:
        *status = VP_ERR_FFT_FLAG;
        return spec;
    }
    spec->kind = kind;
    return spec;
}

// The sine source of a record of the order: the fixed table up to order 10, else a table of the record's
// own order built into the init buffer (null when the buffer is missing).
const float* sineSource(int32_t order, void* initBuffer, int32_t* sineOrder)
{
    if (order <= 10)
    {
        *sineOrder = 10;
        return vp_tab_fft_quarter_sine;
    }
    if (initBuffer == nullptr)
        return nullptr;
    float* sine = vpk::nextBoundary(static_cast<float*>(initBuffer));
    vpk::tables::sineTable(order, sine);
    *sineOrder = order;
    return sine;
}

// Lays out the complex tables of order n after the header; returns where the next table goes.
void* complexTables(const RecordLayout& layout, VpFftSpec* spec, int32_t n, const float* sine,
                    int32_t sineOrder)
{
    auto* area = reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(spec) + layout.headerBytes);
    spec->bitrev_table = area;
    if (n <= layout.directMax)
    {
        auto* tw = vpk::nextBoundary(reinterpret_cast<float*>(vpk_fft_bitrev_index_table_sse2(n, area)));
        spec->twiddles = tw;
        spec->work_buffer_size = align32(8 * (int32_t{1} << n));
        return vpk::tables::mixedTwiddles(layout.tables.stages, n, sine, sineOrder, tw);
    }
    return vpk::tables::largeInit(layout.tables, spec, n, sine, sineOrder, area);
}
} // namespace

namespace vpk::records
{
VpStatus sizes(const RecordLayout& layout, int32_t kind, int32_t order, int32_t flag, int32_t* specBytes,
               int32_t* initBytes, int32_t* workBytes)
{
    // In the order the create operations report them.
    if (order < 0 || order > 30)
        return VP_ERR_FFT_ORDER;
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr)
        return VP_ERR_NULL_PTR;
    if (!validFlag(flag))
        return VP_ERR_FFT_FLAG;
    if (order > maxOrder(kind))
        return VP_ERR_FFT_ORDER;
    *initBytes = 0;
    *workBytes = 0;
    if (order <= tablelessMax(layout, kind))
    {
        *specBytes = layout.headerBytes + 32;
        return VP_OK;
    }
    const bool real = kind == VP_CTX_FFT_REAL_F32;
    // A real transform of order m runs a complex one of order m - 1 and recombines with two tables.
    const int32_t complexOrder = real ? order - 1 : order;
    const int32_t header = 32 + align32(layout.headerBytes);
    const int32_t recombination = real ? 2 * recombinationBytes(layout, order) : 0;
    if (complexOrder <= layout.smallComplexMax)
    {
        *specBytes = header + recombination;
        return VP_OK;
    }
    int32_t tables = 0, init = 0, work = 0;
    complexPartSizes(layout, complexOrder, &tables, &init, &work);
    *specBytes = header + tables + recombination;
    *initBytes = order > 10 ? sineBytes(order) + init + 32 : 0;
    *workBytes = work > 0 ? work + 32 : 0;
    return VP_OK;
}

VpStatus init(const RecordLayout& layout, int32_t kind, VpFftSpec** out, int32_t order, int32_t flag,
              uint32_t hint, void* block, void* initBuffer)
{
    if (out == nullptr)
        return VP_ERR_NULL_PTR;
    if (order < 0 || order > maxOrder(kind))
        return VP_ERR_FFT_ORDER;
    if (block == nullptr)
        return VP_ERR_NULL_PTR;
    VpStatus status;
    VpFftSpec* spec = startRecord(layout, block, kind, order, flag, hint, &status);
    if (status != VP_OK)
        return status;
    if (order > tablelessMax(layout, kind))
    {
        int32_t sineOrder = 0;
        const float* sine = sineSource(order, initBuffer, &sineOrder);
        if (sine == nullptr)
            return VP_ERR_NULL_PTR;
        if (kind == VP_CTX_FFT_COMPLEX_C32)
            complexTables(layout, spec, order, sine, sineOrder);
        else
        {
            void* next = order - 1 <= layout.smallComplexMax
                             ? reinterpret_cast<unsigned char*>(spec) + layout.headerBytes
                             : complexTables(layout, spec, order - 1, sine, sineOrder);
            auto* forward = vpk::nextBoundary(static_cast<float*>(next));
            spec->real_forward_twiddles = forward;
            float* inverse = vpk::tables::realTwiddles(layout.tables, order, sine, sineOrder, forward, true);
            spec->real_inverse_twiddles = inverse;
            vpk::tables::realTwiddles(layout.tables, order, sine, sineOrder, inverse, false);
        }
    }
    *out = spec;
    return VP_OK;
}

VpStatus create(const RecordLayout& layout, int32_t kind, VpFftSpec** out, int32_t order, int32_t flag,
                uint32_t hint)
{
    if (out == nullptr)
        return VP_ERR_NULL_PTR;
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    const VpStatus sized = sizes(layout, kind, order, flag, &specBytes, &initBytes, &workBytes);
    if (sized != VP_OK)
        return sized;
    void* block = layout.alloc(specBytes);
    if (block == nullptr)
        return VP_ERR_MEMORY;
    void* initBlock = nullptr;
    if (initBytes > 0)
    {
        initBlock = layout.alloc(initBytes);
        if (initBlock == nullptr)
        {
            layout.release(block);
            return VP_ERR_MEMORY;
        }
    }
    VpFftSpec* spec = nullptr;
    const VpStatus status = init(layout, kind, &spec, order, flag, hint, block, initBlock);
    layout.release(initBlock);
    if (status != VP_OK)
    {
        layout.release(block);
        return status;
    }
    spec->owns_memory = 1;
    *out = spec;
    return VP_OK;
}
} // namespace vpk::records

namespace
{
template <void (*Release)(void*)> VpStatus freeRecord(VpFftSpec* spec, int32_t kind)
{
    if (spec == nullptr)
        return VP_ERR_NULL_PTR;
    if (spec->kind != kind)
        return VP_ERR_CONTEXT;
    spec->kind = 0;
    if (spec->owns_memory == 1)
        Release(spec);
    return VP_OK;
}

VpStatus bufferSize(const VpFftSpec* spec, int32_t* size, int32_t kind)
{
    if (size == nullptr || spec == nullptr)
        return VP_ERR_NULL_PTR;
    if (spec->kind != kind)
        return VP_ERR_CONTEXT;
    *size = spec->work_buffer_size > 0 ? spec->work_buffer_size + 32 : 0;
    return VP_OK;
}
} // namespace

extern "C"
{
    VpStatus vp_fft_real_free_f32_sse2(VpFftSpec* spec)
    {
        return freeRecord<vp_free_sse2>(spec, VP_CTX_FFT_REAL_F32);
    }

    VpStatus vp_fft_real_free_f32_movbe(VpFftSpec* spec)
    {
        return freeRecord<vp_free_ssse3>(spec, VP_CTX_FFT_REAL_F32);
    }

    VpStatus vp_fft_complex_free_c32_sse2(VpFftSpec* spec)
    {
        return freeRecord<vp_free_sse2>(spec, VP_CTX_FFT_COMPLEX_C32);
    }

    VpStatus vp_fft_complex_free_c32_movbe(VpFftSpec* spec)
    {
        return freeRecord<vp_free_ssse3>(spec, VP_CTX_FFT_COMPLEX_C32);
    }

    VpStatus vp_fft_real_get_buffer_size_f32_any(const VpFftSpec* spec, int32_t* size)
    {
        return bufferSize(spec, size, VP_CTX_FFT_REAL_F32);
    }

    VpStatus vp_fft_complex_get_buffer_size_c32_any(const VpFftSpec* spec, int32_t* size)
    {
        return bufferSize(spec, size, VP_CTX_FFT_COMPLEX_C32);
    }
}
