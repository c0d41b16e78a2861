// The multichannel reverberation processor: early reflections by convolution, a late tail from a 16-line
// feedback delay network per internal channel, delay modulation, a decorrelating post equaliser, one
// pre-delay for both wet parts, stereo spread and the ramped mix of dry and wet signal.
//
// Threads and locks (the contract every caller relies on; the ThreadSanitizer test exercises exactly this):
//   - setParameter: any thread, the audio thread included. Takes no lock: it stores the value (every
//     parameter is a relaxed atomic), then the rebuild schedule (rebuild_schedule.h) draws a serial and marks
//     the parts the change touches with it (atomic serials). process follows the pre-delay and the
//     modulation from the values at the start of each block; everything else is left to update, so
//     setParameter allocates nothing and never waits.
//   - update: builds the marked parts from one snapshot of the values and hands them over, without a lock
//     process takes (the serials and values are atomics; rebuildLock keeps a prepare from replacing the
//     configurations meanwhile). In real time (setRealtime(true), update on the worker) they are staged, also
//     before a stream's first block: primed, brought up to the stream and taken by process at a block
//     boundary without waiting, fading over responseFadeSeconds. Offline they are loaded at once under the
//     audio path's locks before a stream's first block (and in prepare), and queued after it: process takes
//     them at its next block and primes them there, so the result depends only on the stream, never on
//     timing.
//   - process: the host's audio thread. Takes lateLock at the start of a block (routing snapshot, a block
//     longer than prepared), earlyLock around the early-reflection convolution, lateLock around the late path
//     and the pre-delay. Only process itself, prepare and reset (which hosts never run with process) and the
//     queries below take them; the worker never does in real time, and the switching parts' hand-over locks
//     process only tries. So in real time the audio thread never waits on the worker, at a stream's first
//     block neither: settings made before it arrive as any other change, crossfaded in.
//   - Offline process first puts every pending change in force itself (bringUpToDate): it stops the
//     worker's stages and abandons its build, takes rebuildLock, sets aside what the worker staged and runs
//     update; at a stream's first block the result is loaded, in force from its first sample. A host that
//     renders faster than real time without saying so is switched to offline by the plug-in, so its exports
//     are those of a host that says so.
//   - stopUpdating (a suspend, a prepare, a switch to offline): a build under way returns within a few
//     milliseconds, leaving its parts to the next update.
//   - update, prepare, reset: rebuildLock serialises them, so two rebuilds never share the decorrelator's
//     plan and buffers and a rebuild never loads responses computed for configurations a prepare has
//     replaced. prepare and reset hold lateLock throughout.
//   - Lock order everywhere: rebuildLock, then lateLock, then earlyLock.
//   - getParameter, getParameterRange, the dirty flags and the decay and post-equaliser queries take no lock
//     process takes.
// This header is the interface the plug-in and the editor build against; the engine's sources join the
// library once the signal, filter and convolver headers it includes are in the tree.
#pragma once

