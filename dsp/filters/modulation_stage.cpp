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
    fresh = true;
    lowPassMemory.assign(static_cast<std::size_t>(std::max(numChannels, 0)), LowPassMemory{});
}

void ModulationGenerator::setParameters(float newOffset, float newRate, float newDepth, float newPhase,
                                        float correlation)
{
    offset = newOffset;
    rate = newRate;
    depth = newDepth;
    phase = newPhase;

    // The noise runs on: a restart at every change would jump the offsets (and the read) to another value.
    // Only a new format, or a reset, starts it from the seed again.
    const int32_t running = noise.getSeed();
    noise.setParameters(numChannels, 1.0f, correlation);
    noise.setSeed(running);
    if (fresh || chunk.numChannels != std::max(noise.getNumChannels(), 0))
        restartNoise();
    fresh = false;

    setRate(newRate);
}

void ModulationGenerator::setRate(float newRate)
{
    rate = newRate;
    // Keeps the level of the low-passed noise about the same whatever the rate; applied as the noise is used,
    // so a new rate scales the very next values.
    noiseLevel = static_cast<float>(0.2 * std::sqrt(sampleRate / static_cast<double>(rate * 2.0f)));
    // Designed into kept coefficients: a change of rate on the audio thread makes no heap call, and the
    // low-pass keeps its memory.
    lowPassDesign.designLowPass(static_cast<double>(rate), sampleRate);
    const std::vector<double>& b = lowPassDesign.b;
    const std::vector<double>& a = lowPassDesign.a;
    lowPassTaps = {b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]};
}

void ModulationGenerator::restartNoise()
{
    const auto scaledPhase = static_cast<int64_t>(phase * 4294967296.0f);
    noise.setSeed(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(scaledPhase))));
    // The next values come from a fresh chunk drawn from that seed. The chunk's storage is kept unless the
    // channel count grows.
    chunk.resize(std::max(noise.getNumChannels(), 0), noiseChunk);
    chunkUsed = noiseChunk;
}

void ModulationGenerator::reset()
{
    restartNoise();
    std::fill(lowPassMemory.begin(), lowPassMemory.end(), LowPassMemory{});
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
    const float scale = noiseLevel * depth;
    const LowPassTaps t = lowPassTaps;
    for (int ch = 0; ch < channels && ch < static_cast<int>(lowPassMemory.size()); ++ch)
    {
        LowPassMemory m = lowPassMemory[static_cast<std::size_t>(ch)];
        float* v = x[ch];
        for (int j = 0; j < n; ++j)
        {
            const double in = static_cast<double>(v[j] * scale);
            const double y = t.b0 * in + t.b1 * m.x1 + t.b2 * m.x2 - t.a1 * m.y1 - t.a2 * m.y2;
            m.x2 = m.x1;
            m.x1 = in;
            m.y2 = m.y1;
            m.y1 = y;
            v[j] = std::min(std::max(static_cast<float>(y), -depth), depth);
        }
        lowPassMemory[static_cast<std::size_t>(ch)] = m;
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
    kept = 0;
    start = 0;
    // Storage for another channel count is of no further use; letting it go here keeps the next allocation
    // at what the new format needs.
    if (history.hasStorage() && history.numChannels != numChannels)
        history = Signal<float>();
    from = to = Reading{};
    glideLength = glideDone = 0;
    mix.jumpTo(1.0f);
    updateFilter();
}

void ModulationStage::setGlideLength(int samples)
{
    shortestGlide = std::max(samples, 0);
    glide.setLength(shortestGlide);
    settle();
}

void ModulationStage::settle()
{
    if (glideDone < glideLength)
        generator.setRate(to.rate);
    from = to;
    glideLength = glideDone = 0;
    mix.jumpTo(mix.target());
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
    roomForBlock(added);
    zeroInserted.resize(numChannels, added);
    offsets.resize(numChannels, maxBlockLength);
    rampWork.resize(2, maxBlockLength);
    // Written now, so that the blocks touch no fresh page.
    for (Signal<float>* work : {&zeroInserted, &offsets, &rampWork})
        for (int ch = 0; ch < work->numChannels; ++ch)
            vp_zero_f32((*work)[ch], work->numSamples);
    interpolator.reserve(added, false);
}

bool ModulationStage::reserveHistory(int64_t samples)
{
    if (numChannels <= 0 || samples > maxHistorySamples)
        return false;
    const bool current = history.hasStorage() && history.numChannels == numChannels;
    if (current && history.numSamples >= samples)
        return true;
    // Twice what is asked, so that the kept samples move back to the front once every few blocks only, and
    // so that a run of growing blocks allocates a few times only; storage for other channels holds nothing to
    // keep.
    Signal<float> grown(numChannels, static_cast<int>(std::min(2 * samples, maxHistorySamples)));
    if (!hasEveryBuffer(grown))
        grown = Signal<float>(numChannels, static_cast<int>(samples));
    if (!hasEveryBuffer(grown))
        return false;
    // All of it written now (the blocks move through it): the audio thread then touches no fresh page.
    for (int ch = 0; ch < numChannels; ++ch)
        vp_zero_f32(grown[ch], grown.numSamples);
    if (current)
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(history[ch] + start, grown[ch], kept);
    else
        kept = 0;
    start = 0;
    history = grown;
    return true;
}

bool ModulationStage::roomForBlock(int added)
{
    const bool current = history.hasStorage() && history.numChannels == numChannels;
    if (current && static_cast<int64_t>(start) + kept + added <= history.numSamples)
        return true;
    if (current && static_cast<int64_t>(kept) + added <= history.numSamples)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_move_f32(history[ch] + start, history[ch], kept);
        start = 0;
        return true;
    }
    // The room for a block of the reserved length too, so that later blocks allocate nothing.
    return reserveHistory(kept + static_cast<int64_t>(std::max(added, oversampling * reservedLength)));
}

