// Channel routing by speaker position: the send into the internal reverb
// channels (front-left, front-right, rear-left, rear-right), the return to the
// output speakers, the dry path, and stereo spread.
#include "dsp/reverb/channel_routing.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{

namespace
{

// Every field is compared exactly, with no tolerance, so a layout speaker matches only if it
// carries the same coordinates, kind and w bit for bit.
bool samePosition(const SpeakerPosition& a, const SpeakerPosition& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.kind == b.kind && a.w == b.w;
}

// Speakers of other kinds keep all-zero send and return weights and are left alone by stereo
// spread; the dry path does not ask this and can still carry them.
bool takesPartInReverb(const SpeakerPosition& p)
{
    return p.kind == ordinarySpeaker || p.kind == monoSpeaker;
}

// These serve as match targets for samePosition, so the kind and the w of -1 count as much as the
// coordinates.
const SpeakerPosition frontLeft{-1.0f, 1.0f, 0.0f, ordinarySpeaker, -1.0f};
const SpeakerPosition frontRight{1.0f, 1.0f, 0.0f, ordinarySpeaker, -1.0f};

// Panning weights of a speaker for the reverb channels, in float as the routing
// has always computed them.
std::array<float, ChannelRouting::maxReverbChannels> panningWeights(const SpeakerPosition& p,
                                                                    int numReverbChannels)
{
    // Maps x and y from [-1, 1] to [0, 1]; outside that range one of the square roots below would
    // take a negative number. With four channels the squared weights sum to 1, so a speaker's
    // power is kept wherever it stands. Front left (-1, 1) gives gx = 0, gy = 1 and weights {1, 0,
    // 0, 0}; a centre at (0, 1) gives about 0.707 to each front channel.
    const float gx = (p.x + 1.0f) * 0.5f;
    const float gy = (p.y + 1.0f) * 0.5f;
    const float left = std::sqrt(1.0f - gx);
    const float right = std::sqrt(gx);
    const float front = std::sqrt(gy);
    const float rear = std::sqrt(1.0f - gy);
    std::array<float, ChannelRouting::maxReverbChannels> weights{};
    weights[0] = front * left;
    if (numReverbChannels >= 2)
        weights[1] = front * right;
    // With fewer than four channels the rear share is dropped, not folded into the front: a
    // speaker at y = -1 then has weight 0 everywhere.
    if (numReverbChannels >= 4)
    {
        weights[2] = rear * left;
        weights[3] = rear * right;
    }
    return weights;
}

// destination += weight x source: the product rounded to float, then the sum, as a scaled copy and an add
// would give (no fused multiply-add), without the copy.
void addScaled(const float* source, float weight, float* destination, int numSamples)
{
    for (int j = 0; j < numSamples; ++j)
    {
        const float product = source[j] * weight;
        destination[j] += product;
    }
}

} // namespace

