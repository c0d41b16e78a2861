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

#include <atomic>
#include <cstddef>
#include <list>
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

// Builds response sets and keeps, for the next builds, the noise bursts of the models, room sizes, layouts
// and sample rates built last (so a change of the level, the reverberation time or the post equaliser draws
// no noise, and neither does automation that moves the model or the room size among a few values), the post
// equaliser's FIR with its spectrum for the last post-equaliser settings, and the transformed frames of the
// last unfiltered responses (so a change of the post equaliser alone builds and transforms no response
// again). The unfiltered responses themselves are never kept whole: each channel is built in a scratch
// buffer and used while it is in the cache. One thread at a time.
//
// The kept bursts take at most burstCacheBytes, the least recently used going first; the bursts of the build
// under way are kept whatever their size (at 8 x 8 channels and 192 kHz one plate model at the largest room
// alone takes about 65 MiB).
class EarlyReflectionBuilder
{
  public:
    // The bursts of about three models at 8 x 8 channels, 48 kHz and the largest room; of one at 192 kHz.
    static constexpr std::size_t defaultBurstCacheBytes = std::size_t{32} << 20;

    EarlyReflectionBuilder() = default;
    // Takes the post-equaliser magnitude from `magnitude`, which the owner also uses on a finer grid.
    explicit EarlyReflectionBuilder(PostEqualizerMagnitude& magnitude) : firMagnitude(&magnitude) {}
    EarlyReflectionBuilder(const EarlyReflectionBuilder&) = delete;
    EarlyReflectionBuilder& operator=(const EarlyReflectionBuilder&) = delete;

    // As buildEarlyReflections and buildUnfilteredEarlyReflections, and also an empty optional as soon as
    // *abandon reads true: the build then stops before the next channel of noise or of a response, within
    // milliseconds even at 8 x 8 channels, 192 kHz and the largest room. A caller that passes a flag tells
    // an abandoned build from a model index outside the table by reading the flag. What an abandoned build
    // leaves is never taken for finished work: the next build of the same settings gives the full set.
    std::optional<std::vector<Signal<float>>> build(const EarlyReflectionSettings& settings,
                                                    const ChannelConfiguration& input,
                                                    const ChannelConfiguration& output,
                                                    const std::atomic<bool>* abandon = nullptr);
    std::optional<std::vector<Signal<float>>> buildUnfiltered(const EarlyReflectionSettings& settings,
                                                              const ChannelConfiguration& input,
                                                              const ChannelConfiguration& output,
                                                              const std::atomic<bool>* abandon = nullptr);

    // Bounds the kept bursts (defaultBurstCacheBytes until then) and lets go of the oldest beyond it.
    void setBurstCacheBytes(std::size_t bytes);
    // Keeps only the bursts of the last build (what a run of changes cached is of no use once it stops).
    void releaseOlderBursts();

  private:
    // The noise bursts of one model, room size and pair of configurations, with the bytes of their samples.
    struct BurstSet
    {
        int erType = 0;
        float roomSize = 0.0f;
        ChannelConfiguration input;
        ChannelConfiguration output;
        std::vector<Signal<float>> bursts;
        std::size_t bytes = 0;
    };

    // A response set of the unfiltered responses' shape whose channels writeChannel(output, input, samples,
    // length, destination) writes: each unfiltered channel is built in turn, output by output, in one scratch
    // buffer and handed over with its place in the set. Empty optional when erType names no model or the
    // build was abandoned.
    template <typename WriteChannel>
    std::optional<std::vector<Signal<float>>> buildChannels(const EarlyReflectionSettings& settings,
                                                            const ChannelConfiguration& input,
                                                            const ChannelConfiguration& output,
                                                            const std::atomic<bool>* abandon,
                                                            WriteChannel&& writeChannel);
    // The bursts of every input speaker and tap of the model, input-major, from the cache or drawn and made
    // the most recent entry; null when the build was abandoned while drawing them (nothing is kept then).
    const std::vector<Signal<float>>* bursts(const EarlyReflectionSettings& settings,
                                             const ChannelConfiguration& input,
                                             const ChannelConfiguration& output,
                                             const std::atomic<bool>* abandon);
    // Lets go of the least recently used burst sets until the rest fit `bound` bytes or one is left.
    void trimBurstCache(std::size_t bound);
    void setPostEqualizer(const PostEqualizerSettings& settings, double sampleRate);
    // Whether the last responses built (and the frames made of them) are those of these settings and layouts.
    bool responsesCurrent(const EarlyReflectionSettings& settings, const ChannelConfiguration& input,
                           const ChannelConfiguration& output) const;
    // Whether `frames` hold those responses' frames for the current FIR.
    bool framesFit() const;

    // Most recently used first; a list, so that the set a build reads stays where it is while others go.
    std::list<BurstSet> burstCache;
    std::size_t burstCacheBytes = defaultBurstCacheBytes;
    std::size_t burstCacheUsed = 0;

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