bool ModulationStage::keepWindow(int window)
{
    if (window <= kept)
        return true;
    if (!reserveHistory(static_cast<int64_t>(window) + static_cast<int64_t>(oversampling) * reservedLength))
        return false;
    // Nothing older is known: silence before the oldest sample; the newest stay the newest.
    const int grown = window - kept;
    if (start >= grown)
        start -= grown;
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_move_f32(history[ch] + start, history[ch] + grown, kept);
        start = 0;
    }
    for (int ch = 0; ch < numChannels; ++ch)
        vp_fill_f32(0.0f, history[ch] + start, grown);
    kept = window;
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
    // The generator gives values within +-1; the reading scales them by the depth, so a new depth glides
    // while the generator runs on.
    const float rateBefore = generator.getRate();
    generator.setParameters(0.0f, rate, 1.0f, phase, correlation);
    const float twiceRate = static_cast<float>(oversampling) * sampleRate;
    Reading next;
    next.window = windowLength;
    next.lead = static_cast<float>(windowLength) - twiceRate * maxOffset;
    next.swing = twiceRate * depth;
    next.rate = rate;
    // The first setting since prepare, or one nobody hears yet, holds at once.
    if (kept > 0 && isHeard() && shortestGlide > 0)
    {
        const Motion now = motionAt(glideDone);
        from = {std::max(from.window, to.window), now.lead, now.swing, rateAt(glideDone)};
        // Long enough for the read's speed to stay within maxGlideSpeed of the signal's: a smoothstep moves at
        // most 1.5 times its mean speed, and the read moves by up to the change of lead plus that of swing
        // (oversampled samples).
        const float move = std::abs(next.lead - now.lead) + std::abs(next.swing - now.swing);
        const float needed = 1.5f * move / (static_cast<float>(oversampling) * maxGlideSpeed);
        glideLength = shortestGlide;
        if (needed > static_cast<float>(shortestGlide))
            glideLength = needed < static_cast<float>(maxWindowLength) ? static_cast<int>(needed) + 1 : maxWindowLength;
        glideDone = 0;
        // The rates as the cubic's slopes over the whole glide.
        fromLeadRate = now.leadRate * static_cast<float>(glideLength);
        fromSwingRate = now.swingRate * static_cast<float>(glideLength);
        // The drift goes on at the rate it had; readPositions moves it along.
        generator.setRate(rateBefore);
    }
    else
    {
        from = next;
        glideLength = glideDone = 0;
    }
    to = next;
    // When the storage cannot be had now, process tries again and stays silent meanwhile.
    keepWindow(std::max(from.window, to.window));
}

void ModulationStage::setBypassed(bool bypassed)
{
    mix.glideTo(bypassed ? 0.0f : 1.0f, glide);
}

float ModulationStage::rateAt(int k) const
{
    if (k >= glideLength || !(from.rate > 0.0f) || !(to.rate > 0.0f) || !std::isfinite(from.rate) ||
        !std::isfinite(to.rate))
        return to.rate;
    const float t = static_cast<float>(k) / static_cast<float>(glideLength);
    return from.rate * std::pow(to.rate / from.rate, t * t * (3.0f - 2.0f * t));
}

ModulationStage::Motion ModulationStage::motionAt(int k) const
{
    if (k >= glideLength)
        return {to.lead, to.swing, 0.0f, 0.0f};
    // Hermite basis: h01 moves from the start to the target, h10 carries the start's rate; both at rest at
    // the end.
    const float t = static_cast<float>(k) / static_cast<float>(glideLength);
    const float h01 = t * t * (3.0f - 2.0f * t);
    const float h10 = t * (1.0f - t) * (1.0f - t);
    const float d01 = 6.0f * t * (1.0f - t);
    const float d10 = (1.0f - t) * (1.0f - 3.0f * t);
    const float perSample = 1.0f / static_cast<float>(glideLength);
    const float leadSpan = to.lead - from.lead;
    const float swingSpan = to.swing - from.swing;
    return {from.lead + leadSpan * h01 + fromLeadRate * h10, from.swing + swingSpan * h01 + fromSwingRate * h10,
            (leadSpan * d01 + fromLeadRate * d10) * perSample, (swingSpan * d01 + fromSwingRate * d10) * perSample};
}