// The channel counts are clamped to the fixed tables, but reverbChannels is taken as given and
// must not exceed maxReverbChannels, since the mixes index the weights by it.
ChannelRouting::ChannelRouting(const ChannelConfiguration& input, const ChannelConfiguration& output,
                               bool mapsChannels, int reverbChannels)
    : numInputs(std::min(input.numChannels, maxChannels)),
      numOutputs(std::min(output.numChannels, maxChannels)), numReverbChannels(reverbChannels),
      mapChannels(mapsChannels)
{
    // The member's own initialiser leaves zeros, which would mean input 0, so silence has to be
    // set explicitly.
    dryInputForOutput.fill(-1);

    const auto speakerOf = [](const ChannelConfiguration& c, int i)
    {
        // A configuration may count more channels than it lists speakers; the surplus ones get a
        // default position.
        return static_cast<size_t>(i) < c.speakers.size() ? c.speakers[static_cast<size_t>(i)]
                                                          : SpeakerPosition{};
    };

    for (int i = 0; i < numInputs; ++i)
    {
        const SpeakerPosition in = speakerOf(input, i);
        // Without this skip, two unrecognised speakers with equal fields would count as a match.
        if (in.kind == unrecognisedSpeaker)
            continue;
        for (int o = 0; o < numOutputs; ++o)
        {
            const SpeakerPosition out = speakerOf(output, o);
            const bool reaches = in.kind == monoSpeaker
                                     ? samePosition(out, frontLeft) || samePosition(out, frontRight)
                                     : samePosition(out, in);
            // A later input overwrites an earlier one: with mono as input 0 and front left as
            // input 1, the left output carries input 1 and the right one input 0.
            if (reaches)
                dryInputForOutput[static_cast<size_t>(o)] = i;
        }
    }

    // One input into two to four outputs is a mono source, whatever the host
    // calls its speaker: its dry signal belongs on the front left and right
    // outputs (a centre or unnamed speaker matches no output there).
    if (numInputs == 1 && numOutputs >= 2 && numOutputs <= 4)
    {
        bool found = false;
        for (int o = 0; o < numOutputs; ++o)
        {
            const SpeakerPosition out = speakerOf(output, o);
            if (samePosition(out, frontLeft) || samePosition(out, frontRight))
            {
                dryInputForOutput[static_cast<size_t>(o)] = 0;
                found = true;
            }
        }
        // No front pair in the layout: the first two outputs stand in for it. Both indices exist
        // because numOutputs is at least 2 here.
        if (!found)
            dryInputForOutput[0] = dryInputForOutput[1] = 0;
    }

    for (int i = 0; i < numInputs; ++i)
    {
        const SpeakerPosition in = speakerOf(input, i);
        if (takesPartInReverb(in))
            sendWeights[static_cast<size_t>(i)] = panningWeights(in, numReverbChannels);
    }
    for (int o = 0; o < numOutputs; ++o)
    {
        const SpeakerPosition out = speakerOf(output, o);
        spreadOutput[static_cast<size_t>(o)] = takesPartInReverb(out);
        if (takesPartInReverb(out))
            returnWeights[static_cast<size_t>(o)] = panningWeights(out, numReverbChannels);
    }
}

Signal<float> ChannelRouting::mapDryToOutput(const Signal<float>& input) const
{
    if (!mapChannels)
        return input;
    const int n = input.numSamples;
    Signal<float> result(numOutputs, n);
    mapDryInto(input, result);
    return result;
}

// Does not look at mapChannels; a caller that wants the pass-through must test it, as
// mapDryToOutput does. Output needs numOutputs channels of at least the input's length.
void ChannelRouting::mapDryInto(const Signal<float>& input, const Signal<float>& output) const
{
    const int n = input.numSamples;
    for (int o = 0; o < numOutputs; ++o)
    {
        const int i = dryInputForOutput[static_cast<size_t>(o)];
        // The signal may have fewer channels than the layout promised, in which case the output is
        // silent.
        if (i >= 0 && i < input.numChannels)
            vp_copy_f32(input[i], output[o], n);
        else
            vp_fill_f32(0.0f, output[o], n);
    }
}

Signal<float> ChannelRouting::mixToReverbChannels(const Signal<float>& input) const
{
    if (!mapChannels)
        return input;
    Signal<float> result;
    mixToReverbInto(input, result);
    return result;
}

void ChannelRouting::mixToReverbInto(const Signal<float>& input, Signal<float>& result) const
{
    const int n = input.numSamples;
    // Reused storage may hold the previous block, and the mix below accumulates, so every channel
    // is cleared first.
    result.resize(numReverbChannels, n);
    for (int ch = 0; ch < numReverbChannels; ++ch)
        vp_fill_f32(0.0f, result[ch], n);
    for (int i = 0; i < std::min(numInputs, input.numChannels); ++i)
        for (int ch = 0; ch < numReverbChannels; ++ch)
        {
            const float w = sendWeights[static_cast<size_t>(i)][static_cast<size_t>(ch)];
            // Weights are products of square roots and so not negative; this skips only passes
            // that would add nothing.
            if (w > 0.0f)
                addScaled(input[i], w, result[ch], n);
        }
}

