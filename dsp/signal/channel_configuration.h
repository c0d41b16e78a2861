// Speaker positions and channel configurations: the per-channel records on which all channel routing rests.
#pragma once

#include <cstddef>
#include <vector>

namespace kelm::audio
{

enum SpeakerKind
{
    ordinarySpeaker = 0, // a full-range speaker at its position
    monoSpeaker = 1, // the channel of a mono layout; its dry signal feeds the front left and right outputs
    lfeSpeaker = 2,  // no reverberation, no early reflections, untouched by stereo spread
    unrecognisedSpeaker = 3, // left out of every routing; also the kind of an unset position
};

struct SpeakerPosition
{
    float x = 0.0f; // -1 left, 0 centre, +1 right
    float y = 0.0f; // +1 front, 0 side, -1 rear
    float z = 0.0f; // 0 horizontal plane, +1 top
    int kind = unrecognisedSpeaker;
    float w = -1.0f; // -1 in every position the system builds; it only takes part in equality

    // All five fields, the coordinates compared as floats.
    friend bool operator==(const SpeakerPosition&, const SpeakerPosition&) = default;
};

// The sample rates every processor's prepare takes, both ends included. Below 10 Hz the reverberation's
// 0.1 s decorrelation filters have no taps; above 768 kHz (four times 192 kHz) the lines, frames and filters
// sized by the rate would take gigabytes and their set-up minutes.
inline constexpr double minSampleRate = 10.0;
inline constexpr double maxSampleRate = 768000.0;

// False for NaN as for every rate outside the range above.
constexpr bool isSupportedSampleRate(double rate)
{
    return rate >= minSampleRate && rate <= maxSampleRate;
}

struct ChannelConfiguration
{
    // Empty: 0 channels, sample rate 0, no speakers.
    ChannelConfiguration() = default;

    // The default layout for 1 to 8 channels (1: C; 2: L R; 3: L R LFE; 4: L R Ls Rs; 5: L R C Ls Rs;
    // 6: L R C LFE Ls Rs; 7: L R C Ls Rs Sl Sr; 8: L R C LFE Ls Rs Sl Sr), unset positions for any other
    // count.
    ChannelConfiguration(int numChannels, double sampleRate);

    // Same length and equal position by position.
    bool hasEqualLayout(const ChannelConfiguration& other) const { return speakers == other.speakers; }

    int numChannels = 0;
    double sampleRate = 0.0;
    std::vector<SpeakerPosition> speakers;
};

} // namespace kelm::audio