void ModulationStage::reset()
{
    if (numChannels <= 0 || sampleRate <= 0.0f)
        return;
    interpolator.reset();
    // The drift starts again from its seed: a stream after a reset is modulated as a fresh one is.
    generator.reset();
    settle();
    if (windowLength < filterLength)
        return;
    // The history again as silence, as deep as before.
    const int window = std::max(kept, windowLength);
    kept = 0;
    start = 0;
    keepWindow(window);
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

void ModulationStage::append(const Signal<float>& input, int added)
{
    // Zero insertion and the interpolation filter, appended after the history. The filter's result is the
    // convolver's own storage; dropping the handle here lets it reuse that storage next block.
    const int n = input.numSamples;
    zeroInserted.resize(numChannels, added);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        int32_t length = 0;
        int32_t phase = 0;
        vp_upsample_f32(input[ch], n, zeroInserted[ch], &length, oversampling, &phase);
    }
    const Signal<float> up = interpolator.process(zeroInserted);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_copy_f32(up[ch], history[ch] + start + kept, added);
}

int ModulationStage::readPositions(int n)
{
    // The drift's rate moves once per block.
    if (glideDone < glideLength && rateAt(glideDone) != generator.getRate())
        generator.setRate(rateAt(glideDone));
    generator.generate(n, offsets);
    if (glideDone >= glideLength)
    {
        // q = window - lead + swing u, the same for every sample of the block.
        const float centre = static_cast<float>(to.window) - to.lead;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* q = offsets[ch];
            for (int j = 0; j < n; ++j)
                q[j] = centre + to.swing * q[j];
        }
        return to.window;
    }
    // During a glide the whole kept history is the window: a cubic that starts at speed may pass beyond
    // either end's window for a while.
    rampWork.resize(2, n);
    float* lead = rampWork[0];
    float* swing = rampWork[1];
    const int count = std::min(n, glideLength - glideDone);
    for (int j = 0; j < count; ++j)
    {
        const Motion m = motionAt(glideDone + j);
        lead[j] = m.lead;
        swing[j] = m.swing;
    }
    std::fill(lead + count, lead + n, to.lead);
    std::fill(swing + count, swing + n, to.swing);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* q = offsets[ch];
        for (int j = 0; j < n; ++j)
            q[j] = (static_cast<float>(kept) - lead[j]) + swing[j] * q[j];
    }
    glideDone += count;
    if (glideDone >= glideLength)
    {
        from = to;
        glideLength = glideDone = 0;
        generator.setRate(to.rate);
    }
    return kept;
}

void ModulationStage::process(const Signal<float>& input, Signal<float>& output)
{
    const int n = input.numSamples;
    const int64_t oversampled = static_cast<int64_t>(oversampling) * n;
    // Before setParameters there is no window to read from, and the interpolator and the generator are set
    // for numChannels: the block comes out silent.
    if (windowLength < filterLength || numChannels <= 0 || n <= 0 || input.numChannels != numChannels ||
        oversampled > maxHistorySamples || !keepWindow(std::max(from.window, to.window)) ||
        !roomForBlock(static_cast<int>(oversampled)))
    {
        output = Signal<float>(input.numChannels, n, 0.0f);
        return;
    }
    const int added = static_cast<int>(oversampled);
    append(input, added);
    output.resize(numChannels, n);
    if (!isHeard())
    {
        // Bypassed and faded out: the history follows the input; the modulation waits.
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(input[ch], output[ch], n);
        start += added;
        return;
    }

    const int window = readPositions(n);
    for (int ch = 0; ch < numChannels; ++ch)
        detail::readModulated(history[ch] + start + kept - window, window + added, offsets[ch], output[ch], n);
    start += added;

    if (mix.isGliding())
    {
        // Modulated x m + input x (1 - m) = input + m (modulated - input).
        rampWork.resize(1, n);
        mix.next(glide, rampWork[0], n);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            vp_sub_inplace_f32(input[ch], output[ch], n);
            vp_mul_inplace_f32(rampWork[0], output[ch], n);
            vp_add_inplace_f32(input[ch], output[ch], n);
        }
    }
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

void detail::readModulated(const float* window, int windowSize, const float* positions, float* output, int n)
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
        const Float4 q = load4(positions + j);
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
        const float q = positions[j];
        int i = 0;
        float f = 0.0f;
        readPosition(q, 2 * j, last, i, f);
        output[j] = (1.0f - f) * window[i] + f * window[i + 1];
    }
}

} // namespace kelm::audio
