// The bit patterns of float32 and float64 values and back: for the vector layer's kernels and for the tests
// that check their bits. In an anonymous namespace, so every translation unit keeps its own copy and one
// compiled with a higher class's instructions can never stand in for another's at link time.
#pragma once

#include <bit>
#include <cstdint>

namespace vpk::bits
{
namespace
{
inline uint32_t bitsOf(float x)
{
    return std::bit_cast<uint32_t>(x);
}
inline float floatOf(uint32_t b)
{
    return std::bit_cast<float>(b);
}
inline uint64_t bitsOfD(double x)
{
    return std::bit_cast<uint64_t>(x);
}
inline double doubleOf(uint64_t b)
{
    return std::bit_cast<double>(b);
}
} // namespace
} // namespace vpk::bits
