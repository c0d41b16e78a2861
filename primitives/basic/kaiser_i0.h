// I0 in float64 for the Kaiser window's normaliser (and the float64 pair of classes 0 to 4). The large
// argument takes e^x from the class's float64 exponential kernel with a count of one.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <stdint.h>

#include "basic/kaiser_i0_coefficients.h"
#include "simd/vec.h"
#include "vp.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
using ExpF64 = VpStatus (*)(const double*, double*, int32_t);

inline double kaiserI0(double x, ExpF64 expF64)
{
    if (x < kaiser::i0Split)
    {
        const double t = x * 0.26666666666666666; // x / 3.75
        const double y = t * t;
        double sum = kaiser::i0Small[6];
        for (int i = 5; i >= 0; --i)
            sum = sum * y + kaiser::i0Small[i];
        return sum;
    }
    const double u = kaiser::i0Split / x;
    double e = 0.0;
    expF64(&x, &e, 1);
    double p = kaiser::i0Large[8];
    for (int i = 7; i >= 0; --i)
        p = p * u + kaiser::i0Large[i];
    const double root = lane0(sqrtLane0(V2d::lane0Only(x)));
    return (e / root) * p;
}

// The limit test in float64; a NaN alpha passes it.
inline bool kaiserAlphaTooLarge(int32_t n, float alpha)
{
    const double a = alpha < 0.0f ? -static_cast<double>(alpha) : static_cast<double>(alpha);
    return (a * static_cast<double>(n - 1)) * 0.5 > 38.0;
}

// beta = |0.5 * ((float)(N-1) * alpha)| and D = 1/I0(beta).
inline double kaiserNormaliser(int32_t n, float alpha, ExpF64 expF64)
{
    const float product = static_cast<float>(n - 1) * alpha;
    double beta = 0.5 * static_cast<double>(product);
    if (beta < 0.0)
        beta = -beta;
    return 1.0 / kaiserI0(beta, expF64);
}
} // namespace
} // namespace vpk::VP_CLASS_NS
