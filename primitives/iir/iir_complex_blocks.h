// Block kernels of an order-N filter with complex float64 taps on complex samples (float64, int32, int16
// and float32 pairs, real part first). One complex value per two-lane vector. A tap is a record of four
// float64 (re, im, im, re), so that c u = ({u.re, u.re} (re, im)) +- ({u.im, u.im} (im, re)), with the
// first lane subtracting and the second adding, costs two products and no shuffle of the taps. Every
// member computes the same sums in the same order, so a sample type only changes the conversions.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <type_traits>

#include "iir/iir_convert.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
// A tap record held in registers.
struct ComplexTap
{
    V2d reIm, imRe;
    static ComplexTap load(const double* record) { return {V2d::load(record), V2d::load(record + 2)}; }
};

// (a0 - b0, a1 + b1) as an addition of b with its first lane negated: the same two-lane operations in
// every class, so the classes give the same bits.
inline V2d subAdd(V2d a, V2d b)
{
    return a + bitXor(b, lanesOf(-0.0, 0.0));
}

inline V2d cmul(V2d u, const ComplexTap& c)
{
    return subAdd(interleaveLo(u, u) * c.reIm, interleaveHi(u, u) * c.imRe);
}

inline V2d cmul(V2d u, const double* record)
{
    return cmul(u, ComplexTap::load(record));
}

// One complex sample of type S (a pair of parts) as complex float64, exactly; element alignment.
template <typename S> inline V2d loadComplex(const S* p)
{
    if constexpr (std::is_same_v<S, double>)
        return V2d::loadu(p);
    else if constexpr (std::is_same_v<S, float>)
        return toDoubles(asFloats(V4i::loadLow64(p)));
    else if constexpr (std::is_same_v<S, int32_t>)
        return toDoubles(V4i::loadLow64(p));
    else
    {
        static_assert(std::is_same_v<S, int16_t>, "parts are float64, float32, int32 or int16");
        return toDoubles(widenLow16(V4i::lane0Only(loadAny(reinterpret_cast<const int32_t*>(p)))));
    }
}

// The numerator sum of one output, w = sum over j of b_j x[N-j] with x read through X(i) = x[i]: the
// taps in chunks of at most eight from b_N down, each chunk summed from its first tap on, the chunks
// added in turn. The block form below (one pass per chunk) gives these bits.
//
// The sums are added in a pinned order, the running sum first: left to the compiler, the operand order
// of a commutative add changes with inlining, and with it the payload that survives where two NaNs meet.
constexpr int32_t kChunk = 8;

template <typename Load> inline V2d numeratorSum(Load X, const double* taps, int32_t order)
{
    V2d acc = V2d::zero();
    for (int32_t first = order, o = 0; first >= 0; first -= kChunk, o += kChunk)
    {
        const int32_t size = first + 1 < kChunk ? first + 1 : kChunk;
        V2d s = cmul(X(o), taps + 4 * first);
        for (int32_t i = 1; i < size; ++i)
            s = addInOrder(s, cmul(X(o + i), taps + 4 * (first - i)));
        acc = o == 0 ? s : addInOrder(acc, s);
    }
    return acc;
}

// One chunk of C taps over the whole block: the first chunk writes w, later ones add to it. The taps
// stay in registers for the pass.
template <int C, bool Aligned>
inline void numeratorChunkC64(const double* x, double* w, int32_t count, const double* taps, int32_t first,
                              int32_t o)
{
    ComplexTap t[C];
    for (int i = 0; i < C; ++i)
        t[i] = ComplexTap::load(taps + 4 * (first - i));
    auto loadW = [w](int32_t k) { return Aligned ? V2d::load(w + 2 * k) : V2d::loadu(w + 2 * k); };
    auto storeW = [w](int32_t k, V2d v)
    {
        if constexpr (Aligned)
            v.store(w + 2 * k);
        else
            v.storeu(w + 2 * k);
    };
    auto sum = [&](int32_t k)
    {
        const double* xk = x + 2 * (k + o);
        V2d s = cmul(V2d::loadu(xk), t[0]);
        for (int i = 1; i < C; ++i)
            s = addInOrder(s, cmul(V2d::loadu(xk + 2 * i), t[i]));
        return o == 0 ? s : addInOrder(loadW(k), s);
    };
    int32_t k = 0;
    for (; k + 2 <= count; k += 2)
    {
        const V2d s0 = sum(k), s1 = sum(k + 1);
        storeW(k, s0);
        storeW(k + 1, s1);
    }
    if (k < count)
        storeW(k, sum(k));
}

