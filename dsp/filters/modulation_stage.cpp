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

    // Designed into kept coefficients: a change of rate on the audio thread makes no heap call.
    lowPassDesign.designLowPass(static_cast<double>(rate), sampleRate);
    lowPass.setCoefficients(numChannels, lowPassDesign);
}

void ModulationGenerator::reset()
{
    const auto scaledPhase = static_cast<int64_t>(phase * 4294967296.0f);
    noise.setSeed(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(scaledPhase))));
    chunkUsed = noiseChunk;
    lowPass.reset();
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
    numChannels = std::max(newNumChannels, 0);
    sampleRate = newSampleRate;
    generator.setFormat(numChannels, static_cast<double>(sampleRate));
    // The window and the generator's noise channels belong to the old format until setParameters.
    windowLength = 0;
    held = 0;
    // Storage for another channel count is of no further use; letting it go here keeps the next allocation
    // at what the new format needs.
    if (history.hasStorage() && history.numChannels != numChannels)
        history = Signal<float>();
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
    // A reload of the same shape keeps the convolver's history; a new format starts from silence, so that
    // nothing of the old one (a NaN included) reaches the new window.
    interpolator.reset();
}

namespace
{

// The largest per-channel buffer the aligned allocator hands out (its sizes are 32-bit byte counts).
constexpr int64_t maxHistorySamples = INT32_MAX / static_cast<int64_t>(sizeof(float));

bool hasEveryBuffer(const Signal<float>& s)
{
    for (int ch = 0; ch < s.numChannels; ++ch)
        if (s[ch] == nullptr)
            return false;
    return true;
}

} // namespace

void ModulationStage::reserve(int maxBlockLength)
{
    if (numChannels <= 0 || maxBlockLength <= 0 || maxBlockLength > maxHistorySamples / oversampling)
        return;
    reservedLength = maxBlockLength;
    const int added = oversampling * maxBlockLength;
    reserveHistory(windowLength + static_cast<int64_t>(added));
    zeroInserted.resize(numChannels, added);
    offsets.resize(numChannels, maxBlockLength);
    interpolator.reserve(added, false);
    generator.reserve(maxBlockLength);
}

bool ModulationStage::reserveHistory(int64_t samples)
{
    if (numChannels <= 0 || samples > maxHistorySamples)
        return false;
    const bool current = history.hasStorage() && history.numChannels == numChannels;
    if (current && history.numSamples >= samples)
        return true;
    // Twice the old capacity (at most twice what is asked, as the old one was smaller) so that a run of
    // growing blocks allocates a few times only; storage for other channels holds nothing to keep, and its
    // capacity says nothing about this format.
    const int64_t doubled = current ? 2 * static_cast<int64_t>(history.numSamples) : 0;
    Signal<float> grown(numChannels,
                        static_cast<int>(std::min(std::max(samples, doubled), maxHistorySamples)));
    if (!hasEveryBuffer(grown))
        grown = Signal<float>(numChannels, static_cast<int>(samples));
    if (!hasEveryBuffer(grown))
        return false;
    if (current)
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(history[ch], grown[ch], held);
    else
        held = 0;
    history = grown;
    return true;
}

bool ModulationStage::fitHistory()
{
    // The room for a block behind the window is taken here, off the audio thread.
    if (!reserveHistory(windowLength + static_cast<int64_t>(oversampling) * reservedLength))
        return false;
    // Keep the newest history: grow with silence at the newest end, shrink by dropping the oldest samples.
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
    return true;
}

void ModulationStage::setParameters(float staticDelay, float depth, float rate, float phase,
                                    float correlation)
{
    maxOffset = staticDelay > depth ? staticDelay : depth;
    const float span = static_cast<float>(oversampling) * sampleRate * (depth * 2.0f + staticDelay);
    // Converted only within the int range: a NaN span gives the smallest window, a huge one the largest.
    windowLength = filterLength;
    if (span >= static_cast<float>(maxWindowLength))
        windowLength = maxWindowLength;
    else if (span > static_cast<float>(filterLength))
        windowLength = static_cast<int>(span);
    generator.setParameters(0.0f, rate, depth, phase, correlation);
    // When the storage cannot be had now, process tries again and stays silent meanwhile.
    fitHistory();
}

void ModulationStage::reset()
{
    if (numChannels <= 0 || sampleRate <= 0.0f)
        return;
    interpolator.reset();
    // The drift starts again from its seed: a stream after a reset is modulated as a fresh one is.
    generator.reset();
    if (windowLength < filterLength)
        return;
    held = 0;
    fitHistory();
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
    const int64_t oversampled = static_cast<int64_t>(oversampling) * n;
    // Before setParameters there is no window to read from, and the interpolator and the generator are set
    // for numChannels: the block comes out silent.
    if (windowLength < filterLength || numChannels <= 0 || n <= 0 || input.numChannels != numChannels ||
        !fitHistory() || !reserveHistory(windowLength + oversampled))
    {
        output = Signal<float>(input.numChannels, n, 0.0f);
        return;
    }
    const int added = static_cast<int>(oversampled);
    const int windowSize = windowLength + added;

    // Zero insertion and the interpolation filter, appended after the history. The filter's result is the
    // convolver's own storage; dropping the handle here lets it reuse that storage next block.
    zeroInserted.resize(numChannels, added);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        int32_t length = 0;
        int32_t phase = 0;
        vp_upsample_f32(input[ch], n, zeroInserted[ch], &length, oversampling, &phase);
    }
    {
        const Signal<float> up = interpolator.process(zeroInserted);
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(up[ch], history[ch] + windowLength, added);
    }

    generator.generate(n, offsets);
    output.resize(numChannels, n);
    for (int ch = 0; ch < numChannels; ++ch)
        detail::readModulated(history[ch], windowSize, offsets[ch], output[ch], n, maxOffset, sampleRate);

    // Drop the oldest `added` samples.
    for (int ch = 0; ch < numChannels; ++ch)
        vp_move_f32(history[ch] + added, history[ch], windowLength);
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
