/*
 * Computes filter taps in closed form and evaluates them at a complex point. The second-order
 * designs start from the same angle per sample and derive a cosine and a bandwidth term from it.
 * Their taps are left undivided by a0, which getResponse needs no correction for because it
 * divides one whole polynomial by the other.
 */
#include "dsp/filters/filter_coefficients.h"

#include <cmath>

namespace kelm::audio
{

namespace
{
constexpr double twoPi = 6.283185307179586;

// Radians per sample: 12000 Hz at a rate of 48000 Hz gives pi / 2.
double angularFrequency(double frequency, double sampleRate)
{
    return frequency * twoPi / sampleRate;
}
} // namespace

FilterCoefficients FilterCoefficients::makeLowPass(double frequency, double sampleRate)
{
    FilterCoefficients design;
    design.designLowPass(frequency, sampleRate);
    return design;
}

void FilterCoefficients::designLowPass(double frequency, double sampleRate)
{
    const double w = angularFrequency(frequency, sampleRate);
    const double alpha = std::sin(w) * std::sqrt(2.0) * 0.5;
    const double c = std::cos(w);
    // Both sets sum to 2 - 2c, which makes the gain 1 at 0 Hz. For w = pi / 2, b is {0.5, 1, 0.5}
    // and a is about {1.707, 0, 0.293}.
    b.assign({(1.0 - c) * 0.5, 1.0 - c, (1.0 - c) * 0.5});
    a.assign({1.0 + alpha, c * -2.0, 1.0 - alpha});
}

FilterCoefficients FilterCoefficients::makeBandPass(double frequency, double q, double sampleRate)
{
    const double w = angularFrequency(frequency, sampleRate);
    const double alpha = std::sin(w) / (q * 2.0);
    return {{alpha, 0.0, -alpha}, {1.0 + alpha, std::cos(w) * -2.0, 1.0 - alpha}};
}

FilterCoefficients FilterCoefficients::makeOnePole(double pole)
{
    return {{1.0 - pole, 0.0}, {1.0, -pole}};
}

FilterCoefficients FilterCoefficients::makeHighShelf(double frequency, double linearGain, double sampleRate)
{
    const double w = angularFrequency(frequency, sampleRate);
    const double alpha = std::sin(w) * std::sqrt(2.0) * 0.5;
    // The square root, because the taps reach A squared at half the sample rate: a linearGain of 4
    // gives A = 2 and a top gain of 4.
    const double A = std::sqrt(linearGain);
    const double c = std::cos(w);
    const double s = 2.0 * std::sqrt(A) * alpha;
    return {
        {A * ((A + 1.0) + (A - 1.0) * c + s), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
         A * ((A + 1.0) + (A - 1.0) * c - s)},
        {(A + 1.0) - (A - 1.0) * c + s, 2.0 * ((A - 1.0) - (A + 1.0) * c), (A + 1.0) - (A - 1.0) * c - s}};
}

std::complex<double> FilterCoefficients::getResponse(std::complex<double> point) const
{
    const int order = getOrder();
    // Also catches empty coefficients, whose order is -1, before b[0] and a[0] are read.
    if (order <= 0)
        return {1.0, 0.0};

    std::complex<double> numerator = b[0];
    std::complex<double> denominator = a[0];
    std::complex<double> power = point;
    for (int k = 1; k <= order; ++k)
    {
        numerator += b[k] * power;
        denominator += a[k] * power;
        power *= point;
    }
    // std::complex division may turn a zero denominator into inf or a mixed result; a pole on the point has
    // no finite answer, so both parts become NaN.
    if (denominator == 0.0 || std::isnan(denominator.real()) || std::isnan(denominator.imag()))
        return {std::nan(""), std::nan("")};
    return numerator / denominator;
}

} // namespace kelm::audio