template <bool Aligned>
inline void numeratorBlockC64(const double* x, double* w, int32_t count, const double* taps, int32_t order)
{
    for (int32_t first = order, o = 0; first >= 0; first -= kChunk, o += kChunk)
    {
        switch (first + 1 < kChunk ? first + 1 : kChunk)
        {
        case 1:
            numeratorChunkC64<1, Aligned>(x, w, count, taps, first, o);
            break;
        case 2:
            numeratorChunkC64<2, Aligned>(x, w, count, taps, first, o);
            break;
        case 3:
            numeratorChunkC64<3, Aligned>(x, w, count, taps, first, o);
            break;
        case 4:
            numeratorChunkC64<4, Aligned>(x, w, count, taps, first, o);
            break;
        case 5:
            numeratorChunkC64<5, Aligned>(x, w, count, taps, first, o);
            break;
        case 6:
            numeratorChunkC64<6, Aligned>(x, w, count, taps, first, o);
            break;
        case 7:
            numeratorChunkC64<7, Aligned>(x, w, count, taps, first, o);
            break;
        default:
            numeratorChunkC64<8, Aligned>(x, w, count, taps, first, o);
            break;
        }
    }
}

// Complex float64 samples: the work buffer may be 16-byte aligned or only 8.
inline void numeratorBlockC64(const double* x, double* w, int32_t count, const double* taps, int32_t order)
{
    if (isAligned(w, 16))
        numeratorBlockC64<true>(x, w, count, taps, order);
    else
        numeratorBlockC64<false>(x, w, count, taps, order);
}

template <int N> inline void numeratorInPlace(double* w, int32_t count, const double* taps, int32_t order)
{
    const int32_t n = N > 0 ? N : order;
    for (int32_t k = 0; k < count; ++k)
    {
        const double* xk = w + 2 * k;
        // w[k] overwrites x[k], which no later output reads.
        numeratorSum([xk](int32_t i) { return V2d::load(xk + 2 * i); }, taps, n).store(w + 2 * k);
    }
}

// Converted samples (int32, int16, float32 pairs). Orders 0 and 1, and a single output, read the source
// directly; from order 2 on the n + N samples are converted once into the work buffer (which then holds
// n + N values) and the sums formed in place over it.
template <typename S>
inline void numeratorBlockConverted(const S* x, double* w, int32_t count, const double* taps, int32_t order)
{
    if (count <= 0)
        return;
    if (order <= 1 || count == 1)
    {
        for (int32_t k = 0; k < count; ++k)
        {
            const S* xk = x + 2 * k;
            numeratorSum([xk](int32_t i) { return loadComplex(xk + 2 * i); }, taps, order).store(w + 2 * k);
        }
        return;
    }
    for (int32_t i = 0; i < count + order; ++i)
        loadComplex(x + 2 * i).store(w + 2 * i);
    switch (order)
    {
    case 2:
        numeratorInPlace<2>(w, count, taps, order);
        break;
    case 3:
        numeratorInPlace<3>(w, count, taps, order);
        break;
    case 4:
        numeratorInPlace<4>(w, count, taps, order);
        break;
    case 5:
        numeratorInPlace<5>(w, count, taps, order);
        break;
    case 6:
        numeratorInPlace<6>(w, count, taps, order);
        break;
    case 7:
        numeratorInPlace<7>(w, count, taps, order);
        break;
    default:
        numeratorInPlace<0>(w, count, taps, order);
        break;
    }
}

// Writers of the recursive outputs: complex float64 outputs are the history itself; the others convert
// both parts of each output into their destination (entry N + k, like the history).
struct ComplexHistoryOnly
{
    static constexpr bool kConverts = false;
    void put(int32_t, V2d) const {}
};

template <typename S> struct ComplexConverted
{
    static constexpr bool kConverts = true;
    S* dst;
    OutputF64<S> out;
    ComplexConverted(S* d, int32_t s) : dst(d), out(s) {}
    void put(int32_t i, V2d v) const { out.two(dst + 2 * i, v); }
};

