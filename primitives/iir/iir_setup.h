// Setting up an order-N state: block size, layout, the normalised taps, the numerator splats and the
// look-ahead recursion table (and the class-5 float32 order-2 table). The values computed here fix the
// filter's bits, so the order of every operation below matters.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <type_traits>

#include "core/round_up.h"
#include "iir/iir_quad.h"
#include "iir/iir_state.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
inline int32_t recursionLen(int32_t order)
{
    return 4 * order + 12;
}

// Byte size of the block of a state of this order with a recursion area of tableLen elements. The
// float32 constant keeps 40 spare bytes beside the 32 of alignment room and the 96 of the header.
// Computed in 64 bits: an order whose block does not fit a signed 32-bit count is refused, rather than
// handing the allocator a wrapped size too small for the areas.
template <typename T> inline VpStatus stateSize(int32_t order, int32_t tableLen, int32_t kind, int32_t* size)
{
    constexpr int64_t e = sizeof(T);
    constexpr int64_t lanes = Quad<T>::kSplatLanes;
    const int64_t n = order;
    const int64_t buffers = (kind == VP_CTX_IIR_F32 || kind == VP_CTX_IIR_F64) ? 1 : 2;
    const int64_t fixed = sizeof(T) == 4 ? 168 : 128;
    const int64_t bytes = fixed + roundUp<16, int64_t>(e * (2 * n + 1)) + roundUp<16, int64_t>(e * (n + 1)) +
                          e * (lanes * (n + 1) + tableLen + kIirBlockLen * buffers);
    if (bytes > INT32_MAX)
        return VP_ERR_MEMORY;
    *size = static_cast<int32_t>(bytes);
    return VP_OK;
}

inline bool isF32Kind(int32_t kind)
{
    return kind == VP_CTX_IIR_F32 || kind == VP_CTX_IIR_BIQUAD_F32 || kind == VP_CTX_IIR_BIQUAD_ALT_F32;
}

inline bool isF64Kind(int32_t kind)
{
    return kind == VP_CTX_IIR_F64 || kind == VP_CTX_IIR_BIQUAD_F64;
}

// Whether a row member names a kernel (nullptr where the class has none), told by the member's type: a
// function's address compared with nullptr is not a constant expression in every build (the sanitizers'
// instrumented builds refuse it).
template <typename Member>
inline constexpr bool namesKernel = !std::is_null_pointer_v<std::remove_cv_t<Member>>;

// The recursion area of a float32 state; a class whose wiring row names an eight-lane order-2 table
// (`iirOrder2TableSize`) keeps that table there in order-N order-2 states.
template <class Row> inline int32_t recursionLenF32(int32_t order, int32_t kind)
{
    int32_t len = recursionLen(order);
    if constexpr (namesKernel<decltype(Row::iirOrder2TableSize)>)
        if (kind == VP_CTX_IIR_F32)
            Row::iirOrder2TableSize(order, &len);
    return len;
}

// Releases a state of the kinds `isKind` accepts through the row's allocator, if the state owns its block.
template <class Row> inline VpStatus freeState(VpIirState* state, bool (*isKind)(int32_t))
{
    if (state == nullptr)
        return VP_ERR_NULL_PTR;
    if (!isKind(state->kind))
        return VP_ERR_CONTEXT;
    if (state->owns_memory != 0)
        Row::free(state);
    return VP_OK;
}

inline void* alignState(void* block)
{
    return nextBoundary(block);
}

// Places the header at the block's first 32-byte boundary and points every area at its place behind
// it; areas are multiples of 16 bytes long, so each starts 16-byte aligned. Fills no area.
template <typename T> inline VpIirState* layOut(void* block, int32_t order, int32_t tableLen, int32_t kind)
{
    auto* state = static_cast<VpIirState*>(alignState(block));
    auto* base = reinterpret_cast<unsigned char*>(state);
    const int64_t e = sizeof(T);
    state->kind = kind;
    state->order = order;
    state->section_count = 0;
    state->owns_memory = 0;
    state->section_coeffs = nullptr;
    state->taps = base + kIirHeaderRoom;
    state->delay_line = static_cast<unsigned char*>(state->taps) + roundUp<16, int64_t>(e * (2 * order + 1));
    state->numerator_splats =
        static_cast<unsigned char*>(state->delay_line) + roundUp<16, int64_t>(e * (order + 1));
    state->recursion_table =
        static_cast<unsigned char*>(state->numerator_splats) + e * Quad<T>::kSplatLanes * (order + 1);
    state->work = static_cast<unsigned char*>(state->recursion_table) + e * tableLen;
    const bool orderN = kind == VP_CTX_IIR_F32 || kind == VP_CTX_IIR_F64;
    state->work2 = orderN ? nullptr : static_cast<unsigned char*>(state->work) + e * kIirBlockLen;
    return state;
}

