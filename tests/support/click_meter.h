// A measure of clicks: a steady tone well below 3 kHz goes through a change (of a delay, a filter, a set of
// responses), and whatever the change puts above the corner is its click. A Butterworth high-pass at the
// corner, in double, takes the tone away; the loudest short frame of what is left is compared with the level
// of the signal itself around the change. Order 16 takes a 1 kHz tone away by 150 dB; order 4 suffices for
// tones of a few hundred hertz.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelm::testsupport
{

constexpr double clickCorner = 3000.0;

// An even-order Butterworth high-pass as order / 2 biquad sections, sample by sample.
class HighPass
{
  public:
    HighPass(double cutOff, double sampleRate, int order = 4)
    {
        const double w = 2.0 * M_PI * cutOff / sampleRate;
        const double c = std::cos(w);
        const int numSections = std::max(order / 2, 1);
        for (int k = 1; k <= numSections; ++k)
        {
            const double q = 1.0 / (2.0 * std::cos(M_PI * (2 * k - 1) / (2.0 * 2 * numSections)));
            const double alpha = std::sin(w) / (2.0 * q);
            const double a0 = 1.0 + alpha;
            sections.push_back({(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                                (1.0 - alpha) / a0});
        }
    }
    double run(double x)
    {
        for (Section& section : sections)
            x = section.run(x);
        return x;
    }

  private:
    struct Section
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
        double run(double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    std::vector<Section> sections;
};

// The loudest 256-sample frame (frames every 64 samples) of x's part above clickCorner within [from, to), in
// dB relative to the mean square of x over [from, to).
inline double clickLevel(const std::vector<float>& x, double sampleRate, int from, int to, int order = 16)
{
    constexpr int frame = 256;
    constexpr int hop = 64;
    HighPass highPass(clickCorner, sampleRate, order);
    std::vector<double> high(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        high[i] = highPass.run(x[i]);
    double level = 0.0;
    for (int i = from; i < to; ++i)
        level += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
    level /= static_cast<double>(to - from);
    double loudest = 0.0;
    for (int start = from; start + frame <= to; start += hop)
    {
        double energy = 0.0;
        for (int i = start; i < start + frame; ++i)
            energy += high[static_cast<std::size_t>(i)] * high[static_cast<std::size_t>(i)];
        loudest = std::max(loudest, energy / frame);
    }
    return 10.0 * std::log10(std::max(loudest, 1e-300) / level);
}

// A sine of amplitude 1 that rises over its first `rise` samples with a raised cosine, so that its onset puts
// nothing above the corner.
inline std::vector<float> softSine(int length, double frequency, double sampleRate, int rise,
                                   double phase = 0.0)
{
    std::vector<float> x(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
    {
        const double envelope = i < rise ? 0.5 - 0.5 * std::cos(M_PI * i / rise) : 1.0;
        x[static_cast<std::size_t>(i)] =
            static_cast<float>(envelope * std::sin(2.0 * M_PI * frequency * i / sampleRate + phase));
    }
    return x;
}

} // namespace kelm::testsupport
