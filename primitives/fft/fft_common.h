// Constants and integer helpers every FFT kernel set and table builder shares: the two roundings of sqrt(1/2)
// the butterflies multiply by, the 64-point circle the unrolled small kernels take their twiddles from, the
// radix plan of the large driver's column passes, and the order and bit-reversal arithmetic of the tables.
// Compile-time only: internal linkage, no symbol in any object.
#pragma once

#include <array>
#include <cstdint>

namespace vpk
{
namespace
{
// sqrt(1/2) as the nearest float (0x3F3504F3): the unrolled small kernels and the large drivers' column
// passes multiply by it. The butterflies name the two by their SqrtHalf policy (fft_codelets.h).
inline constexpr float kSqrtHalfNearest = 0x1.6a09e6p-1f;
// sqrt(1/2) one unit above the nearest float (0x3F3504F4): the radix-8 steps of the mixed-radix stages
// multiply by this one; their results are fixed with it, so the two are not interchangeable, and neither
// is spelled plain kSqrtHalf.
inline constexpr float kSqrtHalfAbove = 0x1.6a09e8p-1f;

// W64^j = cos(2 pi j / 64) - i sin(2 pi j / 64), each part the float32 nearest the exact value.
constexpr float kCos64[64] = {0x1.0000000000000p+0f,
                              0x1.fd88da0000000p-1f,
                              0x1.f6297c0000000p-1f,
                              0x1.e9f4160000000p-1f,
                              0x1.d906bc0000000p-1f,
                              0x1.c38b300000000p-1f,
                              0x1.a9b6620000000p-1f,
                              0x1.8bc8060000000p-1f,
                              0x1.6a09e60000000p-1f,
                              0x1.44cf320000000p-1f,
                              0x1.1c73b40000000p-1f,
                              0x1.e2b5d40000000p-2f,
                              0x1.87de2a0000000p-2f,
                              0x1.2940620000000p-2f,
                              0x1.8f8b840000000p-3f,
                              0x1.917a6c0000000p-4f,
                              0x0.0p+0f,
                              -0x1.917a6c0000000p-4f,
                              -0x1.8f8b840000000p-3f,
                              -0x1.2940620000000p-2f,
                              -0x1.87de2a0000000p-2f,
                              -0x1.e2b5d40000000p-2f,
                              -0x1.1c73b40000000p-1f,
                              -0x1.44cf320000000p-1f,
                              -0x1.6a09e60000000p-1f,
                              -0x1.8bc8060000000p-1f,
                              -0x1.a9b6620000000p-1f,
                              -0x1.c38b300000000p-1f,
                              -0x1.d906bc0000000p-1f,
                              -0x1.e9f4160000000p-1f,
                              -0x1.f6297c0000000p-1f,
                              -0x1.fd88da0000000p-1f,
                              -0x1.0000000000000p+0f,
                              -0x1.fd88da0000000p-1f,
                              -0x1.f6297c0000000p-1f,
                              -0x1.e9f4160000000p-1f,
                              -0x1.d906bc0000000p-1f,
                              -0x1.c38b300000000p-1f,
                              -0x1.a9b6620000000p-1f,
                              -0x1.8bc8060000000p-1f,
                              -0x1.6a09e60000000p-1f,
                              -0x1.44cf320000000p-1f,
                              -0x1.1c73b40000000p-1f,
                              -0x1.e2b5d40000000p-2f,
                              -0x1.87de2a0000000p-2f,
                              -0x1.2940620000000p-2f,
                              -0x1.8f8b840000000p-3f,
                              -0x1.917a6c0000000p-4f,
                              0x0.0p+0f,
                              0x1.917a6c0000000p-4f,
                              0x1.8f8b840000000p-3f,
                              0x1.2940620000000p-2f,
                              0x1.87de2a0000000p-2f,
                              0x1.e2b5d40000000p-2f,
                              0x1.1c73b40000000p-1f,
                              0x1.44cf320000000p-1f,
                              0x1.6a09e60000000p-1f,
                              0x1.8bc8060000000p-1f,
                              0x1.a9b6620000000p-1f,
                              0x1.c38b300000000p-1f,
                              0x1.d906bc0000000p-1f,
                              0x1.e9f4160000000p-1f,
                              0x1.f6297c0000000p-1f,
                              0x1.fd88da0000000p-1f};
// sin(2 pi j / 64) = cos(2 pi (j - 16) / 64): the cosine list a quarter period on.
constexpr auto kSin64 = []
{
    std::array<float, 64> t{};
    for (int j = 0; j < 64; ++j)
        t[j] = kCos64[(j + 48) & 63];
    return t;
}();

// Where a scaled unrolled complex kernel multiplies by its factor (a class's choice: its results keep it).
enum class ScaleAt
{
    None,
    Inputs,
    Middle, // between the two butterfly stages of the four-point transforms
    Outputs
};

// Smallest l with 2^l >= x (the order of a power of two).
inline constexpr int32_t log2Of(int64_t x)
{
    int32_t l = 0;
    while ((int64_t{1} << l) < x)
        ++l;
    return l;
}

// The lowest `bits` bits of x in reverse order.
inline constexpr int64_t reverseBits(int64_t x, int32_t bits)
{
    int64_t r = 0;
    for (int32_t b = 0; b < bits; ++b)
        r |= ((x >> b) & 1) << (bits - 1 - b);
    return r;
}

// Radix of each column pass of one large-order split level of s stages: radix 8 while the stages left are
// not 2, 4 or 6, then radix 4 (s = 4 gives 4, 4; s = 6 gives 4, 4, 4; s = 8 gives 8, 8, 4). The drivers
// and the twiddle builders walk this one plan. Returns the number of passes written to radix[].
inline constexpr int passPlan(int32_t s, int32_t* radix)
{
    int count = 0;
    for (int32_t left = s; left > 0;)
    {
        const bool four = left == 2 || left == 4 || left == 6;
        radix[count++] = four ? 4 : 8;
        left -= four ? 2 : 3;
    }
    return count;
}
} // namespace
} // namespace vpk
