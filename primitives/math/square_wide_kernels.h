// Squares of float64, complex float32 and complex float64 elements (classes 0 to 4). The float64 square is
// x * x in every class. The complex real part is re^2 - im^2 in classes 0-1 and 4 and (re + im)(re - im) in
// classes 2-3; the second form cannot turn re = im into inf - inf. Classes 2-3 write the complex float32
// imaginary part of their vector blocks as re * (im + im) and that of single elements as re im + re im, so
// which elements are single (head, last odd one) shows in the bits where im + im overflows. Every block is
// loaded in full before it is stored: in-place use gives the results of separate arrays.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace sqw
{
inline void prefetchAt(const void* p)
{
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
}

// ---- float64 ----
inline void squareOneF64(const double* s, double* d)
{
    const double x = loadAny(s);
    storeAny(d, x * x);
}

// Optional head that aligns the destination, blocks of Block elements (prefetched 512 bytes past their end
// from PrefetchFrom elements on; 0: never), then halving tails.
template <bool Head, int Block, int32_t PrefetchFrom>
inline void squareF64(const double* s, double* d, int32_t n)
{
    int32_t i = 0;
    if (Head && n > 0 && (addressOf(d) & 8) != 0)
    {
        squareOneF64(s, d);
        i = 1;
    }
    const bool prefetch = PrefetchFrom > 0 && n >= PrefetchFrom;
    for (; n - i >= Block; i += Block)
    {
        if (prefetch)
            prefetchAt(reinterpret_cast<const char*>(s + i + Block) + 512);
        for (int j = 0; j < Block; j += 2)
        {
            const V2d x = V2d::loadu(s + i + j);
            (x * x).storeu(d + i + j);
        }
    }
    for (int blk = Block / 2; blk >= 2; blk /= 2)
        if (n - i >= blk)
        {
            for (int j = 0; j < blk; j += 2)
            {
                const V2d x = V2d::loadu(s + i + j);
                (x * x).storeu(d + i + j);
            }
            i += blk;
        }
    if (i < n)
        squareOneF64(s + i, d + i);
}

// ---- complex, one element, either precision ----
template <bool SumTimesDifference, typename T> inline void squareOneComplex(const T* s, T* d)
{
    const T re = loadAny(s), im = loadAny(s + 1);
    const T real = SumTimesDifference ? (re + im) * (re - im) : re * re - im * im;
    const T imag = re * im + re * im;
    storeAny(d, real);
    storeAny(d + 1, imag);
}

// ---- complex float64 ----
// Two elements in two registers (re, im) each, with real and imaginary parts gathered lane-wise.
template <bool SumTimesDifference> inline void squarePairC64(const double* s, double* d)
{
    const V2d z0 = V2d::loadu(s), z1 = V2d::loadu(s + 2);
    const V2d re = interleaveLo(z0, z1), im = interleaveHi(z0, z1);
    const V2d real = SumTimesDifference ? (re + im) * (re - im) : re * re - im * im;
    const V2d imag = re * im + re * im;
    interleaveLo(real, imag).storeu(d);
    interleaveHi(real, imag).storeu(d + 2);
}

// Blocks of four elements (prefetched 512 bytes past their end from PrefetchFrom elements on), tails 2, 1.
template <bool SumTimesDifference, int32_t PrefetchFrom>
inline void squareC64(const double* s, double* d, int32_t n)
{
    const bool prefetch = PrefetchFrom > 0 && n >= PrefetchFrom;
    int32_t i = 0;
    for (; n - i >= 4; i += 4)
    {
        if (prefetch)
            prefetchAt(reinterpret_cast<const char*>(s + 2 * (i + 4)) + 512);
        squarePairC64<SumTimesDifference>(s + 2 * i, d + 2 * i);
        squarePairC64<SumTimesDifference>(s + 2 * i + 4, d + 2 * i + 4);
    }
    if (n - i >= 2)
    {
        squarePairC64<SumTimesDifference>(s + 2 * i, d + 2 * i);
        i += 2;
    }
    if (i < n)
        squareOneComplex<SumTimesDifference>(s + 2 * i, d + 2 * i);
}

// ---- complex float32 ----
// Real and imaginary parts of elements (re, im) in lanes; the two vector forms.
inline void squareLanesC32(V4f re, V4f im, V4f& real, V4f& imag, bool classTwoForm)
{
    if (classTwoForm)
    {
        real = (re - im) * (re + im);
        imag = re * (im + im);
    }
    else
    {
        real = re * re - im * im;
        imag = re * im + re * im;
    }
}

template <bool ClassTwoForm> inline void squareFourC32(const float* s, float* d)
{
    const V4f a = V4f::loadu(s), b = V4f::loadu(s + 4);
    V4f real, imag;
    squareLanesC32(evenLanes(a, b), oddLanes(a, b), real, imag, ClassTwoForm);
    interleaveLo(real, imag).storeu(d);
    interleaveHi(real, imag).storeu(d + 4);
}

template <bool ClassTwoForm> inline void squareTwoC32(const float* s, float* d)
{
    const V4f a = V4f::loadu(s);
    V4f real, imag;
    squareLanesC32(evenLanes(a, a), oddLanes(a, a), real, imag, ClassTwoForm);
    interleaveLo(real, imag).storeu(d);
}

// Classes 0-1 and 4: one element to align the destination, blocks of 4, tails 2 and 1.
inline void squareC32(const float* s, float* d, int32_t n)
{
    int32_t i = 0;
    if (n > 0 && (addressOf(d) & 8) != 0)
    {
        squareOneComplex<false>(s, d);
        i = 1;
    }
    for (; n - i >= 4; i += 4)
        squareFourC32<false>(s + 2 * i, d + 2 * i);
    if (n - i >= 2)
    {
        squareTwoC32<false>(s + 2 * i, d + 2 * i);
        i += 2;
    }
    if (i < n)
        squareOneComplex<false>(s + 2 * i, d + 2 * i);
}

// Classes 2-3: single elements in the sum-times-difference form, vector blocks of 8, 4 and 2 in the
// doubled-imaginary form. Prefetch 512 bytes past each block: always for an aligned destination read from an
// unaligned source, for two aligned arrays only on long runs.
inline void squareC32ClassTwo(const float* s, float* d, int32_t n)
{
    int32_t i = 0;
    if (n > 0 && (addressOf(d) & 8) != 0)
    {
        squareOneComplex<true>(s, d);
        i = 1;
    }
    const bool dstAligned = isAligned(d + 2 * i, 16), srcAligned = isAligned(s + 2 * i, 16);
    const bool prefetch = dstAligned && (!srcAligned || n - i >= 2048);
    for (; n - i >= 8; i += 8)
    {
        if (prefetch)
            prefetchAt(reinterpret_cast<const char*>(s + 2 * (i + 8)) + 512);
        squareFourC32<true>(s + 2 * i, d + 2 * i);
        squareFourC32<true>(s + 2 * i + 8, d + 2 * i + 8);
    }
    if (n - i >= 4)
    {
        squareFourC32<true>(s + 2 * i, d + 2 * i);
        i += 4;
    }
    if (n - i >= 2)
    {
        squareTwoC32<true>(s + 2 * i, d + 2 * i);
        i += 2;
    }
    if (i < n)
        squareOneComplex<true>(s + 2 * i, d + 2 * i);
}
} // namespace sqw
} // namespace
} // namespace vpk::VP_CLASS_NS
