// Channel routing by speaker position: the send into the internal reverb channels (front-left, front-right,
// rear-left, rear-right), the return to the output speakers, the dry path, and stereo spread.
#pragma once

#include "dsp/signal/channel_configuration.h"
#include "dsp/signal/signal.h"

#include <array>

namespace kelm::audio
{

// Plain data derived from two speaker layouts, so that the processor can copy it under a lock at the start
// of a block and a concurrent prepare never changes it under a running block. Copies share nothing.
class ChannelRouting
{
  public:
    static constexpr int maxChannels = 8;
    static constexpr int maxReverbChannels = 4;

    ChannelRouting() = default;
    // mapChannels false: the dry path and the send pass the input through unchanged.
    ChannelRouting(const ChannelConfiguration& input, const ChannelConfiguration& output, bool mapChannels,
                   int numReverbChannels);

    int getNumInputs() const { return numInputs; }
    int getNumOutputs() const { return numOutputs; }
    int getNumReverbChannels() const { return numReverbChannels; }
    bool isMappingChannels() const { return mapChannels; }

    // The dry path (the input itself when channels are not mapped), the send and return mixes, and stereo
    // spread (spread 0 is every spread speaker at the mid signal, 1 leaves them unchanged), as new signals.
    Signal<float> mapDryToOutput(const Signal<float>& input) const;
    Signal<float> mixToReverbChannels(const Signal<float>& input) const;
    Signal<float> mixFromReverbChannels(const Signal<float>& late) const;
    Signal<float> applyStereoSpread(const Signal<float>& wet, float spread) const;

    // The same into a caller's storage, for the audio thread. The dry mapping writes numOutputs x input's
    // length into output, silence where no input reaches; the mixes resize result (storage reused when large
    // enough); the spread works in wet's own storage with mid as a work buffer.
    void mapDryInto(const Signal<float>& input, const Signal<float>& output) const;
    void mixToReverbInto(const Signal<float>& input, Signal<float>& result) const;
    void mixFromReverbInto(const Signal<float>& late, Signal<float>& result) const;
    void spreadInPlace(const Signal<float>& wet, float spread, Signal<float>& mid) const;
    // As spreadInPlace with a spread per sample (wet.numSamples values): a spread that glides.
    void spreadInPlace(const Signal<float>& wet, const float* spread, Signal<float>& mid) const;

  private:
    bool spreads(int channel) const { return channel < maxChannels && spreadOutput[static_cast<size_t>(channel)]; }
    // The mid signal every spread speaker narrows towards, into mid's first channel.
    void mixMid(const Signal<float>& wet, Signal<float>& mid) const;

    int numInputs = 0;
    int numOutputs = 0;
    int numReverbChannels = 0;
    bool mapChannels = false;
    // Dry path: for each output, the input whose samples it carries (the last one in input order that
    // reaches it), or -1 for silence.
    std::array<int, maxChannels> dryInputForOutput{};
    // Send and return weights per speaker and reverb channel; 0 where the speaker takes no part.
    std::array<std::array<float, maxReverbChannels>, maxChannels> sendWeights{};
    std::array<std::array<float, maxReverbChannels>, maxChannels> returnWeights{};
    // Outputs that stereo spread narrows (ordinary and mono speakers).
    std::array<bool, maxChannels> spreadOutput{};
};

} // namespace kelm::audio
