/*
 * Supplies the defaults for a processor with no parameters and no latency: prepare copies both
 * configurations into the public members without checking them, and parameter calls throw until a
 * subclass overrides them.
 */
#include "dsp/signal/base_audio_processor.h"

#include <stdexcept>

namespace kelm::audio
{

bool BaseAudioProcessor::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    inputConfiguration = input;
    outputConfiguration = output;
    return true;
}

void BaseAudioProcessor::getLatency(LatencyInfo& info)
{
    // Overwrites the whole struct, so nothing from an earlier call survives when the caller reuses
    // it.
    info = LatencyInfo{};
}

void BaseAudioProcessor::getParameterRange(int, float&, float&)
{
    throw std::out_of_range("Parameter index");
}

float BaseAudioProcessor::getParameter(int)
{
    throw std::out_of_range("Parameter index");
}

void BaseAudioProcessor::setParameter(int, float, bool)
{
    throw std::out_of_range("Parameter index");
}

} // namespace kelm::audio
