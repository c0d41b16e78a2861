#include "dsp/filters/magnitude_responses.h"

#include <cmath>

namespace kelm::audio
{

namespace
{

int gridSize(const std::vector<float>& frequencies)
{
    return static_cast<int>(frequencies.size());
}

// |f0^2 - f^2| Q / (f0 f) for a band B octaves wide, in this order of operations; +inf at 0 Hz.
template <typename Shape>
Signal<float> bandShape(const std::vector<float>& frequencies, float f0, float bandwidth, Shape shape)
{
    const float t = std::pow(2.0f, bandwidth);
    const float q = std::sqrt(t) / (t - 1.0f);
    Signal<float> result(1, gridSize(frequencies));
    for (int i = 0; i < result.numSamples; ++i)
    {
        const float f = frequencies[static_cast<size_t>(i)];
        const float v = std::fabs(f0 * f0 - f * f) * q / (f0 * f);
        result[0][i] = shape(v);
    }
    return result;
}

// x^e for x from a float. Exponents 1 and 2 give results that a double holds exactly (a float's square has at
// most 48 significant bits), and the library's pow is within about half an ulp of the exact result, so it
// returns these very values: the shortcut changes no bit, and the common slopes (6 and 12 dB per octave, and
// half of 24) cost no pow.
double power(double x, double e)
{
    if (e == 1.0)
        return x;
    if (e == 2.0)
        return x * x;
    return std::pow(x, e);
}

// out[i] = 1 / sqrt(1 + k x^(n/2) + x^n) for x = x[i], in double, rounded to float. Every plain corner has
// k = 0, and then the middle term is +0 whenever x^(n/2) is finite, which it is when x^n is (x >= 0, n >= 0):
// 1 + 0 is exactly 1, so the second power is not computed and the result is the same. The powers come first,
// one library call after another, then the roots and quotients in a loop of their own, where no call stands
// between them and their latencies overlap.
void passTerms(const std::vector<float>& x, float order, float k, float* out)
{
    const double nd = order;
    const std::size_t n = x.size();
    std::vector<double> full(n);
    for (std::size_t i = 0; i < n; ++i)
        full[i] = power(x[i], nd);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (k == 0.0f && nd >= 0.0 && std::isfinite(full[i]))
            out[i] = static_cast<float>(1.0 / std::sqrt(1.0 + full[i]));
        else
            out[i] = static_cast<float>(1.0 / std::sqrt(1.0 + k * power(x[i], nd / 2.0) + full[i]));
    }
}

float resonanceFactor(float resonanceDb)
{
    return 2.0f / std::pow(10.0f, 2.0f * resonanceDb / 20.0f) - 2.0f;
}

Signal<float> shelf(const std::vector<float>& frequencies, float gainDb, float fc, float order,
                    float resonanceDb, bool high)
{
    if (shelfAmount(gainDb) == 0.0f)
        return Signal<float>(1, gridSize(frequencies), 1.0f);
    const float corner = shelfCornerResonance(gainDb, resonanceDb);
    return shelfFromPass(high ? highPassMagnitude(frequencies, fc, order, corner)
                              : lowPassMagnitude(frequencies, fc, order, corner),
                         gainDb);
}

} // namespace

Signal<float> bellMagnitude(const std::vector<float>& frequencies, float gainDb, float f0, float bandwidth,
                            float order)
{
    const float amount = std::pow(10.0f, std::fabs(gainDb) / 20.0f) - 1.0f;
    const bool boost = gainDb > 0.0f;
    return bandShape(frequencies, f0, bandwidth,
                     [=](float v)
                     {
                         const float w = std::sqrt(std::pow(v, order) + 1.0f);
                         return boost ? 1.0f + amount / w : 1.0f / (1.0f + amount / w);
                     });
}

Signal<float> bandPassMagnitude(const std::vector<float>& frequencies, float f0, float bandwidth, float order)
{
    return bandShape(frequencies, f0, bandwidth,
                     [=](float v) { return 1.0f / std::sqrt(std::pow(v, order) + 1.0f); });
}

Signal<float> bandStopMagnitude(const std::vector<float>& frequencies, float f0, float bandwidth, float order)
{
    return bandShape(frequencies, f0, bandwidth,
                     [=](float v) { return 1.0f - 1.0f / std::sqrt(std::pow(v, order) + 1.0f); });
}

Signal<float> highPassMagnitude(const std::vector<float>& frequencies, float fc, float order,
                                float resonanceDb)
{
    const float k = resonanceFactor(resonanceDb);
    Signal<float> result(1, gridSize(frequencies));
    // 0 Hz takes 1 as a stand-in (a power without a pole) and gets its 0 afterwards.
    std::vector<float> x(frequencies.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const float f = frequencies[i];
        const float u = f > 0.0f ? fc / f : 1.0f;
        x[i] = u * u;
    }
    passTerms(x, order, k, result[0]);
    for (int i = 0; i < result.numSamples; ++i)
        if (!(frequencies[static_cast<size_t>(i)] > 0.0f))
            result[0][i] = 0.0f;
    return result;
}

Signal<float> lowPassMagnitude(const std::vector<float>& frequencies, float fc, float order,
                               float resonanceDb)
{
    const float k = resonanceFactor(resonanceDb);
    Signal<float> result(1, gridSize(frequencies));
    std::vector<float> x(frequencies.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const float u = frequencies[i] / fc;
        x[i] = u * u;
    }
    passTerms(x, order, k, result[0]);
    return result;
}

float shelfAmount(float gainDb)
{
    return std::pow(10.0f, std::fabs(gainDb) / 20.0f) - 1.0f;
}

// The corner resonance that lifts the shelf by r dB near fc, capped at 48 dB (0 for r = 0).
float shelfCornerResonance(float gainDb, float resonanceDb)
{
    const float a = std::fabs(gainDb);
    const float c =
        20.0f * std::log10((std::pow(10.0f, (a + resonanceDb) / 20.0f) - 1.0f) / shelfAmount(gainDb));
    return c > 48.0f ? 48.0f : c;
}

// 1 + A x pass, or its reciprocal for a cut. With A = 0 (a gain of 0 dB) the scaled pass is all +0 whatever
// the pass holds, so the shelf is exactly 1.
Signal<float> shelfFromPass(const Signal<float>& pass, float gainDb)
{
    const Signal<float> one(1, pass.numSamples, 1.0f);
    const Signal<float> lifted = one + pass * shelfAmount(gainDb);
    return gainDb > 0.0f ? lifted : one / lifted;
}

Signal<float> highShelfMagnitude(const std::vector<float>& frequencies, float gainDb, float fc, float order,
                                 float resonanceDb)
{
    return shelf(frequencies, gainDb, fc, order, resonanceDb, true);
}

Signal<float> lowShelfMagnitude(const std::vector<float>& frequencies, float gainDb, float fc, float order,
                                float resonanceDb)
{
    return shelf(frequencies, gainDb, fc, order, resonanceDb, false);
}

} // namespace kelm::audio
