// The order-N filter of one block: the one-sample step (transposed direct form II), the numerator block,
// the recursive block that makes four outputs per pass from the look-ahead table, and the rebuilding of
// the delay line from the block's tails. Float32 results are fixed bit for bit by the groupings of the
// sums below; float64 uses the same groupings.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <type_traits>

#include "iir/iir_quad.h"
#include "iir/iir_state.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
// y = b0 x + d0; then d_k = (b_(k+1) x - a_(k+1) y) + d_(k+1) upward, each from the old d_(k+1) (the last
// one reads the trailing 0).
template <typename T> inline T stepOne(T x, VpIirState* state)
{
    const int32_t n = state->order;
    const T* taps = static_cast<const T*>(state->taps);
    T* d = static_cast<T*>(state->delay_line);
    const T y = taps[0] * x + d[0];
    for (int32_t k = 0; k < n; ++k)
        d[k] = (taps[k + 1] * x - taps[n + k + 1] * y) + d[k + 1];
    return y;
}

// Every sample through the step; each input is read before its output is written (in place is safe).
template <typename T> inline void runSamples(const T* x, T* y, int32_t count, VpIirState* state)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const T v = loadAny(x + i);
        storeAny(y + i, stepOne(v, state));
    }
}

// Four consecutive samples of type S as filter values of type T (exact conversions: int16 and int32 and
// float32 to float64); the source needs only element alignment.
template <typename T, typename S> inline Quad<T> loadQuad(const S* p)
{
    if constexpr (std::is_same_v<T, S>)
        return Quad<T>::loadu(p);
    else if constexpr (std::is_same_v<T, float>)
    {
        static_assert(std::is_same_v<S, int16_t>, "float32 filters take float32 or int16 samples");
        return {toFloats(widenLow16(V4i::loadLow64(p)))}; // sign-extended
    }
    else if constexpr (std::is_same_v<S, float>)
    {
        const V4f f = V4f::loadu(p);
        return {toDoubles(f), toDoubles(highHalfDown(f))};
    }
    else if constexpr (std::is_same_v<S, int32_t>)
    {
        const V4i v = V4i::loadu(p);
        return {toDoubles(v), toDoubles(shiftRightBytes<8>(v))};
    }
    else
    {
        static_assert(std::is_same_v<S, int16_t>, "samples are float32, float64, int32 or int16");
        const V4i v = widenLow16(V4i::loadLow64(p)); // sign-extended
        return {toDoubles(v), toDoubles(shiftRightBytes<8>(v))};
    }
}

// Counts and indices of the block kernels are 64-bit: the int16 kernels take counts beyond 2^31.
// w[k] = sum over j of b_j x[k+N-j], k = 0..count-1, into the 16-byte aligned work buffer. The samples
// may be of another type S; each is converted exactly to T before it enters a product, so the sums are
// those of the same samples given as T.
template <typename T, typename S = T>
inline void numeratorBlock(const S* x, T* w, int64_t count, const T* splats, int32_t order)
{
    using Q = Quad<T>;
    constexpr int32_t L = Q::kSplatLanes;
    const int64_t whole = count & ~3;
    const int32_t n = order;
    auto B = [splats](int32_t j) { return Q::splatVector(splats + L * j); };
    auto b = [splats](int32_t j) { return splats[L * j]; };
    auto X = [x](int64_t p) { return loadQuad<T>(x + p); };
    auto xs = [x](int64_t p) { return static_cast<T>(loadAny(x + p)); };
    int64_t k = 0;
    if (n == 0)
    {
        const Q b0 = B(0);
        for (; k < whole; k += 4)
            (b0 * X(k)).store(w + k);
        for (; k < count; ++k)
            w[k] = b(0) * xs(k);
    }
    else if (n == 1)
    {
        const Q b0 = B(0), b1 = B(1);
        for (; k < whole; k += 4)
            (b1 * X(k) + b0 * X(k + 1)).store(w + k);
        for (; k < count; ++k)
            w[k] = b(1) * xs(k) + b(0) * xs(k + 1);
    }
    else if (n == 2)
    {
        const Q b0 = B(0), b1 = B(1), b2 = B(2);
        for (; k < whole; k += 4)
            ((b2 * X(k) + b1 * X(k + 1)) + b0 * X(k + 2)).store(w + k);
        for (; k < count; ++k)
            w[k] = (b(2) * xs(k) + b(1) * xs(k + 1)) + b(0) * xs(k + 2);
    }
    else if (n == 3)
    {
        const Q b0 = B(0), b1 = B(1), b2 = B(2), b3 = B(3);
        for (; k < whole; k += 4)
            ((b3 * X(k) + b2 * X(k + 1)) + (b0 * X(k + 3) + b1 * X(k + 2))).store(w + k);
        for (; k < count; ++k)
            w[k] = (b(3) * xs(k) + b(2) * xs(k + 1)) + (b(0) * xs(k + 3) + b(1) * xs(k + 2));
    }
    else
    {
        // Runs of four taps from b_N down, then the (N+1) mod 4 taps left close each sum.
        const int32_t runs = (n + 1) / 4;
        const int32_t rest = (n + 1) % 4;
        for (; k < whole; k += 4)
        {
            Q acc = Q::zero();
            int32_t j = n;
            for (int32_t run = 0; run < runs; ++run, j -= 4)
            {
                const int64_t i = k + n - j;
                acc =
                    acc + ((B(j) * X(i) + B(j - 1) * X(i + 1)) + (B(j - 3) * X(i + 3) + B(j - 2) * X(i + 2)));
            }
            const int64_t e = k + n;
            switch (rest)
            {
            case 1:
                acc = acc + B(0) * X(e);
                break;
            case 2:
                acc = acc + (B(1) * X(e - 1) + B(0) * X(e));
                break;
            case 3:
                acc = (acc + B(0) * X(e)) + (B(2) * X(e - 2) + B(1) * X(e - 1));
                break;
            default:
                break;
            }
            acc.store(w + k);
        }
        for (; k < count; ++k)
        {
            T acc = T(0);
            for (int32_t j = n; j >= 0; --j)
                acc = acc + b(j) * xs(k + n - j);
            w[k] = acc;
        }
    }
}

