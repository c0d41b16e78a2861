// The multichannel reverberation processor: early reflections by convolution, a late tail from a 16-line
// feedback delay network per internal channel, delay modulation, a decorrelating post equaliser, one
// pre-delay for both wet parts, stereo spread and the ramped mix of dry and wet signal.
//
// Threads and locks (the contract every caller relies on; the ThreadSanitizer test exercises exactly this):
//   - process: the host's audio thread. Takes lateLock briefly at the start of a block (routing snapshot,
//     a block longer than prepared), earlyLock around the early-reflection convolution, lateLock around the
//     late path and the pre-delay. Never takes rebuildLock, never holds earlyLock and lateLock at once
//     except for a block longer than prepared (late first).
//   - setParameter: any thread, the audio thread included. Holds lateLock then earlyLock while it stores a
//     value and runs what costs microseconds; the rest is only marked and run by update. Offline that rest is
//     the responses; in real time (setRealtime(true)) also the line filters, a new room's delay lines and
//     the modulation settings, so that setParameter allocates nothing.
//   - update, prepare, reset: any non-audio thread (prepare also on the audio thread under some hosts).
//     rebuildLock serialises them, so two rebuilds never share the decorrelator's plan and buffers and a
//     rebuild never loads responses computed for configurations a prepare has replaced. prepare and reset
//     hold lateLock throughout; update holds it to take the dirty flags and the inputs of the rebuild and to
//     copy designed filter taps, and computes outside the locks. Offline it loads new responses into the
//     running convolvers under their lock; in real time it stages them (SwitchingConvolver) and process
//     takes them at a block boundary without waiting, fading over responseFadeSeconds.
//   - Lock order everywhere: rebuildLock, then lateLock, then earlyLock.
//   - getParameter and getParameterRange take no lock: every parameter value is a relaxed atomic.
// This header is the interface the plug-in and the editor build against; the engine's sources join the
// library once the signal, filter and convolver headers it includes are in the tree.
#pragma once

#include "dsp/convolver/switching_convolver.h"
#include "dsp/filters/decorrelator.h"
#include "dsp/filters/modulation_stage.h"
#include "dsp/reverb/channel_routing.h"
#include "dsp/reverb/delay_network.h"
#include "dsp/reverb/early_reflections.h"
#include "dsp/reverb/post_equalizer.h"
#include "dsp/reverb/reverberation_parameters.h"
#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/signal.h"
#include "dsp/signal/delay.h"
#include "dsp/signal/usable_samples.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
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
    bool isRealtime() const { return realtime.load(std::memory_order_relaxed); }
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
    float getSilenceSeconds() const { return silenceSeconds; }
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

    // x scaled by a level in dB, ramped along a half cosine when the level changed since the last block.
    static Signal<float> applyLevel(float newDb, float oldDb, const Signal<float>& x);

  private:
    // Set-up of the network from the parameters (callers hold lateLock, or run in prepare): empty lines
    // of the room's lengths (then the filters), the line gains and filters; the modulation settings.
    void updateDelayLines();
    void updateLineFilters();
    void updateModulation();
    DelayNetwork::Settings networkSettings() const;
    // x scaled by a level as applyLevel does, in x's own storage; work holds a ramp.
    static void scaleInPlace(float newDb, float oldDb, Signal<float>& x, Signal<float>& work);

    // The expensive rebuilds that update performs: early-reflection responses and post-equaliser filters.
    // Staged: handed to process through the switching convolvers (real time), else loaded at once.
    void updateEarlyReflections(bool staged);
    void updatePostEqualizer(bool staged);
    // Real time: the room's new delay lines, built by update and swapped in by process.
    void updateDelayLinesStaged();
    void takeStagedDelayLines();

    // Storage for blocks of up to `length` samples in the stages that keep their own (convolvers, pre-delay,
    // network work signals, modulation), so that such blocks allocate nothing. Callers hold lateLock and
    // earlyLock.
    void reserveStages(int length);
    // The same for process's own work buffers (audio thread only).
    void reserveWorkBuffers(int length);
    static constexpr int numWorkBuffers = 11;
    std::array<Signal<float>*, numWorkBuffers> workBuffers();

    // What a stored change sets off at once (callers hold lateLock and earlyLock).
    void parameterChanged(int index);
    void lineFiltersChanged();
    PostEqualizerSettings postEqualizerSettings() const;
    void loadEarlyReflections(const std::vector<Signal<float>>& set, bool staged);
    void setPreDelayLine();
    float roomFactor() const;
    double sampleRate() const { return inputConfiguration.sampleRate; }

    float silenceSeconds = 0.0f;
    std::atomic<float> previousDryLevel{0.0f};
    std::atomic<float> previousReverbLevel{0.0f};
    mutable std::recursive_mutex rebuildLock;
    mutable std::recursive_mutex lateLock;
    mutable std::recursive_mutex earlyLock;
    std::atomic<bool> earlyLoading{false};
    std::atomic<bool> realtime{false};
    // The crossfade from old responses to new ones in real time.
    static constexpr double responseFadeSeconds = 0.02;
    SwitchingConvolver postEqConvolver{SwitchingConvolver::Combine::parallel};
    // Written under both lateLock and earlyLock, so either lock suffices to read it.
    int convolverBlockSize = -1;
    SwitchingConvolver earlyConvolver{SwitchingConvolver::Combine::matrix};
    // The late tail's lines and filters, run under lateLock.
    DelayNetwork network;
    ModulationStage modulationStage;
    Delay<float> preDelayLine;
    Decorrelator decorrelator;
    // Used under rebuildLock only: they keep the noise bursts, the post-equaliser FIR and the magnitudes of
    // the post equaliser's sections between rebuilds. The early reflections' FIR samples the magnitude on
    // every few bins of the late filters' grid, so both rebuilds share one kept magnitude.
    PostEqualizerMagnitude lateMagnitude;
    EarlyReflectionBuilder earlyBuilder{lateMagnitude};
    bool earlyDirty = false;
    bool postEqDirty = false;
    // Real time: what setParameter leaves to update because it allocates: the room's delay lines, the line
    // filters, the modulation settings (under lateLock).
    bool linesDirty = false;
    bool filtersDirty = false;
    bool modulationDirty = false;
    // The delay lines update builds for process to swap in: idle (update may build), ready (process may
    // take), taking (process swaps them).
    enum LineHandOver : int
    {
        linesIdle,
        linesReady,
        linesTaking
    };
    DelayNetwork::LineSet stagedLines;
    std::atomic<int> stagedLinesState{linesIdle};
    int numReverbChannels = 0;
    bool mapChannels = false;
    // One relaxed atomic per parameter, so getParameter and process read them without a lock. Written only
    // under lateLock and earlyLock.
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
