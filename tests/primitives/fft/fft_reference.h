// Long-double reference transforms for the FFT tests: a direct DFT for small lengths and an iterative
// radix-2 FFT (O(N log N)) for large ones, plus the relative RMS error measure. Defined in
// fft_reference.cpp, which the sanitizer build optimises: they are most of the FFT suites' run time.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "primitives/support.h"

namespace vptest
{
using CLD = std::complex<long double>;

// X[k] = sum x[j]·e^(sign·2πi·jk/N), sign -1 forward, +1 inverse; no normalisation.
std::vector<CLD> referenceDft(const std::vector<CLD>& x, int sign);

// Bins 0..N/2 of the forward transform of N real samples.
std::vector<CLD> referenceRealForward(const std::vector<float>& x);

// N real samples (as (x, 0)) of the inverse transform of the half spectrum held as N + 2 floats; the
// imaginary parts of bins 0 and N/2 are ignored.
std::vector<CLD> referenceRealInverse(const std::vector<float>& half);

// sqrt(sum |got - f·want|^2 / sum |f·want|^2) over interleaved float pairs.
double relativeRms(const float* got, const std::vector<CLD>& want, long double f = 1.0L);

// The accuracy bound of a transform of 2^order points.
inline double fftBound(int order)
{
    return 2e-7 * (order < 1 ? 1 : order);
}

} // namespace vptest
