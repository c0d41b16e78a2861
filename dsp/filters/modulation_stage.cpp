#include "dsp/filters/modulation_stage.h"
#include "dsp/signal/float4.h"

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
    // The next values come from a fresh chunk drawn from that seed. The chunk's storage is kept unless the
    // channel count grows.
    chunk.resize(std::max(noise.getNumChannels(), 0), noiseChunk);
    chunkUsed = noiseChunk;

    lowPass.setCoefficients(numChannels,
                            FilterCoefficients::makeLowPass(static_cast<double>(rate), sampleRate));
}

void ModulationGenerator::reserve(int maxBlockLength)
{
    const int channels = std::max(numChannels, 0);
    wide.resize(channels, maxBlockLength);
    filtered.resize(channels, maxBlockLength);
    narrow.resize(channels, maxBlockLength);
}

Signal<float> ModulationGenerator::generate(int n)
{
    Signal<float> x;
    generate(n, x);
    return x;
}

void ModulationGenerator::generate(int n, Signal<float>& x)
{
    // Noise scaled by the depth, low-passed in double precision, limited to +-depth.
    const int channels = std::max(noise.getNumChannels(), 0);
    x.resize(channels, n);
    drawNoise(x, n);
    x *= depth;
    wide.resize(channels, n);
    filtered.resize(channels, n);
    narrow.resize(channels, n);
    for (int ch = 0; ch < channels; ++ch)
        vp_convert_f32_to_f64(x[ch], wide[ch], n);
    lowPass.process(wide, filtered);
    for (int ch = 0; ch < channels; ++ch)
    {
        vp_convert_f64_to_f32(filtered[ch], narrow[ch], n);
        vp_clamp_below_f32(narrow[ch], x[ch], n, -depth);
        vp_clamp_above_inplace_f32(x[ch], n, depth);
    }
    if (offset != 0.0f)
        x += Signal<float>(x.numChannels, x.numSamples, offset);
}

void ModulationGenerator::drawNoise(Signal<float>& x, int n)
{
    if (chunk.numChannels != x.numChannels || chunk.numSamples != noiseChunk)
    {
        chunk.resize(x.numChannels, noiseChunk);
        chunkUsed = noiseChunk;
    }
    for (int done = 0; done < n;)
    {
        if (chunkUsed == noiseChunk)
        {
            noise.generate(chunk);
            chunkUsed = 0;
        }
        const int count = std::min(n - done, noiseChunk - chunkUsed);
        for (int ch = 0; ch < x.numChannels; ++ch)
            vp_copy_f32(chunk[ch] + chunkUsed, x[ch] + done, count);
        chunkUsed += count;
        done += count;
    }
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
    held = 0;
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

void ModulationStage::reserve(int maxBlockLength)
{
    if (numChannels <= 0 || maxBlockLength <= 0)
        return;
    reservedLength = maxBlockLength;
    const int added = oversampling * maxBlockLength;
    reserveHistory(windowLength + added);
    zeroInserted.resize(numChannels, added);
    offsets.resize(numChannels, maxBlockLength);
    interpolator.reserve(added, false);
    generator.reserve(maxBlockLength);
}

void ModulationStage::reserveHistory(int samples)
{
    if (history.hasStorage() && history.numChannels == numChannels && history.numSamples >= samples)
        return;
    Signal<float> grown(numChannels, std::max(samples, 2 * std::max(history.numSamples, 0)));
    if (history.hasStorage() && history.numChannels == numChannels)
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(history[ch], grown[ch], held);
    else
        held = 0;
    history = grown;
}

void ModulationStage::setParameters(float staticDelay, float depth, float rate, float phase,
                                    float correlation)
{
    maxOffset = staticDelay > depth ? staticDelay : depth;
    const int length =
        static_cast<int>(static_cast<float>(oversampling) * sampleRate * (depth * 2.0f + staticDelay));
    windowLength = std::max(filterLength, length);
    generator.setParameters(0.0f, rate, depth, phase, correlation);
    if (numChannels <= 0)
        return;
    // Keep the newest history: grow with silence at the newest end, shrink by dropping the oldest samples.
    // The room for a block behind the window is taken here, off the audio thread.
    reserveHistory(windowLength + oversampling * reservedLength);
    if (held < windowLength)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_fill_f32(0.0f, history[ch] + held, windowLength - held);
    }
    else if (held > windowLength)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_move_f32(history[ch] + (held - windowLength), history[ch], windowLength);
    }
    held = windowLength;
}

void ModulationStage::reset()
{
    if (numChannels <= 0 || sampleRate <= 0.0f)
        return;
    reserveHistory(windowLength + oversampling * reservedLength);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_fill_f32(0.0f, history[ch], windowLength);
    held = windowLength;
    interpolator.reset();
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
    Signal<float> output;
    process(input, output);
    return output;
}

