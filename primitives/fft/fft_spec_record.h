// What every class's FFT spec records share: the argument checks of the size queries, the header set-up,
// the square-root scale, the sine source and the create protocol (size query, allocation, init, release
// of the init buffer). The tables after the header are each class's own.
#pragma once

#include "fft/fft_kernels.h"
#include "simd/vec.h"

namespace vpk::spec
{
namespace
{
inline bool validFlag(int32_t flag)
{
    return flag == VP_FFT_SCALE_FORWARD || flag == VP_FFT_SCALE_INVERSE || flag == VP_FFT_SCALE_SQRT ||
           flag == VP_FFT_SCALE_NONE;
}

// Bytes of a sine table of the order (a quarter period and its closing 1), aligned.
inline int32_t sineBytes(int32_t order)
{
    return vpk::align32(4 * ((int32_t{1} << order) / 4 + 1));
}

// One Newton step on the processor's reciprocal-square-root estimate, in this operation order (the value
// every class stores for the square-root scaling).
inline float sqrtScale(int32_t n)
{
    const float x = static_cast<float>(n);
    const float y = lane0(rsqrtLane0(VP_CLASS_NS::V4f::lane0Only(x)));
    return (y * ((x * y) * y - 3.0f)) * -0.5f;
}

// Checks of the size queries, in the order the create operations report them.
inline VpStatus checkSizeArgs(int32_t order, int32_t flag, int32_t maxOrder, const int32_t* a,
                              const int32_t* b, const int32_t* c)
{
    if (order < 0 || order > 30)
        return VP_ERR_FFT_ORDER;
    if (a == nullptr || b == nullptr || c == nullptr)
        return VP_ERR_NULL_PTR;
    if (!validFlag(flag))
        return VP_ERR_FFT_FLAG;
    if (order > maxOrder)
        return VP_ERR_FFT_ORDER;
    return VP_OK;
}

// Aligns the block, clears headerBytes of it with the class's zeroing (every pointer an order does not use
// stays null) and fills the header. Returns the aligned record; on a bad flag its kind stays 0.
inline VpFftSpec* startRecord(VpStatus (*zeroBytes)(void*, int32_t), int32_t headerBytes, void* block,
                              int32_t kind, int32_t order, int32_t flag, uint32_t hint, int32_t n,
                              VpStatus* status)
{
    auto* spec = vpk::nextBoundary(static_cast<VpFftSpec*>(block));
    zeroBytes(spec, headerBytes);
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
// own order built by Sine into the init buffer (null when the buffer is missing).
template <float* (*Sine)(int32_t, float*)>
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
    Sine(order, sine);
    *sineOrder = order;
    return sine;
}

// Size query, allocation of the record and of a temporary init buffer, init, release of the buffer;
// releases what it took on any failure.
template <VpStatus (*Sizes)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*),
          VpStatus (*Init)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*), void* (*Alloc)(int32_t),
          void (*Release)(void*)>
VpStatus createRecord(VpFftSpec** out, int32_t order, int32_t flag, uint32_t hint)
{
    if (out == nullptr)
        return VP_ERR_NULL_PTR;
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    const VpStatus sized = Sizes(order, flag, hint, &specBytes, &initBytes, &workBytes);
    if (sized != VP_OK)
        return sized;
    void* block = Alloc(specBytes);
    if (block == nullptr)
        return VP_ERR_MEMORY;
    void* init = nullptr;
    if (initBytes > 0)
    {
        init = Alloc(initBytes);
        if (init == nullptr)
        {
            Release(block);
            return VP_ERR_MEMORY;
        }
    }
    VpFftSpec* spec = nullptr;
    const VpStatus status = Init(&spec, order, flag, hint, block, init);
    Release(init);
    if (status != VP_OK)
    {
        Release(block);
        return status;
    }
    spec->owns_memory = 1;
    *out = spec;
    return VP_OK;
}
} // namespace
} // namespace vpk::spec
