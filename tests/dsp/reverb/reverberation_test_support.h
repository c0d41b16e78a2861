// Helpers for the reverberation processor's tests: layouts, test signals and measurements.
#pragma once

#include "dsp/reverb/reverberation.h"
#include "signal/signal_test_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelm::audio::test
{

// Routing does not depend on the sample rate; a low one keeps each prepare's decorrelator small, which the
// sanitizer build notices.
constexpr double mappingRate = 8000.0;

inline SpeakerPosition speaker(float x, float y, int kind = ordinarySpeaker)
{
    return SpeakerPosition{x, y, 0.0f, kind, -1.0f};
}

// A configuration of the given speakers at a sample rate.
inline ChannelConfiguration configuration(const std::vector<SpeakerPosition>& speakers,
                                          double sampleRate = 48000.0)
{
    ChannelConfiguration c(static_cast<int>(speakers.size()), sampleRate);
    c.speakers = speakers;
    return c;
}

// numChannels x numSamples of silence with a unit impulse at sample `at` of every channel in `channels`
// (all channels when empty).
inline Signal<float> impulse(int numChannels, int numSamples, int at = 0, std::vector<int> channels = {})
{
    Signal<float> s(numChannels, numSamples, 0.0f);
    if (channels.empty())
        for (int ch = 0; ch < numChannels; ++ch)
            channels.push_back(ch);
    for (int ch : channels)
        s[ch][at] = 1.0f;
    return s;
}

// Largest absolute sample over all channels; NaN when any sample is not finite.
inline float peakOf(const Signal<float>& s)
{
    float peak = 0.0f;
    for (int ch = 0; ch < s.numChannels; ++ch)
        for (int i = 0; i < s.numSamples; ++i)
        {
            if (!std::isfinite(s[ch][i]))
                return std::nanf("");
            peak = std::max(peak, std::fabs(s[ch][i]));
        }
    return peak;
}

inline float peakOfChannel(const Signal<float>& s, int ch)
{
    float peak = 0.0f;
    for (int i = 0; i < s.numSamples; ++i)
        peak = std::max(peak, std::fabs(s[ch][i]));
    return peak;
}

// Every parameter that lengthens or strengthens the reverberation at its limit together: the longest and
// most boosted decay, the largest room, the highest levels and gains, the widest bands, full modulation.
inline void setLongestAndLoudest(Reverberation& reverb)
{
    for (int index : {Reverberation::DryLevel, Reverberation::ReverbLevel, Reverberation::ReverbTime,
                      Reverberation::LowBoost, Reverberation::CrossOverFreq, Reverberation::CutOffFreq,
                      Reverberation::RoomSize, Reverberation::ModulationDepth, Reverberation::ERLevel,
                      Reverberation::PostLSGain, Reverberation::PostHSGain, Reverberation::PostLPCutOff})
        reverb.setParameter(index, Reverberation::rows[static_cast<size_t>(index)].maximum, false);
    reverb.setParameter(Reverberation::PostHPCutOff,
                        Reverberation::rows[Reverberation::PostHPCutOff].minimum, false);
    reverb.update();
}

// Runs blocks of `blockLength` through the processor: the first holds `first`'s samples (the rest zeros).
inline std::vector<Signal<float>> runBlocks(Reverberation& reverb, const Signal<float>& first, int numBlocks)
{
    std::vector<Signal<float>> out;
    const int n = first.numSamples;
    for (int b = 0; b < numBlocks; ++b)
        out.push_back(reverb.process(b == 0 ? first : Signal<float>(first.numChannels, n, 0.0f)));
    return out;
}

} // namespace kelm::audio::test