void ModulationStage::process(const Signal<float>& input, Signal<float>& output)
{
    const int n = input.numSamples;
    // Before setParameters there is no window to read from: the block comes out silent.
    if (windowLength < filterLength || numChannels <= 0 || n <= 0)
    {
        output = Signal<float>(input.numChannels, n, 0.0f);
        return;
    }
    const int added = oversampling * n;
    const int windowSize = added + windowLength;
    reserveHistory(std::max(held + added, windowSize));

    // Zero insertion and the interpolation filter, appended after the history. The filter's result is the
    // convolver's own storage; dropping the handle here lets it reuse that storage next block.
    zeroInserted.resize(input.numChannels, added);
    for (int ch = 0; ch < input.numChannels; ++ch)
    {
        int32_t length = 0;
        int32_t phase = 0;
        vp_upsample_f32(input[ch], n, zeroInserted[ch], &length, oversampling, &phase);
    }
    {
        const Signal<float> up = interpolator.process(zeroInserted);
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(up[ch], history[ch] + held, added);
    }
    // Only before the first setParameters can less than the window be held; the rest reads as silence.
    for (int ch = 0; ch < numChannels; ++ch)
        if (held + added < windowSize)
            vp_fill_f32(0.0f, history[ch] + held + added, windowSize - held - added);

    generator.generate(n, offsets);
    output.resize(numChannels, n);
    for (int ch = 0; ch < numChannels; ++ch)
        detail::readModulated(history[ch], windowSize, offsets[ch], output[ch], n, maxOffset, sampleRate);

    // Drop the oldest `added` samples.
    const int kept = held + added - added;
    for (int ch = 0; ch < numChannels; ++ch)
        vp_move_f32(history[ch] + added, history[ch], kept);
    held = kept;
}

namespace
{

// Where output sample j reads, and the weight of the right neighbour, for the position 2j + q: the whole part
// of q is added to 2j as an integer, so the fraction is the same whatever j is and the read does not depend
// on where a block starts. Held at the last pair (f = 1) from the last sample on, and at the first sample
// (f = 0) at or below 0 and for NaN.
inline void readPosition(float q, int twiceJ, int last, int& i, float& f)
{
    i = 0;
    f = 0.0f;
    if (q >= static_cast<float>(last - twiceJ))
    {
        i = last - 1;
        f = 1.0f;
    }
    else if (q > static_cast<float>(-twiceJ)) // also false for NaN
    {
        const float whole = std::floor(q);
        i = twiceJ + static_cast<int>(whole);
        f = q - whole;
    }
}

} // namespace

void detail::readModulated(const float* window, int windowSize, const float* offsets, float* output, int n,
                           float maxOffset, float sampleRate)
{
    const int last = windowSize - 1;
    int j = 0;
    // Four samples at a time: the positions, weights and the interpolation in vectors with the scalar
    // formula's operations per sample; only the two neighbours are fetched one by one.
    const Float4 zero = {};
    const Float4 one = zero + 1.0f;
    for (; j + 4 <= n; j += 4)
    {
        const Int4 twiceJ = {2 * j, 2 * j + 2, 2 * j + 4, 2 * j + 6};
        const Float4 q = ((load4(offsets + j) + maxOffset) * sampleRate) * 2.0f;
        const Int4 high = q >= convertToFloat4((Int4{} + last) - twiceJ);
        const Int4 inside = (q > convertToFloat4(-twiceJ)) & ~high; // false for NaN
        // floor(q) for the lanes inside, where q is within the window's range; the others are replaced below
        // whatever it gives them.
        const Int4 truncated = truncateToInt4(q);
        const Int4 whole = truncated + (convertToFloat4(truncated) > q); // a true mask is -1
        const Int4 index = ((twiceJ + whole) & inside) | ((Int4{} + (last - 1)) & high);
        const Float4 fraction = q - convertToFloat4(whole);
        const Float4 f = maskSelect(high, one, maskSelect(inside, fraction, zero));
        const Float4 left = {window[index[0]], window[index[1]], window[index[2]], window[index[3]]};
        const Float4 right = {window[index[0] + 1], window[index[1] + 1], window[index[2] + 1],
                              window[index[3] + 1]};
        store4(output + j, (one - f) * left + f * right);
    }
    for (; j < n; ++j)
    {
        const float q = ((offsets[j] + maxOffset) * sampleRate) * 2.0f;
        int i = 0;
        float f = 0.0f;
        readPosition(q, 2 * j, last, i, f);
        output[j] = (1.0f - f) * window[i] + f * window[i + 1];
    }
}

} // namespace kelm::audio
