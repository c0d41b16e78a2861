#include "dsp/dormant/noise_estimator.h"

#include <cmath>
#include <numbers>

namespace kelm::audio
{

namespace
{

bool sameShape(const Signal<float>& a, const Signal<complex32>& b)
{
    return a.numChannels == b.numChannels && a.numSamples == b.numSamples;
}

Signal<float> medianAcrossBins(const Signal<float>& magnitude, int maskLength)
{
    Signal<float> median(magnitude.numChannels, magnitude.numSamples);
    for (int ch = 0; ch < magnitude.numChannels; ++ch)
        vp_median_filter_f32(magnitude[ch], median[ch], magnitude.numSamples, std::max(maskLength, 1));
    return median;
}

// Bridges every run of tonal bins of one channel, from four bins below the run to three above it, by the
// line from the lower anchor towards the upper anchor four bins above the run. The scan starts as if bin 4
// had been tonal, so bins 0 .. 8 are redrawn whenever bin 5 is not tonal. A run still open at the top
// draws nothing.
void bridgeTonalRuns(const float* score, const float* median, float* estimate, int bins)
{
    if (bins - 4 <= 5)
        return;
    int run = 1;
    for (int m = 5; m <= bins - 5; ++m)
    {
        if (score[m] < 0.5f)
        {
            ++run;
            continue;
        }
        if (run == 0)
            continue;
        const int start = m - 4 - run;
        const float a = std::min(median[start], estimate[start]);
        const float z = std::min(median[m + 4], estimate[m + 4]);
        const int span = run + 8;
        for (int c = 0; c < span; ++c)
            estimate[start + c] = a + static_cast<float>(c) * (z - a) / static_cast<float>(span);
        run = 0;
    }
}

} // namespace

Signal<float> historySpread(const std::list<Signal<float>>& entries)
{
    if (entries.empty())
        return Signal<float>();
    const Signal<float>& first = entries.front();
    const float n = static_cast<float>(entries.size());
    Signal<float> mean = first.clone();
    for (auto it = std::next(entries.begin()); it != entries.end(); ++it)
        mean += *it;
    mean *= 1.0f / n;
    Signal<float> sumOfSquares(first.numChannels, first.numSamples, 0.0f);
    for (const Signal<float>& x : entries)
        sumOfSquares += square(mean - x);
    Signal<float> spread = sqrt(sumOfSquares);
    spread *= 1.0f / n;
    return spread;
}

void NoiseEstimator::reset()
{
    logMagnitudeHistory.clear();
    phaseHistory.clear();
    previousPhase = Signal<float>();
}

Signal<float> NoiseEstimator::estimate(const Signal<complex32>& spectrum)
{
    const int channels = spectrum.numChannels;
    const int bins = spectrum.numSamples;
    // A frame of another shape than the history's (a prepare for another rate or layout without a reset)
    // starts a new history instead of comparing bins that do not correspond.
    if (!logMagnitudeHistory.empty() && !sameShape(logMagnitudeHistory.front(), spectrum))
        reset();

    const Signal<float> magnitude = spectrum.magnitude();
    Signal<float> estimate = magnitude.clone();

    Signal<float> logMagnitude(channels, bins);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < bins; ++i)
            logMagnitude[ch][i] = std::log10(magnitude[ch][i] + 0.000001f);
    logMagnitudeHistory.push_back(logMagnitude);

    const Signal<float> phase = spectrum.phase();
    const Signal<float> median = medianAcrossBins(magnitude, medianLength);

    Signal<float> advance(channels, bins, 0.0f);
    if (previousPhase.numChannels > 0 && sameShape(previousPhase, spectrum))
    {
        constexpr double pi = std::numbers::pi;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < bins; ++i)
            {
                float d = phase[ch][i] - previousPhase[ch][i];
                if (static_cast<double>(d) > pi)
                    d = static_cast<float>(d - 2.0 * pi);
                if (static_cast<double>(d) < -pi)
                    d = static_cast<float>(d + 2.0 * pi);
                advance[ch][i] = d;
            }
    }
    phaseHistory.push_back(advance);
    previousPhase = phase;

    if (static_cast<int>(logMagnitudeHistory.size()) < historyLength)
        return median;

    const Signal<float> logSpread = historySpread(logMagnitudeHistory);
    const Signal<float> phaseSpread = historySpread(phaseHistory);
    Signal<float> score(channels, bins);
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < bins; ++i)
        {
            // A 0 / 0 peak stays NaN, so the bin does not count as tonal.
            const float ratio = magnitude[ch][i] / median[ch][i];
            const float peak = ratio < 1.0f ? 1.0f : ratio;
            score[ch][i] = logMagnitudeWeight * logSpread[ch][i] + phaseWeight * phaseSpread[ch][i] + 1.0f -
                           peakWeight * peak;
        }
        bridgeTonalRuns(score[ch], median[ch], estimate[ch], bins);
    }

    while (static_cast<int>(logMagnitudeHistory.size()) >= std::max(historyLength, 1))
    {
        logMagnitudeHistory.pop_front();
        phaseHistory.pop_front();
    }
    return estimate;
}

} // namespace kelm::audio
