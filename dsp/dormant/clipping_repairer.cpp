/*
 * Rebuilds samples beyond two clip levels by linear prediction, in two passes per frame.
 * sizeFrames fixes the frame, edge and run lengths that detection and the histograms rely on.
 * repairFrame scales the input, finds the runs once, fills them using a model of the low-passed
 * frame, then fills the same runs again using a model of that first result. The scaled input and
 * the result also feed running amplitude histograms, which reset clears.
 */
#include "dsp/dormant/clipping_repairer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <array>

namespace kelm::audio
{
namespace
{

constexpr std::array<ParameterRow, ClippingRepairer::numParameters> rows = {{
    {"PositiveClipLevel", -48.0f, 0.0f, 0.0f, ParameterKind::continuous, "dB"},
    {"NegativeClipLevel", -48.0f, 0.0f, 0.0f, ParameterKind::continuous, "dB"},
    {"AuxiliarySwitch", 0.0f, 1.0f, 0.0f, ParameterKind::toggle, "switch"},
    {"InputGain", -48.0f, 0.0f, 0.0f, ParameterKind::continuous, "dB"},
}};

// Values are stored as passed.
constexpr ParameterPolicy policy{};

} // namespace

ClippingRepairer::ClippingRepairer()
    : FrameRepairProcessor(rows, policy), outputHistogram(1, histogramSize, 0.0f),
      inputHistogram(1, histogramSize, 0.0f)
{
}

void ClippingRepairer::sizeFrames()
{
    frameLength = static_cast<int>(sampleRate / 20.0);
    maxRunLength = static_cast<int>(sampleRate / static_cast<double>(runLimitFrequency * 4.0f));
    // A run starting before frameLength - edgeLength with at most maxRunLength - 1 samples closes
    // by frameLength - m - 2 (m the larger model size), the last index detectClippedRuns scans. A
    // smaller edge could leave such a run open and dropped.
    edgeLength = std::max(firstModelSize, secondModelSize) + maxRunLength;
    // Frames must advance: at least one sample between the two context edges.
    frameLength = std::max(frameLength, 1);
    while (frameLength <= 2 * edgeLength)
        frameLength *= 2;
}

void ClippingRepairer::reset()
{
    FrameRepairProcessor::reset();
    inputHistogram *= 0.0f;
    outputHistogram *= 0.0f;
}

std::vector<GapRun> ClippingRepairer::detectClippedRuns(const Signal<float>& y,
                                                        std::vector<int>& runEnds) const
{
    // Levels become linear bounds, -6 dB giving about 0.501; a sample exactly on a bound does not
    // count as clipped.
    const float upper = std::pow(10.0f, parameters[PositiveClipLevel] / 20.0f);
    const float lower = -std::pow(10.0f, parameters[NegativeClipLevel] / 20.0f);
    const int m = std::max(firstModelSize, secondModelSize);
    std::vector<GapRun> runs;
    runEnds.assign(static_cast<size_t>(y.numChannels), 0);
    for (int c = 0; c < y.numChannels; ++c)
    {
        const float* v = y[c];
        int run = 0;
        // Every run keeps m samples of history on both sides; a run still open at the end is dropped.
        for (int k = m + 1; k <= y.numSamples - m - 2; ++k)
        {
            if (v[k] < lower || v[k] > upper)
            {
                ++run;
                continue;
            }
            if (run > 0)
            {
                // Runs of maxRunLength samples or more stay unrepaired. In the stored run k is
                // exclusive, and a run starting in the trailing edge is repaired but leaves
                // runEnds alone.
                if (run < maxRunLength)
                {
                    runs.push_back({c, k - run, k});
                    if (k - run < frameLength - edgeLength)
                        runEnds[static_cast<size_t>(c)] = k;
                }
                run = 0;
            }
        }
    }
    return runs;
}

Signal<float> ClippingRepairer::amplitudeHistogram(const Signal<float>& signal) const
{
    std::vector<int64_t> counters(static_cast<size_t>(histogramSize), 0);
    const Signal<float> clipped = clip(signal, -1.0f, 1.0f);
    const int n = signal.numSamples;
    for (int c = 0; c < signal.numChannels; ++c)
        for (int k = edgeLength; k < n - edgeLength; ++k)
        {
            // The clamp already turns NaN into -1; no bin index may come from a NaN in any case.
            const float value = std::isnan(clipped[c][k]) ? 0.0f : clipped[c][k];
            // Maps -1 to bin 0 and 1 to the last bin, the added 0.5 rounding to the nearest.
            const int bin =
                static_cast<int>((value * 0.5f + 0.5f) * static_cast<float>(histogramSize - 1) + 0.5f);
            ++counters[static_cast<size_t>(std::clamp(bin, 0, histogramSize - 1))];
        }
    Signal<float> result(1, histogramSize);
    // Makes the bins of all channels together sum to 1; sizeFrames keeps the frame longer than
    // both edges, so the count stays positive.
    const float scale = 1.0f / static_cast<float>((n - 2 * edgeLength) * signal.numChannels);
    for (int b = 0; b < histogramSize; ++b)
        result[0][b] = static_cast<float>(counters[static_cast<size_t>(b)]) * scale;
    return result;
}

Signal<float> ClippingRepairer::repairFrame(const Signal<float>& x, std::vector<int>& repairEnds)
{
    // The gain comes before detection, so the clip levels apply to the scaled signal, and the
    // result keeps that gain.
    const Signal<float> y = x * std::pow(10.0f, parameters[InputGain] / 20.0f);

    // The first model sees a low-passed frame, so that the clipped plateaus weigh less in it.
    Signal<float> z = y.clone();
    for (int c = 0; c < numChannels; ++c)
    {
        float* p = z[c];
        float state = 0.0f;
        for (int j = 0; j < z.numSamples; ++j)
            p[j] = state = 0.9f * state + (1.0f - 0.9f) * p[j];
    }
    const Signal<float> firstModel = computePredictionCoefficients(z * window, firstModelSize);
    const std::vector<GapRun> runs = detectClippedRuns(y, repairEnds);
    const Signal<float> r1 = repairRuns(y, firstModel, runs);
    const Signal<float> secondModel = computePredictionCoefficients(r1 * window, secondModelSize);
    Signal<float> r2 = repairRuns(r1, secondModel, runs);

    // A frame lasting one half-life gives h = 0.5. Starting from zero, a histogram sums to 1 - (1
    // - h)^n after n frames.
    const float h = static_cast<float>(
        1.0 - std::pow(0.5, frameLength / (static_cast<double>(histogramHalfLife) * sampleRate)));
    inputHistogram = inputHistogram * (1.0f - h) + amplitudeHistogram(y) * h;
    outputHistogram = outputHistogram * (1.0f - h) + amplitudeHistogram(r2) * h;
    return r2;
}

} // namespace kelm::audio
