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

// 1 / sqrt(1 + k x^(n/2) + x^n) in double, rounded to float.
float passTerm(float x, float order, float k)
{
    const double xd = x, nd = order;
    return static_cast<float>(1.0 / std::sqrt(1.0 + k * power(xd, nd / 2.0) + power(xd, nd)));
}

float resonanceFactor(float resonanceDb)
{
    return 2.0f / std::pow(10.0f, 2.0f * resonanceDb / 20.0f) - 2.0f;
}

Signal<float> shelf(const std::vector<float>& frequencies, float gainDb, float fc, float order,
                    float resonanceDb, bool high)
{
    const float a = std::fabs(gainDb);
    const float amount = std::pow(10.0f, a / 20.0f) - 1.0f;
    // The corner resonance that lifts the shelf by r dB near fc, capped at 48 dB. For G = 0 it is 0/0 = NaN,
    // which the scale by amount = 0 below turns into exact zeros.
    const float c = 20.0f * std::log10((std::pow(10.0f, (a + resonanceDb) / 20.0f) - 1.0f) / amount);
    const float corner = c > 48.0f ? 48.0f : c;
    const Signal<float> pass = high ? highPassMagnitude(frequencies, fc, order, corner)
                                    : lowPassMagnitude(frequencies, fc, order, corner);
    const Signal<float> one(1, pass.numSamples, 1.0f);
    const Signal<float> lifted = one + pass * amount;
    return gainDb > 0.0f ? lifted : one / lifted;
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
    for (int i = 0; i < result.numSamples; ++i)
    {
        const float f = frequencies[static_cast<size_t>(i)];
        if (f > 0.0f)
        {
            const float u = fc / f;
            result[0][i] = passTerm(u * u, order, k);
        }
        else
        {
            result[0][i] = 0.0f;
        }
    }
    return result;
}

Signal<float> lowPassMagnitude(const std::vector<float>& frequencies, float fc, float order,
                               float resonanceDb)
{
    const float k = resonanceFactor(resonanceDb);
    Signal<float> result(1, gridSize(frequencies));
    for (int i = 0; i < result.numSamples; ++i)
    {
        const float u = frequencies[static_cast<size_t>(i)] / fc;
        result[0][i] = passTerm(u * u, order, k);
    }
    return result;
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
