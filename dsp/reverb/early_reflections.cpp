#include "dsp/reverb/early_reflections.h"

#include "dsp/reverb/early_reflection_tables.h"
#include "dsp/reverb/reverberation_parameters.h"
#include "dsp/signal/noise_generator.h"
#include "dsp/signal/numeric_helpers.h"
#include "primitives/vp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelm::audio
{

namespace
{

// Only full-range speakers take part: LFE and unrecognised channels get no reflections.
bool takesReflections(const SpeakerPosition& speaker)
{
    return speaker.kind == ordinarySpeaker || speaker.kind == monoSpeaker;
}

// Multiplies x[0..count) by a geometric envelope a x r^w, the factor advanced in double and rounded to float
// per sample, times a per-channel gain.
void applyEnvelope(Signal<float>& burst, int start, int count, double first, double ratio,
                   const std::vector<float>& gains)
{
    if (count < 1)
        return;
    std::vector<float> envelope(static_cast<size_t>(count));
    double factor = first;
    for (int w = 0; w < count; ++w)
    {
        envelope[static_cast<size_t>(w)] = static_cast<float>(factor);
        factor *= ratio;
    }
    std::vector<float> scaled(envelope.size());
    for (int j = 0; j < burst.numChannels; ++j)
    {
        vp_copy_f32(envelope.data(), scaled.data(), count);
        vp_mul_scalar_inplace_f32(gains[static_cast<size_t>(j)], scaled.data(), count);
        vp_mul_inplace_f32(scaled.data(), burst[j] + start, count);
    }
}

// destination += gain x source in one pass, with the roundings of scaling a copy of the source by the
// primitives (a gain of 0 gives +0, not the product's signed zero) and adding the destination to it.
void addScaled(const float* source, float gain, float* destination, int count)
{
    if (gain == 0.0f)
    {
        for (int k = 0; k < count; ++k)
            destination[k] = 0.0f + destination[k];
        return;
    }
    for (int k = 0; k < count; ++k)
        destination[k] = source[k] * gain + destination[k];
}

bool sameConfiguration(const ChannelConfiguration& a, const ChannelConfiguration& b)
{
    return a.numChannels == b.numChannels && a.sampleRate == b.sampleRate && a.speakers == b.speakers;
}

bool abandoned(const std::atomic<bool>* abandon)
{
    return abandon != nullptr && abandon->load(std::memory_order_relaxed);
}

// makeEarlyReflectionBurst, reading `abandon` before each channel's noise (the draws take most of the time:
// at 192 kHz and the largest room one burst of eight channels takes several milliseconds). Empty, with the
// seed where it was, when the flag reads true.
std::optional<Signal<float>> makeBurst(const ChannelConfiguration& input, const ChannelConfiguration& output,
                                       int inputIndex, float fadeInSeconds, float fadeOutSeconds, float focus,
                                       int& seed, const std::atomic<bool>* abandon)
{
    const double fs = input.sampleRate;
    const int fadeIn = static_cast<int>(static_cast<double>(fadeInSeconds) * fs);
    const int fadeOut = static_cast<int>(static_cast<double>(fadeOutSeconds) * fs);
    const int numOutputs = output.numChannels;

    NoiseGenerator noise(numOutputs, 1.0f, 0.0f);
    noise.setSeed(seed);
    Signal<float> burst;
    if (numOutputs > 0)
    {
        burst = Signal<float>(numOutputs, fadeIn + fadeOut);
        static const std::atomic<bool> never{false};
        if (!noise.generate(burst, abandon != nullptr ? *abandon : never))
            return std::nullopt;
    }
    seed = noise.getSeed();

    // +1 focus favours the speakers near the input's, -1 the far ones. Coordinates lie in -1..1, so the
    // root's argument is in 0..2; the clamp only keeps a stray position from producing NaN.
    const SpeakerPosition& from = input.speakers[static_cast<size_t>(inputIndex)];
    std::vector<float> gains(static_cast<size_t>(numOutputs));
    for (int j = 0; j < numOutputs; ++j)
    {
        const SpeakerPosition& to = output.speakers[static_cast<size_t>(j)];
        const float distance = std::max(std::fabs(from.x - to.x), std::fabs(from.y - to.y));
        gains[static_cast<size_t>(j)] = 0.5f * std::sqrt(std::max(0.0f, 1.0f + (1.0f - distance) * focus));
    }

    // -24 dB up to just under 0 dB, then from exactly 0 dB back down, ten times more slowly.
    const double a = static_cast<double>(std::pow(10.0f, -1.2f));
    if (fadeIn >= 1)
        applyEnvelope(burst, 0, fadeIn, a, std::pow(a, -1.0 / fadeIn), gains);
    if (fadeOut >= 1)
        applyEnvelope(burst, fadeIn, fadeOut, 1.0, std::pow(a, 1.0 / fadeOut), gains);
    return burst;
}

} // namespace

Signal<float> makeEarlyReflectionBurst(const ChannelConfiguration& input, const ChannelConfiguration& output,
                                       int inputIndex, float fadeInSeconds, float fadeOutSeconds, float focus,
                                       int& seed)
{
    return *makeBurst(input, output, inputIndex, fadeInSeconds, fadeOutSeconds, focus, seed, nullptr);
}

namespace
{

// Samples a model's response takes at room factor c: every tap at the largest distance. The burst term
// carries c twice (inside the fade times and as the outer factor), so for c > 1 the responses end in zeros.
int responseLength(std::span<const EarlyReflectionTap> taps, float c, double fs)
{
    const float tOut = 0.003f * c;
    const float tIn = tOut / 10.0f;
    // Extra delay for a speaker pair at opposite ends, front to back (ms).
    const float spread = 3.0f * taps[1].delayMs;
    int length = 0;
    for (const EarlyReflectionTap& tap : taps)
    {
        const float span = ((tap.delayMs + spread) / 1000.0f + (tIn + tOut) * tap.burstScale) * c;
        length = std::max(length, static_cast<int>(static_cast<double>(span) * fs) + 1);
    }
    return length;
}

} // namespace

int longestEarlyReflectionLength(double sampleRate)
{
    int length = 0;
    for (int type = 0; type < numEarlyReflectionModels; ++type)
        length = std::max(length, responseLength(earlyReflectionModelTaps(type), 5.0f, sampleRate));
    return length;
}

const std::vector<Signal<float>>* EarlyReflectionBuilder::bursts(const EarlyReflectionSettings& settings,
                                                                 const ChannelConfiguration& input,
                                                                 const ChannelConfiguration& output,
                                                                 const std::atomic<bool>* abandon)
{
    for (auto entry = burstCache.begin(); entry != burstCache.end(); ++entry)
        if (entry->erType == settings.erType && entry->roomSize == settings.roomSize &&
            sameConfiguration(entry->input, input) && sameConfiguration(entry->output, output))
        {
            burstCache.splice(burstCache.begin(), burstCache, entry);
            return &burstCache.front().bursts;
        }

    const std::span<const EarlyReflectionTap> taps = earlyReflectionModelTaps(settings.erType);
    const float c = ReverbParameters::roomFactor(settings.roomSize);
    const float tOut = 0.003f * c;
    const float tIn = tOut / 10.0f;
    BurstSet set{settings.erType, settings.roomSize, input, output, {}, 0};
    set.bursts.reserve(static_cast<size_t>(input.numChannels) * taps.size());
    int seed = 0;
    for (int i = 0; i < input.numChannels; ++i)
        for (const EarlyReflectionTap& tap : taps)
        {
            // Drawn whatever the speaker kinds, so the seed chain does not depend on them.
            std::optional<Signal<float>> drawn = makeBurst(input, output, i, tap.burstScale * tIn,
                                                           tap.burstScale * tOut, tap.focus, seed, abandon);
            if (!drawn)
                return nullptr;
            const Signal<float>& burst = set.bursts.emplace_back(std::move(*drawn));
            set.bytes += sizeof(float) * static_cast<std::size_t>(burst.numChannels) *
                         static_cast<std::size_t>(burst.numSamples);
        }
    burstCacheUsed += set.bytes;
    burstCache.push_front(std::move(set));
    trimBurstCache(burstCacheBytes);
    return &burstCache.front().bursts;
}

void EarlyReflectionBuilder::releaseOlderBursts()
{
    trimBurstCache(0);
}

void EarlyReflectionBuilder::trimBurstCache(std::size_t bound)
{
    while (burstCacheUsed > bound && burstCache.size() > 1)
    {
        burstCacheUsed -= burstCache.back().bytes;
        burstCache.pop_back();
    }
}

void EarlyReflectionBuilder::setBurstCacheBytes(std::size_t bytes)
{
    burstCacheBytes = bytes;
    trimBurstCache(burstCacheBytes);
}

template <typename WriteChannel>
std::optional<std::vector<Signal<float>>>
EarlyReflectionBuilder::buildChannels(const EarlyReflectionSettings& settings, const ChannelConfiguration& input,
                                      const ChannelConfiguration& output, const std::atomic<bool>* abandon,
                                      WriteChannel&& writeChannel)
{
    const std::span<const EarlyReflectionTap> taps = earlyReflectionModelTaps(settings.erType);
    if (taps.size() < 2)
        return std::nullopt;

    const double fs = input.sampleRate;
    const int numInputs = input.numChannels;
    const int numOutputs = output.numChannels;

    const float c = ReverbParameters::roomFactor(settings.roomSize);
    // Extra delay for a speaker pair at opposite ends, front to back (ms).
    const float spread = 3.0f * taps[1].delayMs;

    const int length = responseLength(taps, c, fs);
    float longestDelay = 0.0f;
    for (const EarlyReflectionTap& tap : taps)
        longestDelay = std::max(longestDelay, tap.delayMs);

    // Decay per millisecond: the reverberation time's, and the early-reflection level spread over the longest
    // delay so that the last tap does not depend on that level (above its -24 dB floor).
    const float q = std::pow(1000.0f, -1.0f / (1000.0f * settings.reverbTime));
    const float floorLevel = settings.erLevel > -24.0f ? settings.erLevel : -24.0f;
    const float r = std::pow(10.0f, -floorLevel / 20.0f);
    const float decay = std::pow(r, 1.0f / (c * longestDelay)) * q;

    const std::vector<Signal<float>>* burstsOfTaps = bursts(settings, input, output, abandon);
    if (burstsOfTaps == nullptr)
        return std::nullopt;

    // One response channel at a time, cleared and then given its bursts in tap order: the channel stays in the
    // cache while its bursts are added and while writeChannel uses it, where building every channel first
    // would run through megabytes at 8 x 8, once for every tap. The abandon flag is read before each channel.
    std::vector<Signal<float>> responses;
    responses.reserve(static_cast<size_t>(numOutputs));
    channelScratch.reserve(static_cast<std::size_t>(length));
    float* response = channelScratch.data();
    for (int j = 0; j < numOutputs; ++j)
    {
        responses.emplace_back(numInputs, length);
        const SpeakerPosition& to = output.speakers[static_cast<size_t>(j)];
        for (int i = 0; i < numInputs; ++i)
        {
            if (abandoned(abandon))
                return std::nullopt;
            const SpeakerPosition& from = input.speakers[static_cast<size_t>(i)];
            vp_zero_f32(response, length);
            const bool reflects = takesReflections(from) && takesReflections(to);
            const float e = std::fabs(to.y - from.y) / 2.0f;
            for (std::size_t t = 0; reflects && t < taps.size(); ++t)
            {
                const EarlyReflectionTap& tap = taps[t];
                const Signal<float>& burst = (*burstsOfTaps)[static_cast<size_t>(i) * taps.size() + t];
                const int position =
                    static_cast<int>(static_cast<double>(((e * spread) * c + c * tap.delayMs) * 0.001f) * fs);
                const float gain =
                    std::pow(10.0f, (e * 6.0f) / -20.0f) *
                    ((std::pow(decay, c * tap.delayMs) * 0.01f) * std::pow(10.0f, tap.levelDb / 20.0f));
                // In range a burst ends on the last sample at the latest; the clamp guards stray coordinates.
                const int count = std::min(burst.numSamples, length - position);
                if (position < 0 || count < 1)
                    continue;
                addScaled(burst[j], gain, response + position, count);
            }
            writeChannel(j, i, static_cast<const float*>(response), length, responses.back()[i]);
        }
    }
    return responses;
}

std::optional<std::vector<Signal<float>>>
EarlyReflectionBuilder::buildUnfiltered(const EarlyReflectionSettings& settings,
                                        const ChannelConfiguration& input, const ChannelConfiguration& output,
                                        const std::atomic<bool>* abandon)
{
    return buildChannels(settings, input, output, abandon,
                         [](int, int, const float* response, int length, float* destination)
                         { vp_copy_f32(response, destination, length); });
}

int earlyReflectionFirLength(double sampleRate)
{
    // At least two taps, so that the FIR has a centre and a magnitude grid of two bins.
    return std::max(2, nearestPowerOfTwo(static_cast<int>(sampleRate / 25.0)));
}

void EarlyReflectionBuilder::setPostEqualizer(const PostEqualizerSettings& settings, double sampleRate)
{
    if (haveFir && firSettings == settings && firRate == sampleRate)
        return;
    const int length = earlyReflectionFirLength(sampleRate);
    const Signal<float> taps =
        makeLinearPhaseFir(firMagnitude->get(settings, sampleRate, length / 2 + 1), length, 1, firPlan);
    fir.setTaps(taps[0], taps.numSamples);
    haveFir = true;
    firSettings = settings;
    firRate = sampleRate;
}

bool EarlyReflectionBuilder::responsesCurrent(const EarlyReflectionSettings& settings,
                                              const ChannelConfiguration& input,
                                              const ChannelConfiguration& output) const
{
    return haveResponses && responseSettings.reverbTime == settings.reverbTime &&
           responseSettings.roomSize == settings.roomSize && responseSettings.erLevel == settings.erLevel &&
           responseSettings.erType == settings.erType && sameConfiguration(responseInput, input) &&
           sameConfiguration(responseOutput, output);
}

bool EarlyReflectionBuilder::framesFit() const
{
    if (!haveFrames)
        return false;
    for (std::size_t k = 0; k < frameCount; ++k)
        if (!frames[k].fit(fir, frameLength))
            return false;
    return true;
}

std::optional<std::vector<Signal<float>>>
EarlyReflectionBuilder::build(const EarlyReflectionSettings& settings, const ChannelConfiguration& input,
                              const ChannelConfiguration& output, const std::atomic<bool>* abandon)
{
    if (earlyReflectionModelTaps(settings.erType).size() < 2)
        return std::nullopt;
    setPostEqualizer(settings.postEq, input.sampleRate);

    // The unfiltered responses depend on neither the post equaliser nor its FIR. A second build of the same
    // responses (a change of the post equaliser alone) keeps their transformed frames, which the builds after
    // it filter without building or transforming again; the first build filters directly, as keeping frames
    // that no later build uses would only cost memory traffic.
    const int numInputs = input.numChannels;
    const int numOutputs = output.numChannels;
    // The full level, without the floor the decay uses.
    const float level = std::pow(10.0f, settings.erLevel / 20.0f);
    const bool again = responsesCurrent(settings, input, output);
    const bool useFrames = again && framesFit();
    if (useFrames)
    {
        std::vector<Signal<float>> responses;
        responses.reserve(static_cast<std::size_t>(numOutputs));
        for (int j = 0; j < numOutputs; ++j)
        {
            Signal<float> filtered(numInputs, frameLength);
            for (int ch = 0; ch < numInputs; ++ch)
            {
                if (abandoned(abandon))
                    return std::nullopt;
                fir.filter(frames[static_cast<std::size_t>(j * numInputs + ch)], filtered[ch], level);
            }
            responses.push_back(filtered);
        }
        return responses;
    }

    // Frames or responses only count once the whole set is through: an abandoned build leaves some frames
    // transformed and others not, and none of its responses.
    haveFrames = false;
    if (again)
        frames.resize(std::max(frames.size(), frameCount));
    else
        haveResponses = false;
    std::optional<std::vector<Signal<float>>> responses = buildChannels(
        settings, input, output, abandon,
        [&](int j, int i, const float* response, int length, float* filtered)
        {
            if (again)
            {
                CentredFir::Frames& channelFrames = frames[static_cast<std::size_t>(j * numInputs + i)];
                fir.transform(response, length, channelFrames);
                fir.filter(channelFrames, filtered, level);
            }
            else
            {
                fir.filter(response, length, filtered, level);
            }
        });
    if (!responses)
        return responses;
    if (again)
    {
        haveFrames = true;
        return responses;
    }
    frameLength = responses->empty() ? 0 : responses->front().numSamples;
    frameCount = static_cast<std::size_t>(numOutputs) * static_cast<std::size_t>(numInputs);
    haveResponses = true;
    responseSettings = settings;
    responseInput = input;
    responseOutput = output;
    return responses;
}

std::optional<std::vector<Signal<float>>> buildEarlyReflections(const EarlyReflectionSettings& settings,
                                                                const ChannelConfiguration& input,
                                                                const ChannelConfiguration& output)
{
    return EarlyReflectionBuilder().build(settings, input, output);
}

std::optional<std::vector<Signal<float>>>
buildUnfilteredEarlyReflections(const EarlyReflectionSettings& settings, const ChannelConfiguration& input,
                                const ChannelConfiguration& output)
{
    return EarlyReflectionBuilder().buildUnfiltered(settings, input, output);
}

Signal<float> applyFir(const Signal<float>& signal, const Signal<float>& fir)
{
    Signal<float> filtered(signal.numChannels, signal.numSamples);
    CentredFir filter;
    for (int ch = 0; ch < signal.numChannels; ++ch)
    {
        filter.setTaps(fir[ch], fir.numSamples);
        filter.filter(signal[ch], signal.numSamples, filtered[ch]);
    }
    return filtered;
}

} // namespace kelm::audio
