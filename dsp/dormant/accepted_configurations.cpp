/*
 * Checking the input's rate alone is enough, since the equality before it covers the output's too.
 */
#include "dsp/dormant/accepted_configurations.h"

namespace kelm::audio
{

bool isAcceptedPair(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    return input.numChannels == output.numChannels && input.sampleRate == output.sampleRate &&
           isSupportedSampleRate(input.sampleRate);
}

} // namespace kelm::audio
