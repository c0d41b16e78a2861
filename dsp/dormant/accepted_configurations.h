// Which configurations the dormant processors' prepare takes.
#pragma once

#include "dsp/signal/channel_configuration.h"

namespace kelm::audio
{

// Channel by channel processing: as many channels out as in, one sample rate on both sides, and that rate
// one every processor takes (isSupportedSampleRate).
bool isAcceptedPair(const ChannelConfiguration& input, const ChannelConfiguration& output);

} // namespace kelm::audio