Signal<float> ChannelRouting::mixFromReverbChannels(const Signal<float>& late) const
{
    Signal<float> result;
    mixFromReverbInto(late, result);
    return result;
}

// Unlike the send, the return has no pass-through: it applies the weights even when channels are
// not mapped.
void ChannelRouting::mixFromReverbInto(const Signal<float>& late, Signal<float>& result) const
{
    const int n = late.numSamples;
    result.resize(numOutputs, n);
    for (int o = 0; o < numOutputs; ++o)
        vp_fill_f32(0.0f, result[o], n);
    for (int o = 0; o < numOutputs; ++o)
        for (int ch = 0; ch < std::min(numReverbChannels, late.numChannels); ++ch)
        {
            const float w = returnWeights[static_cast<size_t>(o)][static_cast<size_t>(ch)];
            if (w > 0.0f)
                addScaled(late[ch], w, result[o], n);
        }
}

Signal<float> ChannelRouting::applyStereoSpread(const Signal<float>& wet, float spread) const
{
    if (wet.numChannels <= 0)
        return wet;
    // spreadInPlace writes through a const Signal, so the clone is what keeps the caller's samples
    // intact.
    Signal<float> result = wet.clone();
    Signal<float> mid;
    spreadInPlace(result, spread, mid);
    return result;
}

// Needs at least one channel, which both callers check first, and a mid that shares no storage
// with wet.
void ChannelRouting::mixMid(const Signal<float>& wet, Signal<float>& mid) const
{
    const int numChannels = wet.numChannels;
    const int n = wet.numSamples;
    mid.resize(1, n);
    vp_copy_f32(wet[0], mid[0], n);
    for (int ch = 1; ch < numChannels; ++ch)
        if (spreads(ch))
            vp_add_inplace_f32(wet[ch], mid[0], n);
    // The divisor counts all wet channels. For two uncorrelated channels of equal power the mid
    // keeps that power; two identical ones at 1 give 2 x 0.707 = 1.414.
    vp_mul_scalar_inplace_f32(std::sqrt(1.0f / static_cast<float>(numChannels)), mid[0], n);
}

void ChannelRouting::spreadInPlace(const Signal<float>& wet, float spread, Signal<float>& mid) const
{
    const int numChannels = wet.numChannels;
    const int n = wet.numSamples;
    if (numChannels <= 0)
        return;
    // The mid must be complete before any channel is overwritten. With left 1, right 0 and spread
    // 0.5, mid is 0.707, scaled to 0.354, and the channels become 0.854 and 0.354.
    mixMid(wet, mid);
    vp_mul_scalar_inplace_f32(1.0f - spread, mid[0], n);
    for (int ch = 0; ch < numChannels; ++ch)
        if (spreads(ch))
        {
            vp_mul_scalar_inplace_f32(spread, wet[ch], n);
            vp_add_inplace_f32(mid[0], wet[ch], n);
        }
}

void ChannelRouting::spreadInPlace(const Signal<float>& wet, const float* spread, Signal<float>& mid) const
{
    const int numChannels = wet.numChannels;
    const int n = wet.numSamples;
    if (numChannels <= 0)
        return;
    // mid + spread (wet - mid): the same mix as a constant spread, sample by sample.
    mixMid(wet, mid);
    // Here mid stays unscaled, as the subtraction and the final addition both need it whole. Left
    // 1 with mid 0.707 and spread 0.5 gives 0.293, 0.146, then 0.854. At spread 1 the result can
    // differ from wet by rounding.
    for (int ch = 0; ch < numChannels; ++ch)
        if (spreads(ch))
        {
            vp_sub_inplace_f32(mid[0], wet[ch], n);
            vp_mul_inplace_f32(spread, wet[ch], n);
            vp_add_inplace_f32(mid[0], wet[ch], n);
        }
}

} // namespace kelm::audio