// Where the recursive block hands its outputs besides the history y. The plain kernels have nothing
// more to do. A converting sink writes each output to a destination of another sample type and lets the
// orders that carry their history in registers store into y only what later outputs read.
struct NoSink
{
    static constexpr bool kEveryGroupToHistory = true;
    template <typename Q> void group(int64_t, const Q&) const {}
    template <typename T> void one(int64_t, T) const {}
};

// Groups of four outputs for orders 1 to 4, which keep the last four outputs in a register. prev holds
// y[t-4..t-1] in lanes 0..3.
template <typename T, int N, typename Sink>
inline void recursiveGroupsSmall(const T* w, T* y, int64_t groups, const T* table, const Sink& sink)
{
    using Q = Quad<T>;
    const Q r0 = Q::load(table);
    const Q r1 = N >= 2 ? Q::load(table + 4) : Q::zero();
    const Q r2 = N >= 3 ? Q::load(table + 8) : Q::zero();
    const Q r3 = N >= 4 ? Q::load(table + 12) : Q::zero();
    const Q rw0 = Q::load(table + 4 * N), rw1 = Q::load(table + 4 * N + 4), rw2 = Q::load(table + 4 * N + 8);
    alignas(16) T history[4] = {T(0), T(0), T(0), T(0)};
    for (int32_t j = 1; j <= N; ++j)
        history[4 - j] = loadAny(y + N - j);
    Q prev = Q::load(history);
    T* out = y + N;
    for (int64_t g = 0; g < groups; ++g, w += 4, out += 4)
    {
        const Q W0 = Q::splat(w[0]) * rw0;
        const Q W1 = Q::splat(w[1]) * rw1;
        const Q W2 = Q::splat(w[2]) * rw2;
        const Q W3 = Q::lane3Only(w[3]);
        const Q Y1 = prev.template broadcastLane<3>() * r0;
        Q res;
        if constexpr (N == 1)
        {
            res = (Y1 + W0) + ((W1 + W2) + W3);
        }
        else if constexpr (N == 2)
        {
            const Q Y2 = prev.template broadcastLane<2>() * r1;
            res = (Y2 + Y1) + ((W0 + W1) + (W2 + W3));
        }
        else if constexpr (N == 3)
        {
            const Q Y2 = prev.template broadcastLane<2>() * r1;
            const Q Y3 = prev.template broadcastLane<1>() * r2;
            res = ((Y3 + Y2) + W3) + ((Y1 + W0) + (W1 + W2));
        }
        else
        {
            const Q Y2 = prev.template broadcastLane<2>() * r1;
            const Q Y3 = prev.template broadcastLane<1>() * r2;
            const Q Y4 = prev.template broadcastLane<0>() * r3;
            res = ((Y4 + Y3) + (Y2 + Y1)) + ((W0 + W1) + (W2 + W3));
        }
        if constexpr (Sink::kEveryGroupToHistory)
            res.storeu(out);
        sink.group(out - y, res);
        prev = res;
    }
    // The outputs that the single outputs after the groups and the next call read: the last two for
    // orders 1 and 2, all four for orders 3 and 4.
    if constexpr (!Sink::kEveryGroupToHistory)
        if (groups > 0)
        {
            alignas(16) T lanes[4];
            prev.store(lanes);
            for (int l = N <= 2 ? 2 : 0; l < 4; ++l)
                storeAny(out - 4 + l, lanes[l]);
        }
}

