#include "dsp/filters/modulation_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kelm::audio
{

void ModulationGenerator::setFormat(int newNumChannels, double newSampleRate)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
}

void ModulationGenerator::setParameters(float newOffset, float newRate, float newDepth, float newPhase,
                                        float correlation)
{
    offset = newOffset;
    rate = newRate;
    depth = newDepth;
    phase = newPhase;

    // Keeps the level of the low-passed noise about the same whatever the rate.
    noiseLevel = static_cast<float>(0.2 * std::sqrt(sampleRate / static_cast<double>(rate * 2.0f)));
    noise.setParameters(numChannels, noiseLevel, correlation);
    const auto scaledPhase = static_cast<int64_t>(phase * 4294967296.0f);
    noise.setSeed(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(scaledPhase))));

    lowPass.setCoefficients(numChannels,
                            FilterCoefficients::makeLowPass(static_cast<double>(rate), sampleRate));
}

Signal<float> ModulationGenerator::generate(int n)
{
    Signal<float> x = noise.generate(n);
    x *= depth;
    x = lowPass.process(x.toDouble()).toFloat();
    x = clip(x, -depth, depth);
    if (offset != 0.0f)
        x += Signal<float>(x.numChannels, x.numSamples, offset);
    return x;
}

std::array<float, ModulationStage::filterLength> ModulationStage::makeInterpolationFilter()
{
    std::array<float, filterLength> taps{};
    for (int i = 0; i < filterLength; ++i)
    {
        const int m = (filterLength / 2) - i;
        const float x = static_cast<float>(static_cast<double>(m * (1.0f / oversampling)) * std::numbers::pi);
        if (x == 0.0f)
        {
            taps[i] = 1.0f;
            continue;
        }
        // A 17-point Hann window without its two zero end points, times the half-band sinc.
        const double window = 0.5 - 0.5 * std::cos(std::numbers::pi * (2 * i + 2) / 16.0);
        taps[i] = static_cast<float>(window * static_cast<double>(std::sin(x)) / static_cast<double>(x));
    }
    return taps;
}

void ModulationStage::prepare(int newNumChannels, float newSampleRate)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    generator.setFormat(numChannels, static_cast<double>(sampleRate));
    fifo.clear();
    updateFilter();
}

void ModulationStage::updateFilter()
{
    if (numChannels <= 0)
        return;
    const std::array<float, filterLength> taps = makeInterpolationFilter();
    Signal<float> response(numChannels, filterLength);
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy(taps.begin(), taps.end(), response[ch]);
    interpolator.setImpulseResponses(std::vector<Signal<float>>{response}, -1);
}

void ModulationStage::setParameters(float staticDelay, float depth, float rate, float phase,
                                    float correlation)
{
    maxOffset = staticDelay > depth ? staticDelay : depth;
    const int length =
        static_cast<int>(static_cast<float>(oversampling) * sampleRate * (depth * 2.0f + staticDelay));
    windowLength = std::max(filterLength, length);

    generator.setParameters(0.0f, rate, depth, phase, correlation);

    // Keep the newest history: grow with silence at the newest end, shrink by dropping the oldest samples.
    const int64_t held = fifo.totalSamples;
    if (held < windowLength)
        fifo.push(Signal<float>(numChannels, static_cast<int>(windowLength - held), 0.0f));
    else if (held > windowLength)
        fifo.skip(static_cast<int>(held - windowLength));
}

void ModulationStage::reset()
{
    if (numChannels <= 0 || sampleRate <= 0.0f)
        return;
    fifo.clear();
    fifo.push(Signal<float>(numChannels, windowLength, 0.0f));
}

Signal<float> ModulationStage::upsample(const Signal<float>& block)
{
    const int n = block.numSamples;
    Signal<float> up(block.numChannels, n * oversampling);
    for (int ch = 0; ch < block.numChannels; ++ch)
    {
        int32_t length = 0;
        int32_t phase = 0;
        vp_upsample_f32(block[ch], n, up[ch], &length, oversampling, &phase);
    }
    return interpolator.process(up);
}

Signal<float> ModulationStage::process(const Signal<float>& input)
{
    const int n = input.numSamples;
    // Before setParameters there is no window to read from: the block comes out silent.
    if (windowLength < filterLength || numChannels <= 0 || n <= 0)
        return Signal<float>(input.numChannels, n, 0.0f);

    fifo.push(upsample(input));
    const int windowSize = oversampling * n + windowLength;
    const Signal<float> window = fifo.peek(windowSize);
    fifo.skip(oversampling * n);

    const Signal<float> offsets = generator.generate(n);
    Signal<float> output(numChannels, n);
    for (int ch = 0; ch < numChannels; ++ch)
        detail::readModulated(window[ch], windowSize, offsets[ch], output[ch], n, maxOffset, sampleRate);
    return output;
}

void detail::readModulated(const float* window, int windowSize, const float* offsets, float* output, int n,
                           float maxOffset, float sampleRate)
{
    const int last = windowSize - 1;
    for (int j = 0; j < n; ++j)
    {
        const float p = ((offsets[j] + maxOffset) * sampleRate + static_cast<float>(j)) * 2.0f;
        int i = 0;
        float f = 0.0f;
        if (p >= static_cast<float>(last))
        {
            i = last - 1;
            f = 1.0f;
        }
        else if (p > 0.0f) // also false for NaN
        {
            i = static_cast<int>(p);
            f = p - static_cast<float>(i);
        }
        output[j] = (1.0f - f) * window[i] + f * window[i + 1];
    }
}

} // namespace kelm::audio
