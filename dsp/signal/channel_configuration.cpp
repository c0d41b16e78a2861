/*
 * Builds the speaker list for a channel count: the constructor stores count and rate unchecked and
 * takes the positions from a fixed table, in which a position's index is its channel number.
 */
#include "dsp/signal/channel_configuration.h"

namespace kelm::audio
{

namespace
{

constexpr SpeakerPosition L{-1.0f, 1.0f, 0.0f, ordinarySpeaker, -1.0f};
constexpr SpeakerPosition R{1.0f, 1.0f, 0.0f, ordinarySpeaker, -1.0f};
constexpr SpeakerPosition C{0.0f, 1.0f, 0.0f, ordinarySpeaker, -1.0f};
constexpr SpeakerPosition LFE{0.0f, 0.0f, 0.0f, lfeSpeaker, -1.0f};
constexpr SpeakerPosition Ls{-1.0f, -1.0f, 0.0f, ordinarySpeaker, -1.0f};
constexpr SpeakerPosition Rs{1.0f, -1.0f, 0.0f, ordinarySpeaker, -1.0f};
constexpr SpeakerPosition Sl{-1.0f, 0.0f, 0.0f, ordinarySpeaker, -1.0f};
constexpr SpeakerPosition Sr{1.0f, 0.0f, 0.0f, ordinarySpeaker, -1.0f};

std::vector<SpeakerPosition> defaultLayout(int numChannels)
{
    switch (numChannels)
    {
    // A single channel gets C with the ordinary kind, not monoSpeaker.
    case 1:
        return {C};
    case 2:
        return {L, R};
    case 3:
        return {L, R, LFE};
    case 4:
        return {L, R, Ls, Rs};
    case 5:
        return {L, R, C, Ls, Rs};
    case 6:
        return {L, R, C, LFE, Ls, Rs};
    case 7:
        return {L, R, C, Ls, Rs, Sl, Sr};
    case 8:
        return {L, R, C, LFE, Ls, Rs, Sl, Sr};
    default:
        // Nine channels give nine default positions of kind unrecognisedSpeaker; zero or a
        // negative count gives an empty list, since casting -1 to size_t would request a huge
        // vector.
        return std::vector<SpeakerPosition>(numChannels > 0 ? static_cast<std::size_t>(numChannels) : 0u);
    }
}

} // namespace

ChannelConfiguration::ChannelConfiguration(int channels, double rate)
    : numChannels(channels), sampleRate(rate), speakers(defaultLayout(channels))
{
}

} // namespace kelm::audio