// Groups of four outputs for orders 5 and more: runs of four earlier outputs, oldest first, then the
// 1 to 4 newest close the sum together with the numerator values.
template <typename T, typename Sink>
inline void recursiveGroupsGeneral(const T* w, T* y, int64_t groups, const T* table, int32_t order,
                                   const Sink& sink)
{
    using Q = Quad<T>;
    const int32_t n = order;
    const int32_t runs = (n - 1) / 4;
    const int32_t rest = n - 4 * runs;
    const Q rw0 = Q::load(table + 4 * n), rw1 = Q::load(table + 4 * n + 4), rw2 = Q::load(table + 4 * n + 8);
    for (int64_t g = 0; g < groups; ++g)
    {
        const int64_t t = n + 4 * g;
        const T* wk = w + 4 * g;
        auto Y = [&](int32_t j) { return Q::splat(loadAny(y + t - j)) * Q::load(table + 4 * (j - 1)); };
        Q acc = Q::zero();
        int32_t j = n;
        for (int32_t run = 0; run < runs; ++run, j -= 4)
            acc = acc + ((Y(j) + Y(j - 1)) + (Y(j - 2) + Y(j - 3)));
        const Q W0 = Q::splat(wk[0]) * rw0;
        const Q W1 = Q::splat(wk[1]) * rw1;
        const Q W2 = Q::splat(wk[2]) * rw2;
        const Q W3 = Q::lane3Only(wk[3]);
        Q res;
        switch (rest)
        {
        case 1:
            res = acc + (((Y(1) + W0) + W3) + (W1 + W2));
            break;
        case 2:
            res = acc + ((Y(2) + Y(1)) + ((W0 + W1) + (W2 + W3)));
            break;
        case 3:
            res = (acc + W3) + ((W1 + W2) + ((Y(3) + Y(2)) + (Y(1) + W0)));
            break;
        default:
            res = acc + (((Y(4) + Y(3)) + (Y(2) + Y(1))) + ((W0 + W1) + (W2 + W3)));
            break;
        }
        res.storeu(y + t);
        sink.group(t, res);
    }
}

// y[N+k] = w[k] + sum over j of alpha_j y[N+k-j], k = 0..count-1; y[0..N-1] hold the earlier outputs.
// The sink also receives every output, by its index in y.
template <typename T, typename Sink = NoSink>
inline void recursiveBlock(const T* w, T* y, int64_t count, const T* table, int32_t order,
                           const Sink& sink = Sink{})
{
    const int32_t n = order;
    const int64_t groups = count / 4;
    switch (n)
    {
    case 1:
        recursiveGroupsSmall<T, 1>(w, y, groups, table, sink);
        break;
    case 2:
        recursiveGroupsSmall<T, 2>(w, y, groups, table, sink);
        break;
    case 3:
        recursiveGroupsSmall<T, 3>(w, y, groups, table, sink);
        break;
    case 4:
        recursiveGroupsSmall<T, 4>(w, y, groups, table, sink);
        break;
    default:
        recursiveGroupsGeneral<T>(w, y, groups, table, n, sink);
        break;
    }
    // The last count mod 4 outputs one at a time, alpha_j from the first lane of row j-1.
    auto alpha = [table](int32_t j) { return table[4 * (j - 1)]; };
    auto ys = [y](int64_t i) { return loadAny(y + i); };
    auto storeOne = [y, &sink](int64_t t, T v)
    {
        storeAny(y + t, v);
        sink.one(t, v);
    };
    for (int64_t k = 4 * groups; k < count; ++k)
    {
        const int64_t t = n + k;
        const T wk = w[k];
        switch (n)
        {
        case 1:
            storeOne(t, alpha(1) * ys(t - 1) + wk);
            break;
        case 2:
            storeOne(t, alpha(1) * ys(t - 1) + (wk + alpha(2) * ys(t - 2)));
            break;
        case 3:
            storeOne(t, (alpha(1) * ys(t - 1) + alpha(2) * ys(t - 2)) + (wk + alpha(3) * ys(t - 3)));
            break;
        case 4:
            storeOne(t, (alpha(1) * ys(t - 1) + alpha(2) * ys(t - 2)) +
                            ((alpha(3) * ys(t - 3) + alpha(4) * ys(t - 4)) + wk));
            break;
        default:
        {
            T acc = T(0);
            for (int32_t j = n; j >= 1; --j)
                acc = acc + alpha(j) * ys(t - j);
            storeOne(t, acc + wk);
        }
        }
    }
}