// Normalises the caller's taps (b0..bN, a0..aN) by products with r = 1/a0 into the taps area. Returns
// false, writing nothing, when a0 is zero (a NaN a0 passes). r is returned for the table.
template <typename T> inline bool normaliseTaps(const T* in, VpIirState* state, T* reciprocal)
{
    const int32_t n = state->order;
    const T a0 = loadAny(in + n + 1);
    if (a0 == T(0))
        return false;
    const T r = T(1) / a0;
    T* taps = static_cast<T*>(state->taps);
    taps[0] = loadAny(in) * r;
    for (int32_t i = 1; i <= n; ++i)
    {
        taps[i] = loadAny(in + i) * r;
        taps[n + i] = loadAny(in + n + 1 + i) * r;
    }
    *reciprocal = r;
    return true;
}

template <typename T> inline void fillSplats(VpIirState* state)
{
    const int32_t n = state->order;
    const T* taps = static_cast<const T*>(state->taps);
    T* splats = static_cast<T*>(state->numerator_splats);
    for (int32_t j = 0; j <= n; ++j)
        for (int32_t l = 0; l < Quad<T>::kSplatLanes; ++l)
            splats[Quad<T>::kSplatLanes * j + l] = taps[j];
}

// Row j-1 (j = 1..N) holds the weights c(m, j) of y[t-j] in y[t+m], m = 0..3; then the three rows of
// the impulse response that weigh w[t], w[t+1], w[t+2]. Column by column, products first and the
// alpha of the row m places further down added afterwards.
template <typename T> inline void buildRecursionTable(const T* in, T r, VpIirState* state)
{
    const int32_t n = state->order;
    const T* a = in + n + 1; // a[j] = caller's a_j
    T* R = static_cast<T*>(state->recursion_table);
    for (int32_t i = 0; i < n; ++i)
    {
        R[4 * i] = (T(0) - r) * loadAny(a + i + 1);
        R[4 * i + 1] = R[0] * R[4 * i];
    }
    const T a1 = R[0];
    const T a2 = n >= 2 ? R[4] : T(0);
    const T a3 = n >= 3 ? R[8] : T(0);
    for (int32_t i = 0; i + 1 < n; ++i)
        R[4 * i + 1] = R[4 * i + 1] + R[4 * i + 4];
    for (int32_t i = 0; i < n; ++i)
        R[4 * i + 2] = R[4 * i + 1] * a1 + a2 * R[4 * i];
    for (int32_t i = 0; i + 2 < n; ++i)
        R[4 * i + 2] = R[4 * i + 2] + R[4 * i + 8];
    for (int32_t i = 0; i < n; ++i)
        R[4 * i + 3] = (R[4 * i + 2] * a1 + a2 * R[4 * i + 1]) + a3 * R[4 * i];
    for (int32_t i = 0; i + 3 < n; ++i)
        R[4 * i + 3] = R[4 * i + 3] + R[4 * i + 12];
    T* tail = R + 4 * n;
    const T h[12] = {T(1), R[0], R[1], R[2], T(0), T(1), R[0], R[1], T(0), T(0), T(1), R[0]};
    for (int32_t i = 0; i < 12; ++i)
        tail[i] = h[i];
}

// The class-5 order-2 table: 15 rows of 8 lanes; lane c is output c of an eight-output pass, row r
// weighs x[i+r] (rows 0..9), y[i-2] (row 10) and y[i-1] (row 11). Built by running the recursion over
// the columns, so column c holds the exact expansion of y[i+c] in the pass's inputs.
inline void buildOrder2Table(const float* taps, float* table)
{
    const float b0 = taps[0], b1 = taps[1], b2 = taps[2], a1 = taps[3], a2 = taps[4];
    const float na1 = -a1;
    float(*t)[8] = reinterpret_cast<float(*)[8]>(table);
    for (int32_t i = 0; i < kIirOrder2TableLen; ++i)
        table[i] = 0.0f;
    for (int32_t c = 0; c < 8; ++c)
    {
        t[c][c] = b2;
        t[c + 1][c] = b1;
        t[c + 2][c] = b0;
    }
    t[10][0] = -a2;
    t[11][0] = -a1;
    t[11][1] = -a2;
    for (int32_t r = 0; r < 12; ++r)
        t[r][1] = t[r][1] + na1 * t[r][0];
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t r = 0; r < 12; ++r)
            t[r][c + 2] = t[r][c + 2] + (na1 * t[r][c + 1] - a2 * t[r][c]);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
