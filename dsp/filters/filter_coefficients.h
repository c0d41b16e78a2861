#pragma once

#include <complex>
#include <vector>

namespace kelm::audio
{

// Numerator and denominator of an IIR transfer function, designed in double precision:
// H(z) = (b0 + b1 z^-1 + ... + bN z^-N) / (a0 + a1 z^-1 + ... + aN z^-N). a0 need not be 1: the IIR
// primitives divide by it when the taps are loaded. b and a always have the same length N + 1.
struct FilterCoefficients
{
    std::vector<double> b;
    std::vector<double> a;

    int getOrder() const { return static_cast<int>(b.size()) - 1; }

    // Second-order Butterworth low-pass (bilinear design, Q = 1/sqrt(2)).
    static FilterCoefficients makeLowPass(double frequency, double sampleRate);
    // The same design into these coefficients: no heap call once they hold a second-order filter.
    void designLowPass(double frequency, double sampleRate);
    // Second-order band-pass with unit gain at its centre frequency.
    static FilterCoefficients makeBandPass(double frequency, double q, double sampleRate);
    // y[n] = (1 - p) x[n] + p y[n - 1]: unit gain at 0 Hz. The zero b1 keeps the order at 1.
    static FilterCoefficients makeOnePole(double pole);
    // Second-order high shelf with slope 1: gain 1 well below the corner, linearGain well above it.
    static FilterCoefficients makeHighShelf(double frequency, double linearGain, double sampleRate);

    // B(point) / A(point) with both polynomials in ascending powers of point. point = e^(-j omega) gives the
    // frequency response at the normalised angular frequency omega. A filter of order 0 answers exactly 1.
    std::complex<double> getResponse(std::complex<double> point) const;
};

} // namespace kelm::audio
