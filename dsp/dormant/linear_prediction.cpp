/*
 * Fits an all-pole predictor to each channel and refills gaps with it.
 * computePredictionCoefficients runs levinsonDurbin channel by channel on one double buffer and
 * narrows the result to float. interpolateGap takes such coefficients, writes a forward pass into
 * the destination and then blends a backward pass over it in place, so the second pass depends on
 * the first.
 */
#include "dsp/dormant/linear_prediction.h"

#include <cmath>
#include <vector>

namespace kelm::audio
{

bool levinsonDurbin(const float* samples, int n, double* a, int order)
{
    const int p = order;
    // Lag p + 1 is part of the classic formulation's table; it takes no part in the recursion.
    std::vector<double> r(static_cast<size_t>(p) + 2, 0.0);
    for (int k = 0; k <= p + 1; ++k)
    {
        double sum = 0.0;
        // A lag of n or more has no sample pairs, so its sum stays 0.
        for (int i = 0; i < n - k; ++i)
            sum += static_cast<double>(samples[i]) * static_cast<double>(samples[i + k]);
        r[static_cast<size_t>(k)] = sum;
    }

    a[0] = 1.0;
    a[1] = r[0] == 0.0 ? 0.0 : -r[1] / r[0];
    for (int k = 2; k <= p; ++k)
        a[k] = 0.0;
    // The error left after order 1 is r0 - r1^2 / r0: r0 = 4 and r1 = 2 give a[1] = -0.5 and an
    // error of 3. An all-zero frame leaves it at 0, which the kappa guard below relies on.
    double error = r[0] + r[1] * a[1];

    for (int i = 1; i < p; ++i)
    {
        double s = 0.0;
        for (int c = 0; c <= i; ++c)
            s += a[c] * r[static_cast<size_t>(i + 1 - c)];
        const double kappa = error == 0.0 ? 0.0 : -s / error;
        // Updates mirrored pairs, reading both before writing either, because each new value needs
        // the other's old one. Continuing the example with r2 = -0.5: s = -1.5, kappa = 0.5, a[1]
        // = -0.75, a[2] = 0.5, and the error falls to 2.25.
        for (int j = 1; j <= (i + 1) / 2; ++j)
        {
            const double low = a[j];
            const double high = a[i + 1 - j];
            a[j] = low + kappa * high;
            if (i + 1 - j != j)
                a[i + 1 - j] = high + kappa * low;
        }
        a[i + 1] = kappa;
        error += s * kappa;
        if (error < 0.0)
            return false;
    }
    return true;
}

Signal<float> computePredictionCoefficients(const Signal<float>& frame, int modelSize)
{
    const int m = modelSize;
    Signal<float> result(frame.numChannels, m, 0.0f);
    std::vector<double> a(static_cast<size_t>(std::max(m, 2)));
    for (int ch = 0; ch < frame.numChannels; ++ch)
    {
        float* out = result[ch];
        if (m >= 2 && levinsonDurbin(frame[ch], frame.numSamples, a.data(), m - 1))
        {
            for (int k = 0; k < m; ++k)
                out[k] = static_cast<float>(a[static_cast<size_t>(k)]);
        }
        else if (m >= 1)
        {
            // Predicts zeros: the gap becomes silence rather than an unstable extrapolation.
            out[0] = 1.0f;
            for (int k = 1; k < m; ++k)
                out[k] = 0.0f;
        }
    }
    return result;
}

void interpolateGap(const Signal<float>& source, const Signal<float>& destination,
                    const Signal<float>& coefficients, int channel, int start, int end)
{
    const int m = coefficients.numSamples;
    if (m < 1 || start >= end || channel < 0 || channel >= source.numChannels ||
        channel >= destination.numChannels || channel >= coefficients.numChannels || start < m ||
        end + m > source.numSamples || end > destination.numSamples)
        return;

    const float* a = coefficients[channel];
    const float* x = source[channel];
    float* y = destination[channel];
    // Slot i mod m holds the value of sample i: the newest m - 1 values feed the next prediction.
    std::vector<double> ring(static_cast<size_t>(m), 0.0);
    auto slot = [m](int i) { return static_cast<size_t>(((i % m) + m) % m); };

    for (int i = start - m; i < start; ++i)
        ring[slot(i)] = x[i];
    for (int i = start; i < end; ++i)
    {
        double v = 0.0;
        for (int k = 1; k < m; ++k)
            v += static_cast<double>(a[k]) * ring[slot(i - k)];
        v = -v;
        ring[slot(i)] = v;
        y[i] = static_cast<float>(v);
    }

    // These m samples fill every slot, so nothing of the forward pass remains to feed the backward
    // one.
    for (int i = end + m - 1; i >= end; --i)
        ring[slot(i)] = x[i];
    const float q = 3.14159274f / static_cast<float>(end - start);
    for (int i = end - 1; i >= start; --i)
    {
        const float w = 0.5f - 0.5f * std::cos(static_cast<float>(i - start) * q);
        double v = 0.0;
        for (int k = 1; k < m; ++k)
            v += static_cast<double>(a[k]) * ring[slot(i + k)];
        v = -v;
        ring[slot(i)] = v;
        // y[i] still holds the forward value here, while the ring keeps v unweighted so the fade
        // does not enter later predictions. In a gap of 4 samples w is 0, 0.146, 0.5 and 0.854.
        y[i] = static_cast<float>(v * static_cast<double>(w)) + (1.0f - w) * y[i];
    }
}

} // namespace kelm::audio