// Delay line from the block's input tail: d_i = sum over c = N-i..1 of b(i+c) x[n-c], oldest first.
template <typename T> inline void delayFromInputTail(const T* x, int32_t count, VpIirState* state)
{
    const int32_t n = state->order;
    const T* taps = static_cast<const T*>(state->taps);
    T* d = static_cast<T*>(state->delay_line);
    for (int32_t i = 0; i < n; ++i)
    {
        T acc = T(0);
        for (int32_t c = n - i; c >= 1; --c)
            acc = acc + taps[i + c] * loadAny(x + count - c);
        d[i] = acc;
    }
}

// Delay line from the block's output tail: d_i -= a(i+c) y[n-c] for c = N-i..1.
template <typename T> inline void delayFromOutputTail(const T* y, int32_t count, VpIirState* state)
{
    const int32_t n = state->order;
    const T* taps = static_cast<const T*>(state->taps);
    T* d = static_cast<T*>(state->delay_line);
    for (int32_t i = 0; i < n; ++i)
    {
        T acc = d[i];
        for (int32_t c = n - i; c >= 1; --c)
            acc = acc - taps[n + i + c] * loadAny(y + count - c);
        d[i] = acc;
    }
}

// One block of an order-N state (N >= 1, count <= 1024). Longer than 4N samples: numerator of the whole
// block first (so in place is safe), the first N outputs by the step, the delay line's numerator half
// from the input tail, four outputs per pass, then the delay line's recursive half from the output tail.
template <typename T> inline void filterBlockOrderN(const T* x, T* y, int32_t count, VpIirState* state)
{
    const int32_t n = state->order;
    if (count <= 4 * n)
    {
        runSamples(x, y, count, state);
        return;
    }
    T* w = static_cast<T*>(state->work);
    numeratorBlock<T>(x, w, count - n, static_cast<const T*>(state->numerator_splats), n);
    runSamples(x, y, n, state);
    delayFromInputTail(x, count, state);
    recursiveBlock<T>(w, y, count - n, static_cast<const T*>(state->recursion_table), n);
    delayFromOutputTail(y, count, state);
}

#if defined(__AVX__)
// Class 5, float32, order 2: eight outputs per pass straight from ten inputs and the two outputs before
// the pass; the last count mod 8 from the taps. Output i (at y[i]) belongs to input x[i+2]; y[-2] and
// y[-1] are the outputs before the first. y must not overlap x.
inline void order2Block(const float* x, float* y, int32_t count, const VpIirState* state)
{
    const float* table = static_cast<const float*>(state->recursion_table);
    int32_t i = 0;
    if (count >= 8)
    {
        V8f row[12];
        for (int32_t r = 0; r < 12; ++r)
            row[r] = V8f::load(table + 8 * r);
        for (; i + 8 <= count; i += 8)
        {
            const float* xi = x + i;
            auto X = [&](int32_t r) { return V8f::loadBroadcast(xi + r) * row[r]; };
            const V8f p2 = V8f::loadBroadcast(y + i - 2) * row[10];
            const V8f p1 = V8f::loadBroadcast(y + i - 1) * row[11];
            // Every sum's first operand is fixed: the processor returns the first operand's NaN, and the
            // payload a NaN input leaves in the output must not depend on how the compiler orders the adds.
            const V8f s0 = addInOrder(addInOrder(X(1), X(0)), addInOrder(X(3), X(2)));
            const V8f s1 = addInOrder(addInOrder(X(5), X(4)), addInOrder(X(7), X(6)));
            const V8f s2 = addInOrder(addInOrder(X(9), X(8)), addInOrder(p1, p2));
            addInOrder(addInOrder(s1, s0), s2).storeu(y + i);
        }
        clearUpper();
    }
    const float* taps = static_cast<const float*>(state->taps);
    const float b0 = taps[0], b1 = taps[1], b2 = taps[2], a1 = taps[3], a2 = taps[4];
    for (; i < count; ++i)
    {
        const float* xi = x + i;
        storeAny(y + i, (((b2 * loadAny(xi) + b1 * loadAny(xi + 1)) + b0 * loadAny(xi + 2)) -
                         a1 * loadAny(y + i - 1)) -
                            a2 * loadAny(y + i - 2));
    }
}
#endif
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