// y[i] = w[i-N] + sum over j of c_j y[i-j] for i = N..N+count-1, two outputs per step: with rows j-1 of
// the table holding c_j (record 0) and c_1 c_j + c_(j+1) (record 1), y[i] and y[i+1] both come from the
// outputs before y[i]:
//   y[i]   = (sum over j = N..1 of record 0 of row j-1 times y[i-j]) + w
//   y[i+1] = ((sum over j = N..1 of record 1 of row j-1 times y[i-j]) + c_1 w) + w'
// each sum from its oldest term on. A lone last output takes the first formula. Orders 1 and 2 carry
// the earlier outputs in registers (N > 0 here is the order fixed at compile time).
template <int N, typename Out>
inline void recursiveBlockComplex(const double* w, double* y, int32_t count, const double* table,
                                  int32_t order, const Out& out)
{
    const int32_t n = N > 0 ? N : order;
    auto rec0 = [table](int32_t j) { return table + 16 * (j - 1); };
    auto rec1 = [table](int32_t j) { return table + 16 * (j - 1) + 4; };
    auto W = [w](int32_t k) { return V2d::load(w + 2 * k); };
    auto Y = [y](int32_t i) { return V2d::loadu(y + 2 * i); };
    auto putY = [y](int32_t i, V2d v) { v.storeu(y + 2 * i); };
    const ComplexTap c1 = ComplexTap::load(rec0(1));
    if constexpr (N == 1 || N == 2)
    {
        // Converting members store the history only where the next call reads it.
        constexpr bool every = !Out::kConverts;
        const ComplexTap r01 = ComplexTap::load(rec0(1)), r11 = ComplexTap::load(rec1(1));
        ComplexTap r02{}, r12{};
        if constexpr (N == 2)
        {
            r02 = ComplexTap::load(rec0(2));
            r12 = ComplexTap::load(rec1(2));
        }
        V2d y1 = Y(N - 1), y2 = N == 2 ? Y(0) : V2d::zero(); // y[i-1], y[i-2]
        int32_t k = 0;
        for (; k + 2 <= count; k += 2)
        {
            const int32_t i = N + k;
            V2d a0, a1;
            if constexpr (N == 2)
            {
                a0 = cmul(y2, r02) + cmul(y1, r01);
                a1 = cmul(y2, r12) + cmul(y1, r11);
            }
            else
            {
                a0 = cmul(y1, r01);
                a1 = cmul(y1, r11);
            }
            const V2d w0 = W(k);
            const V2d v0 = a0 + w0;
            const V2d v1 = (a1 + cmul(w0, c1)) + W(k + 1);
            if (every)
            {
                putY(i, v0);
                putY(i + 1, v1);
            }
            out.put(i, v0);
            out.put(i + 1, v1);
            y2 = v0;
            y1 = v1;
        }
        if (!every && k > 0)
        {
            if constexpr (N == 2)
                putY(N + k - 2, y2);
            putY(N + k - 1, y1);
        }
        if (k < count)
        {
            const int32_t i = N + k;
            V2d a0;
            if constexpr (N == 2)
                a0 = cmul(y2, r02) + cmul(y1, r01);
            else
                a0 = cmul(y1, r01);
            const V2d v0 = a0 + W(k);
            putY(i, v0);
            out.put(i, v0);
        }
        return;
    }
    else
    {
        int32_t k = 0;
        for (; k + 2 <= count; k += 2)
        {
            const int32_t i = n + k;
            V2d a0 = cmul(Y(i - n), rec0(n)), a1 = cmul(Y(i - n), rec1(n));
            for (int32_t j = n - 1; j >= 1; --j)
            {
                const V2d yj = Y(i - j);
                a0 = a0 + cmul(yj, rec0(j));
                a1 = a1 + cmul(yj, rec1(j));
            }
            const V2d w0 = W(k);
            const V2d v0 = a0 + w0;
            const V2d v1 = (a1 + cmul(w0, c1)) + W(k + 1);
            putY(i, v0);
            putY(i + 1, v1);
            out.put(i, v0);
            out.put(i + 1, v1);
        }
        if (k < count)
        {
            const int32_t i = n + k;
            V2d a0 = cmul(Y(i - n), rec0(n));
            for (int32_t j = n - 1; j >= 1; --j)
                a0 = a0 + cmul(Y(i - j), rec0(j));
            const V2d v0 = a0 + W(k);
            putY(i, v0);
            out.put(i, v0);
        }
    }
}

template <typename Out>
inline void recursiveBlockComplex(const double* w, double* y, int32_t count, const double* table,
                                  int32_t order, const Out& out)
{
    switch (order)
    {
    case 1:
        recursiveBlockComplex<1>(w, y, count, table, order, out);
        break;
    case 2:
        recursiveBlockComplex<2>(w, y, count, table, order, out);
        break;
    case 4:
        recursiveBlockComplex<4>(w, y, count, table, order, out);
        break;
    default:
        recursiveBlockComplex<0>(w, y, count, table, order, out);
        break;
    }
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
