// The polynomial approximations of the modified Bessel function I0 behind the Kaiser window, written once for
// the float64 normaliser, the float32 weight kernels and the tests' bit models (a test checks them against
// the series of I0):
//   x < 3.75:  I0(x) = sum small[i] (x / 3.75)^(2i)
//   x >= 3.75: sqrt(x) e^-x I0(x) = sum large[i] (3.75 / x)^i
// The float32 copies are rounded while compiling (to nearest), never at run time under the caller's rounding
// mode. Everything here has internal linkage, so no class's copy can stand in for another's.
#pragma once

namespace vpk::kaiser
{
namespace
{
template <int N> struct Float32Table
{
    float at[N];
};

template <int N> constexpr Float32Table<N> roundedToFloat32(const double (&coefficients)[N])
{
    Float32Table<N> table{};
    for (int i = 0; i < N; ++i)
        table.at[i] = static_cast<float>(coefficients[i]);
    return table;
}

constexpr double i0Split = 3.75;
constexpr double i0Small[7] = {1.0, 3.5156229, 3.0899424, 1.2067492, 0.2659732, 0.0360768, 0.0045813};
constexpr double i0Large[9] = {0.39894228,  0.01328592, 0.00225319,  -0.00157565, 0.00916281,
                               -0.02057706, 0.02635537, -0.01647633, 0.00392377};

constexpr float i0SplitF32 = static_cast<float>(i0Split);
constexpr Float32Table<7> i0SmallF32 = roundedToFloat32(i0Small);
constexpr Float32Table<9> i0LargeF32 = roundedToFloat32(i0Large);
} // namespace
} // namespace vpk::kaiser
