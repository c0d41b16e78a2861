#include "dsp/dormant/click_remover.h"

#include "dsp/convolver/convolver.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <array>

namespace kelm::audio
{
namespace
{

constexpr float maxClickRangeMs = 10.0f;

int nearestPowerOfTwo(int h)
{
    int l = 1;
    while (l < h && l < (1 << 30))
        l *= 2;
    return std::abs(l - h) < std::abs(l / 2 - h) ? l : l / 2;
}

using K = ParameterKind;

constexpr std::array<ParameterRow, ClickRemover::numParameters> rows = {{
    {"ClickRemoval", 0.0f, 1.0f, 1.0f, K::toggle, "switch"},
    {"ClickSensitivity", 0.0f, 100.0f, 50.0f, K::continuous},
    {"MaxClickLength", 0.1f, maxClickRangeMs, 2.0f, K::continuous, "ms"},
    {"SumResiduals", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
    {"CrackleRemoval", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
    {"CrackleSensitivity", 0.0f, 100.0f, 50.0f, K::continuous},
    {"CrackleReduction", 0.0f, 100.0f, 10.0f, K::continuous},
    {"OutputRemoved", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
}};

// Values are stored as passed.
constexpr ParameterPolicy policy{};

} // namespace

ClickRemover::ClickRemover() : FrameRepairProcessor(rows, policy) {}

void ClickRemover::sizeFrames()
{
    const int w = std::max(1, static_cast<int>(smoothingTime * sampleRate / 1000.0));
    smoothingKernel = makeSmoothingKernel(w);
    frameLength = std::max(1, nearestPowerOfTwo(static_cast<int>(sampleRate / 25.0)));
    float low = 0.0f;
    float high = 0.0f;
    getParameterRange(MaxClickLength, low, high);
    const int o = std::max(1, static_cast<int>(high * sampleRate / 1000.0));
    const int t = static_cast<int>(static_cast<float>(o) * marginFactor);
    const int m = std::max(firstModelSize, secondModelSize);
    scanMargin = std::max(w, t + m);
    edgeLength = std::max(w, m + t + o);
    while (frameLength <= 2 * edgeLength)
        frameLength *= 2;
}

Signal<float> ClickRemover::makeSmoothingKernel(int w) const
{
    Signal<float> kernel(1, w);
    for (int i = 0; i < w; ++i)
        kernel[0][i] =
            (0.5f - 0.5f * std::cos(6.28318548f * static_cast<float>(i + 1) / static_cast<float>(w + 1))) /
            static_cast<float>(w);
    return kernel.replicate(std::max(numChannels, 1));
}

Signal<float> ClickRemover::makeCrackleWindow(int e)
{
    Signal<float> dip(1, e);
    for (int i = 0; i < e; ++i)
        dip[0][i] =
            0.5f + 0.5f * std::cos(6.28318548f * static_cast<float>(i + 1) / static_cast<float>(e + 1));
    return dip;
}

int ClickRemover::maxClickSamples() const
{
    const float ms = std::clamp(parameters[MaxClickLength], 0.1f, maxClickRangeMs);
    return std::max(1, static_cast<int>(ms * sampleRate / 1000.0));
}

ClickRemover::Detection ClickRemover::detectClicks(const Signal<float>& x, const Signal<float>& a) const
{
    Detection result;
    const int channels = x.numChannels;
    // Residuals of the prediction-error filter, forwards and (continuing the same filter) backwards in time.
    Convolver errorFilter;
    errorFilter.setImpulseResponse(a, -1);
    const Signal<float> ef = abs(errorFilter.process(x));
    const Signal<float> eb = reverse(abs(errorFilter.process(reverse(x))));
    const Signal<float> g = sqrt(ef * eb);
    result.clickEnds.assign(static_cast<size_t>(channels), 0);
    result.residualRms = g.rms();
    if (!parameters.isOn(ClickRemoval) && !parameters.isOn(CrackleRemoval))
        return result;

    Convolver smoother;
    smoother.setImpulseResponse(smoothingKernel.numChannels >= channels
                                    ? smoothingKernel
                                    : smoothingKernel.getChannel(0).replicate(channels),
                                -1);
    const Signal<float> d = parameters.isOn(SumResiduals) ? ef + eb : g;
    const Signal<float> s = smoother.process(d);
    const std::vector<float> detectionRms = d.rms();
    const int half = smoothingKernel.numSamples / 2; // centres the kernel

    const int l = maxClickSamples();
    const int margin = static_cast<int>(static_cast<float>(l) * marginFactor);
    const float clickFactor = std::pow(10.0f, (8.0f - 0.2f * parameters[ClickSensitivity]) / 20.0f);
    const float crackleLevel = std::pow(10.0f, (-0.4f * parameters[CrackleSensitivity] - 18.0f) / 20.0f);
    const int innerEnd = frameLength - edgeLength;
    for (int c = 0; c < channels; ++c)
    {
        int n = 0;
        int refractory = 0;
        float peak = 0.0f;
        int peakPosition = -1;
        const float threshold = clickFactor * detectionRms[static_cast<size_t>(c)];
        // Each click belongs to the frame whose inner region its onset lies in, which repairs it (past the
        // inner region too: the next frame takes that repair over). A detection already running when the
        // scan begins is the previous frame's click; one that begins past the inner region is the next's.
        bool previousFramesClick =
            parameters.isOn(ClickRemoval) && edgeLength > 0 && s[c][edgeLength - 1 + half] > threshold;
        if (previousFramesClick)
            n = 1;
        for (int k = edgeLength; k < frameLength - scanMargin; ++k)
        {
            const float v = s[c][k + half];
            if (v > peak)
            {
                peak = v;
                peakPosition = k;
            }
            if (n > 0)
            {
                if (v < threshold)
                {
                    int start = k - n - margin;
                    int end = k + margin;
                    if (end - start > l)
                    {
                        // Cut to the longest click around its peak. It stays where it is even when it
                        // reaches past the inner region: moved back into it, the repair would miss the
                        // click and overwrite sound samples. The end stays clear of the frame's last model
                        // length, since the scan stops a margin and a model length before it.
                        start = std::max(start, peakPosition - l / 2);
                        end = start + l;
                    }
                    if (!previousFramesClick && k - n < innerEnd)
                    {
                        result.clicks.push_back({peak, c, start, end});
                        result.clickEnds[static_cast<size_t>(c)] = end;
                    }
                    previousFramesClick = false;
                    peak = 0.0f;
                    n = 0;
                    refractory = 2 * margin;
                }
                else
                    ++n;
            }
            else if (refractory > 0)
                --refractory;
            else if (v > threshold && parameters.isOn(ClickRemoval))
                n = 1;
            else if (g[c][k] > crackleLevel && parameters.isOn(CrackleRemoval))
                result.crackles.push_back({c, k});
        }
    }
    return result;
}

Signal<float> ClickRemover::suppressCrackle(const Signal<float>& r, const std::vector<Crackle>& crackles,
                                            const std::vector<float>& residualRms)
{
    // Without crackle the mask is 1 everywhere and the frame passes unchanged.
    if (crackles.empty())
        return r;
    const int n = r.numSamples;
    const Signal<complex32> spectrum = fft.forward(r);
    const Signal<float> magnitude = clipBelow(spectrum.magnitude(), std::pow(10.0f, -9.6f));
    Signal<float> gain(r.numChannels, magnitude.numSamples);
    for (int c = 0; c < r.numChannels; ++c)
    {
        const float level = residualRms[static_cast<size_t>(c)] * parameters[CrackleReduction];
        for (int k = 0; k < magnitude.numSamples; ++k)
            gain[c][k] = std::clamp((magnitude[c][k] - level) / magnitude[c][k], 0.0f, 1.0f);
    }
    const Signal<float> subtracted =
        fft.inverse(spectrum * gain.toComplex()) * (1.0f / static_cast<float>(n));

    Signal<float> mask(r.numChannels, n, 1.0f);
    int e = std::max(1, static_cast<int>(crackleWindowTime * sampleRate / 1000.0 + 0.5));
    if (e % 2 == 0)
        ++e;
    if (crackleWindow.numSamples != e)
        crackleWindow = makeCrackleWindow(e);
    for (const Crackle& crackle : crackles)
        for (int j = -e / 2; j <= e / 2; ++j)
        {
            // The dip is kept inside the frame.
            const int i = crackle.position + j;
            if (i >= 0 && i < n)
                mask[crackle.channel][i] *= crackleWindow[0][j + e / 2];
        }
    Signal<float> result = mask * r;
    result += (Signal<float>(r.numChannels, n, 1.0f) - mask) * subtracted;
    return result;
}

Signal<float> ClickRemover::repairFrame(const Signal<float>& x, std::vector<int>& repairEnds)
{
    const Signal<float> firstModel = computePredictionCoefficients(x * window, firstModelSize);
    Detection detection = detectClicks(x, firstModel);
    Signal<float> secondModel = firstModel;
    if (firstModelSize != secondModelSize)
    {
        const Signal<float> r1 = repairRuns(x, firstModel, detection.clicks);
        secondModel = computePredictionCoefficients(r1 * window, secondModelSize);
    }
    Signal<float> r = repairRuns(x, secondModel, detection.clicks);
    r = suppressCrackle(r, detection.crackles, detection.residualRms);
    if (parameters.isOn(OutputRemoved))
        r = x - r;
    analysed += frameLength - 2 * scanMargin;
    // Each click is recorded in one frame only, the one whose inner region it starts in: the click rate is
    // counted over the frame advance, crackle (found wherever the scans overlap) over the scans.
    advanced += frameLength - 2 * edgeLength;
    clicks += static_cast<int64_t>(detection.clicks.size());
    crackles += static_cast<int64_t>(detection.crackles.size());
    repairEnds = std::move(detection.clickEnds);
    return r;
}

Signal<float> ClickRemover::process(const Signal<float>& input)
{
    analysed = advanced = clicks = crackles = 0;
    Signal<float> output = FrameRepairProcessor::process(input);
    if (analysed > 0)
    {
        const double perChannel = sampleRate / static_cast<double>(numChannels);
        clickRate =
            static_cast<float>(static_cast<double>(clicks) * perChannel / static_cast<double>(advanced));
        crackleRate =
            static_cast<float>(static_cast<double>(crackles) * perChannel / static_cast<double>(analysed));
        lastStatisticsTime = juce::Time::currentTimeMillis();
    }
    return output;
}

} // namespace kelm::audio
