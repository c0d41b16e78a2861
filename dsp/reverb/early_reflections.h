// Early reflections of the reverberation: the chosen model's taps become one impulse response per output
// speaker, with one channel per input speaker. Every tap is a short burst of enveloped Gaussian noise placed
// at the tap's delay scaled by the room size, delayed further and attenuated by the front-to-back distance
// between input and output speaker, spread over the outputs by the tap's focus and weighted by its level and
// a decay tied to the reverberation time. The finished responses carry the linear-phase post equaliser and
// the early-reflection level.
//
// The build holds no lock: the engine copies the parameters and configurations under its lock, builds here,
// and only takes its early lock to hand the set to its convolver. All noise comes from a seed chain that
// starts at 0, so equal settings, layouts and sample rates give identical responses; an
// EarlyReflectionBuilder keeps what its next build can reuse and gives the same responses as the free
// functions.
#pragma once

#include "dsp/reverb/centred_fir.h"
#include "dsp/reverb/post_equalizer.h"
#include "dsp/signal/channel_configuration.h"
#include "dsp/signal/signal.h"

#include <optional>
#include <vector>

namespace kelm::audio
{

// The parameters an early-reflection build reads, in the processor's units.
struct EarlyReflectionSettings
{
    float reverbTime = 2.0f; // s
    float roomSize = 30.0f;  // %
    float erLevel = 0.0f;    // dB
    int erType = 2;          // model index 0..10
    PostEqualizerSettings postEq;
};

// Builds response sets and keeps, for the next build, the noise bursts of the last model, room size, layouts
// and sample rate (so a change of the level, the reverberation time or the post equaliser draws no noise),
// the post equaliser's FIR with its spectrum for the last post-equaliser settings, and the transformed frames
// of the last unfiltered responses (so a change of the post equaliser alone builds and transforms no
// response again). The unfiltered responses themselves are never kept whole: each channel is built in a
// scratch buffer and used while it is in the cache. One thread at a time.
class EarlyReflectionBuilder
{
  public:
    EarlyReflectionBuilder() = default;
    // Takes the post-equaliser magnitude from `magnitude`, which the owner also uses on a finer grid.
    explicit EarlyReflectionBuilder(PostEqualizerMagnitude& magnitude) : firMagnitude(&magnitude) {}
    EarlyReflectionBuilder(const EarlyReflectionBuilder&) = delete;
    EarlyReflectionBuilder& operator=(const EarlyReflectionBuilder&) = delete;

    // As buildEarlyReflections and buildUnfilteredEarlyReflections.
    std::optional<std::vector<Signal<float>>> build(const EarlyReflectionSettings& settings,
                                                    const ChannelConfiguration& input,
                                                    const ChannelConfiguration& output);
    std::optional<std::vector<Signal<float>>> buildUnfiltered(const EarlyReflectionSettings& settings,
                                                              const ChannelConfiguration& input,
                                                              const ChannelConfiguration& output);

  private:
    // A response set of the unfiltered responses' shape whose channels writeChannel(output, input, samples,
    // length, destination) writes: each unfiltered channel is built in turn, output by output, in one scratch
    // buffer and handed over with its place in the set. Empty optional when erType names no model.
    template <typename WriteChannel>
    std::optional<std::vector<Signal<float>>> buildChannels(const EarlyReflectionSettings& settings,
                                                            const ChannelConfiguration& input,
                                                            const ChannelConfiguration& output,
                                                            WriteChannel&& writeChannel);
    // The bursts of every input speaker and tap of the model, input-major, drawn again only when the model,
    // the room size or a configuration changed.
    const std::vector<Signal<float>>& bursts(const EarlyReflectionSettings& settings,
                                             const ChannelConfiguration& input,
                                             const ChannelConfiguration& output);
    void setPostEqualizer(const PostEqualizerSettings& settings, double sampleRate);
    // Whether the last responses built (and the frames made of them) are those of these settings and layouts.
    bool responsesCurrent(const EarlyReflectionSettings& settings, const ChannelConfiguration& input,
                           const ChannelConfiguration& output) const;
    // Whether `frames` hold those responses' frames for the current FIR.
    bool framesFit() const;

    bool haveBursts = false;
    int burstType = 0;
    float burstRoomSize = 0.0f;
    ChannelConfiguration burstInput;
    ChannelConfiguration burstOutput;
    std::vector<Signal<float>> burstSet;

    bool haveFir = false;
    PostEqualizerSettings firSettings;
    double firRate = 0.0;
    PostEqualizerMagnitude ownMagnitude;
    PostEqualizerMagnitude* firMagnitude = &ownMagnitude;
    RealFft firPlan;
    CentredFir fir;

    // The settings of the last responses built and, output-major, one set of frames of their unfiltered
    // channels: frames[j x inputs + i]. Only the first frameCount are current.
    bool haveResponses = false;
    EarlyReflectionSettings responseSettings;
    ChannelConfiguration responseInput;
    ChannelConfiguration responseOutput;
    AlignedBuffer<float> channelScratch;
    int frameLength = 0;
    std::size_t frameCount = 0;
    bool haveFrames = false;
    std::vector<CentredFir::Frames> frames;
};

// The response set: one signal per output channel, each with one channel per input channel, all of one
// length, ready for the early-reflection convolver. Empty optional when erType names no model: the caller
// keeps the set it has. The sample rate is the input configuration's.
std::optional<std::vector<Signal<float>>> buildEarlyReflections(const EarlyReflectionSettings& settings,
                                                                const ChannelConfiguration& input,
                                                                const ChannelConfiguration& output);

// The same set before the post-equaliser filtering and the final level: every burst at its place. A seam for
// the tests of burst placement and gains.
std::optional<std::vector<Signal<float>>>
buildUnfilteredEarlyReflections(const EarlyReflectionSettings& settings, const ChannelConfiguration& input,
                                const ChannelConfiguration& output);

// One tap's noise burst for input speaker inputIndex: output.numChannels channels of trunc(fadeIn x fs) +
// trunc(fadeOut x fs) samples, rising from -24 dB and falling back towards it ten times more slowly, with
// each output channel weighted by the focus gain. Reads and advances seed.
Signal<float> makeEarlyReflectionBurst(const ChannelConfiguration& input, const ChannelConfiguration& output,
                                       int inputIndex, float fadeInSeconds, float fadeOutSeconds, float focus,
                                       int& seed);

// The longest response of any model at the largest room, at a sample rate.
int longestEarlyReflectionLength(double sampleRate);

// Length of the linear-phase post-equaliser FIR of the responses: the power of two nearest fs / 25.
int earlyReflectionFirLength(double sampleRate);

// Every channel of signal filtered by the same-numbered channel of fir, with (fir length - 1) / 2 samples of
// delay taken off; the result has the signal's shape.
Signal<float> applyFir(const Signal<float>& signal, const Signal<float>& fir);

} // namespace kelm::audio