#include "dsp/convolver/switching_convolver.h"
#include "dsp/filters/decorrelator.h"
#include "dsp/filters/modulation_stage.h"
#include "dsp/reverb/channel_routing.h"
#include "dsp/reverb/delay_network.h"
#include "dsp/reverb/switching_network.h"
#include "dsp/reverb/early_reflections.h"
#include "dsp/reverb/post_equalizer.h"
#include "dsp/reverb/rebuild_schedule.h"
#include "dsp/reverb/reverberation_parameters.h"
#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/signal.h"
#include "dsp/signal/delay.h"
#include "dsp/signal/glide.h"
#include "dsp/signal/usable_samples.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kelm::audio
{

class Reverberation : public BaseAudioProcessor, public ReverbParameters
{
  public:
    // Parameter indices (Reverberation::DryLevel ...), ranges and defaults: ReverbParameters::rows.

    static constexpr int numLines = DelayNetwork::numLines;
    static constexpr int maxReverbChannels = DelayNetwork::maxChannels;
    static constexpr int maxChannels = ChannelRouting::maxChannels;
    static_assert(ChannelRouting::maxReverbChannels == DelayNetwork::maxChannels);
    // The largest input sample magnitude process takes; beyond it, as for NaN and infinity, a sample counts
    // as silence (the rule of every processor: usable_samples.h).
    static constexpr float maxInputLevel = maxUsableMagnitude;

    Reverberation();
    ~Reverberation() override;

    Reverberation(const Reverberation&) = delete;
    Reverberation& operator=(const Reverberation&) = delete;

    // ---- BaseAudioProcessor ---------------------------------------------------------------------------

    // Refuses (false, nothing changed) when the two sample rates differ, when the rate is not supported
    // (isSupportedSampleRate), and when a side has more than maxChannels channels.
    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    // Throw std::out_of_range("Parameter index") for an index outside 0..25, before any lock is taken.
    void getParameterRange(int index, float& minimum, float& maximum) override;
    float getParameter(int index) override;
    // Clamps to the range; a value that is not finite is ignored (the parameter keeps its value).
    void setParameter(int index, float value, bool updateNow) override;
    void update() override;
    void setRealtime(bool realtime) override;
    void stopUpdating() override;
    // The switching convolvers keep their retired responses' storage for the next change to build in, and
    // the early reflections' builder the noise bursts of recent models and rooms; this frees both (the
    // worker, once changes stop).
    void releaseSpareStorage() override;
    bool builtInLastBlock() const override { return schedule.builtInLastBlock(); }
    // Test seam: every rebuild calls `hook` on its thread once it has taken the marks of the changes it
    // builds and before it builds them, holding rebuildLock (a hook that blocks holds the build there). Set
    // it while no rebuild runs; an empty function removes it.
    void setBuildHook(std::function<void()> hook) { buildHook = std::move(hook); }
    bool isRealtime() const { return schedule.isRealtime(); }
    // A rebuilt set waits for process or fades in (real-time hand-over).
    bool isSwitchingResponses();
    // Rebuilt early-reflection and post-equaliser sets that process has taken in real time so far.
    int getResponseHandOvers() const { return earlyConvolver.getHandOvers() + postEqConvolver.getHandOvers(); }
    // Clears every signal state, the feedback network's lines included; parameters and flags stay.
    void reset() override;
    // A sample that is not finite or beyond maxInputLevel counts as silence, in the dry path as in the wet
    // one: the output and the state stay finite whatever the host sends.
    Signal<float> process(const Signal<float>& block) override;

    // ---- Queries ---------------------------------------------------------------------------------------

    // Reverberation time in seconds at a frequency in Hz, from the same line gain and filters the network
    // runs (line 0), for the editor's decay graph.
    float getDecayTime(float frequency);

    // The post equaliser's linear magnitude at numBins frequencies from 0 Hz to half the sample rate.
    Signal<float> getPostEqualizerMagnitude(int numBins);

    bool isEarlyDirty();
    bool isPostEqDirty();
    int getNumReverbChannels();
    bool isMappingChannels();
    int getConvolverBlockSize();
    float getSilenceSeconds() const { return silenceSeconds.load(std::memory_order_relaxed); }
    // Samples held by the delay line of line `line` in reverb channel `channel` (0 when the line is empty).
    int getLineLength(int line, int channel);
    float getLineGain(int line);
    FilterCoefficients getShelfCoefficients(int line);
    FilterCoefficients getLowPassCoefficients(int line);
    int getPreDelayTarget();
    int getPreDelayMaximum();

    // A copy of the routing prepare derived from the speaker positions (the dry path, the send and return
    // mixes, stereo spread).
    ChannelRouting getRouting();
    // The late reverberation of a send block (numReverbChannels channels) through the network as process
    // runs it, without modulation; the network's state advances.
    Signal<float> processLateReverb(const Signal<float>& send);

  private:
    // The modulation settings from the parameters (process's thread at the start of a block, or prepare): a
    // new depth or rate glides, depth 0 crossfades the stage out. `settle`: before the first sound since a
    // reset the new settings hold at once (the stage's history is silence, nothing to fade from).
    void followModulation(bool settle);
    // The pre-delay from the parameter (process's thread, or prepare); a change crosses over in
    // responseFadeSeconds, or, with `settle` (before the first sound since a reset), holds from the next
    // sample (the history is silence).
    void followPreDelay(bool settle);
    int preDelaySamples() const;
    DelayNetwork::Settings networkSettings() const;
    // The targets of the spread, the levels and the switches from the parameters (process's thread, at a block
    // that runs the wet path); `settle` as above.
    void followMix(bool settle);
    // sum += x times the glide's next x.numSamples values (rampScratch holds them).
    void addGliding(Glide& gain, const Signal<float>& x, Signal<float>& sum);

    // What is rebuilt when, and how it is handed over, is the schedule's to say (rebuild_schedule.h).
    using Part = RebuildSchedule::Part;
    using Parts = RebuildSchedule::Parts;
    using HandOver = RebuildSchedule::HandOver;
    // Builds the allowed parts that changes have marked since they were last built, from one snapshot.
    // Handed over as `handOver` says, else as the stream's state and the mode say.
    void rebuild(const Parts& allowed, std::optional<HandOver> handOver);
    // The parts' builds: false when a stop left the part unbuilt (nothing handed over).
    bool updateRoom(const DelayNetwork::Settings& settings, uint32_t tag, HandOver how);
    void updateLineFilters(const DelayNetwork::Settings& settings, uint32_t tag, HandOver how);
    bool updateEarlyReflections(uint32_t tag, HandOver how);
    bool updatePostEqualizer(uint32_t tag, HandOver how);
    // The newest tag a part runs or has queued for process.
    uint32_t handedOver(Part part);
    // Offline: puts every pending change in force at this block (process's thread, before it takes
    // lateLock). Whether it built anything.
    bool bringUpToDate(bool starting);
    void resumeStaging();

    // ---- The steps of one block (process's thread) -------------------------------------------------------

    // The block's view of the set-up, copied under lateLock at its start: a prepare on another thread may
    // replace it at any time.
    struct BlockSetUp
    {
        ChannelRouting route;
        double sampleRate = 0.0;
        // prepare's count when the block began: a block that outlives it skips its wet part.
        uint32_t configuration = 0;
    };
    // A block with samples: marks the stream as started and, offline, puts pending changes in force.
    // Whether it is the stream's first block since the last reset.
    bool beginStreamBlock();
    // Under lateLock: takes over what prepare left for the next block, follows the pre-delay and the
    // modulation (`settle`: at once) and copies the set-up. False when the block gets no processing (empty,
    // or of another channel count than prepared): outputBuffer then holds the answer.
    bool beginBlock(const Signal<float>& block, bool settle, BlockSetUp& setUp);
    // The block, or a copy with its unusable samples silenced (guardedInput); `peak` is the usable peak.
    const Signal<float>& guardInput(const Signal<float>& block, float& peak);
    // Counts silence: true when only the dry mapping runs for this block (a long silence, or nothing but
    // digital silence since the last reset).
    bool tailAsleep(float peak, int numSamples, double fs);
    Signal<float> dryOnly(const Signal<float>& input, const ChannelRouting& route);
    // The early reflections of the input (silence when a prepare came meanwhile or a load runs).
    Signal<float> runEarlyReflections(const Signal<float>& input, const BlockSetUp& setUp);
    // Under lateLock: the send through the network, the modulation and the post equaliser, summed with the
    // early reflections by the two switches and delayed. Silence when a prepare came meanwhile.
    Signal<float> runLatePath(const Signal<float>& input, const Signal<float>& early,
                              const BlockSetUp& setUp);
    // Spread and level of the wet signal (in place), plus the dry signal by its gain: the block's output.
    Signal<float> mix(const Signal<float>& input, Signal<float>& wet, const ChannelRouting& route);

    // Storage for blocks of up to `length` samples in the stages that keep their own (convolvers, pre-delay,
    // network work signals, modulation), so that such blocks allocate nothing. Callers hold lateLock and
    // earlyLock.
    void reserveStages(int length);
    // The same for process's own work buffers (audio thread only).
    void reserveWorkBuffers(int length);
    static constexpr int numWorkBuffers = 11;
    std::array<Signal<float>*, numWorkBuffers> workBuffers();

    // A build under way was asked to stop (stopUpdating): what it has not handed over is left unbuilt.
    bool abandoned() const { return schedule.stopRequested(); }
    PostEqualizerSettings postEqualizerSettings() const;
    bool loadEarlyReflections(const std::vector<Signal<float>>& set, uint32_t tag, HandOver how);
    void setPreDelayLine(int samples);
    float roomFactor() const;
    double sampleRate() const { return preparedRate.load(std::memory_order_relaxed); }

    std::atomic<float> silenceSeconds{0.0f};
    // A sample other than zero came since the last reset.
    std::atomic<bool> soundSinceReset{false};
    mutable std::recursive_mutex rebuildLock;
    mutable std::recursive_mutex lateLock;
    mutable std::recursive_mutex earlyLock;
    std::atomic<bool> earlyLoading{false};
    // The crossfade from old responses, line filters, lines and pre-delays to new ones.
    static constexpr double responseFadeSeconds = 0.02;
    // The kept send a new room's lines ring with before they take over: the tail they then carry lacks only
    // what older input would have left in it.
    static constexpr double networkPrimeSeconds = 2.0;
    SwitchingConvolver postEqConvolver{SwitchingConvolver::Combine::parallel};
    // Written under both lateLock and earlyLock; the worker reads it without a lock.
    std::atomic<int> convolverBlockSize{-1};
    SwitchingConvolver earlyConvolver{SwitchingConvolver::Combine::matrix};
    // The late tail's lines and filters, run under lateLock.
    SwitchingNetwork network;
    ModulationStage modulationStage;
    Delay<float> preDelayLine;
    Decorrelator decorrelator;
    // Used under rebuildLock only: they keep the noise bursts, the post-equaliser FIR and the magnitudes of
    // the post equaliser's sections between rebuilds. The early reflections' FIR samples the magnitude on
    // every few bins of the late filters' grid, so both rebuilds share one kept magnitude.
    PostEqualizerMagnitude lateMagnitude;
    EarlyReflectionBuilder earlyBuilder{lateMagnitude};
    // The serials of changes and builds, the mode, the stream's start and the stop flag (atomics:
    // setParameter marks changes without a lock; builds take them under rebuildLock).
    RebuildSchedule schedule;
    std::function<void()> buildHook;
    // The modulation settings process last applied (its thread, and prepare).
    float appliedModulationRate = 0.0f;
    float appliedModulationDepth = 0.0f;
    // Set by prepare; read without a lock by the worker and the queries.
    std::atomic<double> preparedRate{48000.0};
    std::atomic<int> numReverbChannels{0};
    std::atomic<bool> mapChannels{false};
    // One relaxed atomic per parameter, so getParameter, setParameter, the worker and process use them
    // without a lock.
    ParameterTable parameters{rows, policy};
    // Work buffers of process (audio thread only).
    Signal<float> rampScratch;
    Signal<float> spreadScratch;
    Signal<float> modulatedLate;
    Signal<float> silentEarly;
    Signal<float> sendBuffer;
    Signal<float> lateBuffer;
    Signal<float> returnBuffer;
    Signal<float> wetSum;
    Signal<float> wetBuffer;
    Signal<float> outputBuffer;
    // The host block with its unusable samples silenced, filled only for a block that has one (a work buffer
    // too: its room is reserved with the others).
    Signal<float> guardedInput;
    // The spread, the levels and the three switches glide over responseFadeSeconds whatever the blocks are
    // (audio thread only). The dry gain is 0 with the dry signal off; the early and late gains are the
    // switches of the two wet parts, whose stages keep running while they are off, so that they come back
    // without a click.
    Glide spreadGlide;
    Glide dryGain;
    Glide wetGain;
    Glide earlyGain;
    Glide lateGain;
    // Their curve (audio thread only): prepare makes the next one (under lateLock) and the next block takes
    // it over, as it takes over the work buffers.
    FadeCurve mixFade;
    FadeCurve preparedMixFade;
    bool mixFadePrepared = false;
    // Derived by prepare (under lateLock); process copies it under lateLock at the start of each block.
    ChannelRouting routing;
    // Block lengths the stages (under both locks) and process's work buffers (audio thread) have room for.
    int reservedStageLength = 0;
    int reservedWorkLength = 0;
    // Work buffers that prepare allocates for the host's block length (under lateLock); the next block takes
    // them over by swapping handles, so that it allocates nothing and the old ones are freed by the next
    // prepare, off the audio thread. preparedWorkLength is 0 when none are waiting.
    std::array<Signal<float>, numWorkBuffers> preparedWork;
    int preparedWorkLength = 0;
    // Counts prepares; a block that started before a prepare finished skips its wet part.
    std::atomic<uint32_t> configurationSerial{0};
};

} // namespace kelm::audio
