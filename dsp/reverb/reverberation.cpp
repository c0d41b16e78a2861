// Parameters, set-up, rebuilds and the block path of the reverberation processor. The delay network
// (DelayNetwork) and the routing by speaker position (ChannelRouting) are classes of their own.
#include "dsp/reverb/reverberation.h"

#include "dsp/reverb/early_reflections.h"
#include "dsp/signal/usable_samples.h"
#include "dsp/reverb/post_equalizer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kelm::audio
{

namespace
{

using Lock = std::lock_guard<std::recursive_mutex>;
using RebuildLock = std::unique_lock<std::recursive_mutex>;

// The level below which a block counts as silence (the float nearest 2.5e-6).
constexpr float silenceThreshold = 2.5e-6f;

} // namespace

// ---- Construction ---------------------------------------------------------------------------------------

Reverberation::Reverberation()
{
    // The half-size partitions must be chosen before anything is loaded: they shape the partition plan.
    earlyConvolver.enableHalfPartitions();
    postEqConvolver.enableHalfPartitions();

    // Ready to process at once: mono in and out at 48 kHz.
    const ChannelConfiguration mono(1, 48000.0);
    prepare(mono, mono);
}

Reverberation::~Reverberation() = default;

// ---- Parameters -------------------------------------------------------------------------------------------

void Reverberation::getParameterRange(int index, float& minimum, float& maximum)
{
    parameters.getRange(index, minimum, maximum);
}

float Reverberation::getParameter(int index)
{
    return parameters.get(index);
}

void Reverberation::setParameter(int index, float value, bool updateNow)
{
    // A bad index throws before anything is locked.
    if (const std::optional<float> accepted = parameters.accept(index, value))
    {
        // The value first, then its serial (a release): whoever reads the serial or a mark made with it
        // (acquire) reads this value or a newer one.
        parameters.store(index, *accepted);
        schedule.recordChange(index);
    }
    if (updateNow)
        update();
}

float Reverberation::roomFactor() const
{
    return ReverbParameters::roomFactor(parameters[RoomSize]);
}

// The pre-delay follows PreDelay at the input sample rate; its history holds up to 500 ms.
int Reverberation::preDelaySamples() const
{
    return static_cast<int>(parameters[PreDelay] * sampleRate() / 1000.0);
}

void Reverberation::setPreDelayLine(int samples)
{
    preDelayLine.setDelay(samples);
    preDelayLine.setMaxDelay(static_cast<int>(sampleRate() * 500.0 / 1000.0));
    // A change crosses over in the same time whatever the host's blocks are.
    preDelayLine.setFadeLength(static_cast<int>(responseFadeSeconds * sampleRate()));
}

void Reverberation::followPreDelay(bool settle)
{
    const int samples = preDelaySamples();
    if (samples != preDelayLine.getDelay())
        preDelayLine.setDelay(samples);
    // Before the first sound since a reset there is nothing to fade from: the new delay holds from the first
    // sample (the history is silence), however much silence came first.
    if (settle)
        preDelayLine.settle();
}

DelayNetwork::Settings Reverberation::networkSettings() const
{
    DelayNetwork::Settings s;
    s.numChannels = numReverbChannels.load(std::memory_order_relaxed);
    s.sampleRate = sampleRate();
    s.roomFactor = roomFactor();
    s.reverbTime = parameters[ReverbTime];
    s.lowBoost = parameters[LowBoost];
    s.crossOverFreq = parameters[CrossOverFreq];
    s.cutOffFreq = parameters[CutOffFreq];
    return s;
}

void Reverberation::followModulation(bool settle)
{
    const float rate = parameters[ModulationRate];
    const float depthPercent = parameters[ModulationDepth];
    if (rate != appliedModulationRate || depthPercent != appliedModulationDepth)
    {
        appliedModulationRate = rate;
        appliedModulationDepth = depthPercent;
        // At depth 0 the stage fades out and keeps its last setting: even at depth 0 it would delay the tail
        // by a few samples, so it is crossfaded in and out rather than set to 0. A setting made while it is
        // faded out holds at once when it comes back.
        if (depthPercent > 0.0f)
        {
            // prepare has made room for the deepest, slowest setting: this allocates nothing.
            const float depth = depthPercent / 100.0f * (3.0f / rate) / 1000.0f;
            modulationStage.setParameters(0.0f, depth, rate, 0.0f, 0.0f);
        }
        modulationStage.setBypassed(!(depthPercent > 0.0f));
    }
    if (settle)
        modulationStage.settle();
}

void Reverberation::followMix(bool settle)
{
    const auto gain = [](float db) { return std::pow(10.0f, db / 20.0f); };
    const std::pair<Glide*, float> targets[] = {
        {&spreadGlide, parameters[StereoSpread] / 100.0f},
        {&dryGain, parameters.isOn(BypassDrySignal) ? 0.0f : gain(parameters[DryLevel])},
        {&wetGain, gain(parameters[ReverbLevel])},
        {&earlyGain, parameters.isOn(BypassER) ? 0.0f : 1.0f},
        {&lateGain, parameters.isOn(BypassLateReverb) ? 0.0f : 1.0f},
    };
    for (const auto& [glide, target] : targets)
    {
        // Levels set before the first sound since a reset hold from that sound on.
        if (settle)
            glide->jumpTo(target);
        else
            glide->glideTo(target, mixFade);
    }
}

void Reverberation::addGliding(Glide& gain, const Signal<float>& x, Signal<float>& sum)
{
    const int n = x.numSamples;
    if (!gain.isGliding())
    {
        const float g = gain.target();
        if (g == 1.0f)
            sum += x;
        else if (g != 0.0f)
            for (int ch = 0; ch < x.numChannels; ++ch)
                for (int j = 0; j < n; ++j)
                    sum[ch][j] += g * x[ch][j];
        return;
    }
    rampScratch.resize(1, n);
    const float* g = rampScratch[0];
    gain.next(mixFade, rampScratch[0], n);
    for (int ch = 0; ch < x.numChannels; ++ch)
        for (int j = 0; j < n; ++j)
            sum[ch][j] += g[j] * x[ch][j];
}

// ---- Set-up
// -------------------------------------------------------------------------------------------------

bool Reverberation::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    if (input.sampleRate != output.sampleRate)
        return false;
    // Below 10 Hz the decorrelator's 0.1 s filters have no taps, and the post equaliser would have no
    // filter to run; far above the highest rate hosts use, the set-up would take gigabytes.
    if (!isSupportedSampleRate(input.sampleRate))
        return false;
    // The routing tables cover the largest layout hosts can announce.
    if (input.numChannels > maxChannels || output.numChannels > maxChannels)
        return false;

    const RebuildLock serialised(rebuildLock);
    Lock late(lateLock);
    configurationSerial.fetch_add(1, std::memory_order_relaxed);

    BaseAudioProcessor::prepare(input, output);
    preparedRate.store(input.sampleRate, std::memory_order_relaxed);
    {
        Lock early(earlyLock);
        convolverBlockSize.store(blockSize);
    }
    // Everything below is built from the current values: nothing is left for update.
    const uint32_t serial = schedule.settle();

    const bool equalLayouts = input.speakers == output.speakers;
    const bool map = !(equalLayouts && input.numChannels <= 2);
    const int reverbChannels = map ? (output.numChannels <= 2 ? output.numChannels : 4) : input.numChannels;
    mapChannels.store(map);
    numReverbChannels.store(reverbChannels);
    routing = ChannelRouting(input, output, map, reverbChannels);

    decorrelator.prepare(output, 0.1f, 0.6f);
    setPreDelayLine(preDelaySamples());
    const int fadeSamples = static_cast<int>(responseFadeSeconds * sampleRate());
    modulationStage.prepare(reverbChannels, static_cast<float>(sampleRate()));
    modulationStage.setGlideLength(fadeSamples);
    // Taken over by the next block: the audio thread's glides read their curve outside lateLock.
    preparedMixFade.setLength(fadeSamples);
    mixFadePrepared = true;
    {
        // The kept input a real-time rebuild primes its convolver with: as long as the longest response.
        Lock early(earlyLock);
        const int fade = static_cast<int>(responseFadeSeconds * sampleRate());
        // Host blocks up to the announced length (a stage feeds its convolver in such blocks too).
        const int block = blockSize > 0 ? blockSize : 512;
        earlyConvolver.prepareStaging(input.numChannels, longestEarlyReflectionLength(sampleRate()), block,
                                      fade);
        postEqConvolver.prepareStaging(output.numChannels, decorrelator.getLength(), block, fade);
        // A new room's lines ring with this much of the kept send before they take over.
        network.prepare(networkSettings(), block, fade, static_cast<int>(networkPrimeSeconds * sampleRate()),
                        serial);
    }
    updateEarlyReflections(serial, HandOver::immediate);
    updatePostEqualizer(serial, HandOver::immediate);
    {
        Lock early(earlyLock);
        reservedStageLength = 0;
        reserveStages(blockSize);
    }
    {
        // The deepest, slowest modulation once, so the stage holds the longest history any setting needs and a
        // later change of depth or rate (on the worker, under lateLock) never allocates.
        const float slowest = rows[ModulationRate].minimum;
        modulationStage.setParameters(0.0f, rows[ModulationDepth].maximum / 100.0f * (3.0f / slowest) / 1000.0f,
                                      slowest, 0.0f, 0.0f);
        appliedModulationRate = appliedModulationDepth = -1.0f;
        followModulation(true);
    }
    if (blockSize > 0)
    {
        // Written now, so that the blocks that take them over touch no fresh page.
        for (auto& buffer : preparedWork)
            buffer = Signal<float>(maxChannels, blockSize, 0.0f);
        preparedWorkLength = blockSize;
    }
    reset();
    return true;
}

void Reverberation::reserveStages(int length)
{
    if (length <= reservedStageLength)
        return;
    reservedStageLength = length;
    earlyConvolver.reserve(length);
    postEqConvolver.reserve(length);
    preDelayLine.reserve(outputConfiguration.numChannels, length);
    modulationStage.reserve(length);
    network.reserve(length);
}

std::array<Signal<float>*, Reverberation::numWorkBuffers> Reverberation::workBuffers()
{
    return {&guardedInput, &rampScratch,  &spreadScratch, &modulatedLate, &silentEarly, &sendBuffer,
            &lateBuffer,   &returnBuffer, &wetSum,        &wetBuffer,     &outputBuffer};
}

void Reverberation::reserveWorkBuffers(int length)
{
    if (length <= reservedWorkLength)
        return;
    reservedWorkLength = length;
    // Every shape a block can ask for fits: up to maxChannels channels of `length` samples. The two buffers
    // that process may hand to the caller (the output and the guarded input) keep storage a caller still
    // holds.
    for (Signal<float>* buffer : workBuffers())
    {
        if (buffer == &outputBuffer || buffer == &guardedInput)
            acquire(*buffer, maxChannels, length);
        else
            buffer->resize(maxChannels, length);
    }
}

void Reverberation::reset()
{
    const RebuildLock serialised(rebuildLock);
    Lock late(lateLock);
    // The lines too: a reset is how a host recovers a processor whose tail went wrong, and the lines are the
    // only state that would otherwise carry it on.
    network.reset();
    modulationStage.reset();
    postEqConvolver.reset();
    if (convolverBlockSize > 0)
        postEqConvolver.process(Signal<float>(outputConfiguration.numChannels, convolverBlockSize, 0.0f));
    {
        // process convolves under earlyLock alone, so clearing the history needs it too.
        Lock early(earlyLock);
        earlyConvolver.reset();
        // A block of silence runs the partitions' first frames here, off the audio thread, as for the post
        // equaliser above: a stream's first block then costs what a steady one does.
        if (convolverBlockSize > 0)
            earlyConvolver.process(Signal<float>(inputConfiguration.numChannels, convolverBlockSize, 0.0f));
    }
    preDelayLine.reset();
    // Silence again: a change before the next block has nothing to fade from, and the silence count starts
    // over (a stream after a reset runs as a fresh one does, whatever came before).
    schedule.restartStream();
    silenceSeconds.store(0.0f, std::memory_order_relaxed);
    // The glides of the next stream hold the values in force at its first sound (process).
    soundSinceReset.store(false, std::memory_order_relaxed);
}

void Reverberation::update()
{
    if (schedule.leftToProcess())
        return;
    Parts every;
    every.fill(true);
    rebuild(every, std::nullopt);
}

void Reverberation::rebuild(const Parts& allowed, std::optional<HandOver> handOver)
{
    const RebuildLock serialised(rebuildLock);
    if (inputConfiguration.numChannels <= 0 || outputConfiguration.numChannels <= 0)
        return;
    // The marks first, then the serial and the values: everything built below is built from values at least
    // as new as this serial's, and carries it.
    const RebuildSchedule::Due due = schedule.takeDue(allowed);
    const Parts& need = due.parts;
    const uint32_t tag = due.tag;
    const DelayNetwork::Settings settings = networkSettings();
    const HandOver how = handOver.value_or(schedule.handOver());
    if (buildHook)
        buildHook();
    // A new room brings its own line filters.
    if (need[RebuildSchedule::roomPart])
    {
        if (!updateRoom(settings, tag, how))
            schedule.leaveUnbuilt(RebuildSchedule::roomPart);
    }
    else if (need[RebuildSchedule::filterPart])
        updateLineFilters(settings, tag, how);
    if (need[RebuildSchedule::earlyPart] && !updateEarlyReflections(tag, how))
        schedule.leaveUnbuilt(RebuildSchedule::earlyPart);
    if (need[RebuildSchedule::postPart] && !updatePostEqualizer(tag, how))
        schedule.leaveUnbuilt(RebuildSchedule::postPart);
}

void Reverberation::setRealtime(bool on)
{
    schedule.setRealtime(on);
    // A stop asked for while a worker was joined ends here: real time starts (again) with a new worker.
    if (on)
        resumeStaging();
}

void Reverberation::stopUpdating()
{
    schedule.requestStop();
    earlyConvolver.stopStaging();
    postEqConvolver.stopStaging();
    network.stopStaging();
}

void Reverberation::releaseSpareStorage()
{
    // Between rebuilds: no stage runs meanwhile.
    const RebuildLock serialised(rebuildLock);
    earlyConvolver.releaseSpare();
    postEqConvolver.releaseSpare();
    earlyBuilder.releaseOlderBursts();
}

void Reverberation::resumeStaging()
{
    schedule.resume();
    earlyConvolver.resumeStaging();
    postEqConvolver.resumeStaging();
    network.resumeStaging();
}

bool Reverberation::isSwitchingResponses()
{
    return earlyConvolver.isSwitching() || postEqConvolver.isSwitching() || network.isSwitching();
}

// ---- Offline hand-overs ---------------------------------------------------------------------------------

uint32_t Reverberation::handedOver(Part part)
{
    switch (part)
    {
    case RebuildSchedule::earlyPart:
        return std::max(earlyConvolver.runningTag(), earlyConvolver.queuedTag().value_or(0));
    case RebuildSchedule::postPart:
        return std::max(postEqConvolver.runningTag(), postEqConvolver.queuedTag().value_or(0));
    case RebuildSchedule::roomPart:
        return network.roomTag();
    default:
        return network.filterTag();
    }
}

// Offline every change is in force from the block after it: whatever the worker has under way is set aside
// and the parts that nothing in force or queued covers are built here, queued for this block (or loaded, at
// the first one). Their sound then depends only on where the stream stands, never on the worker's timing: an
// export gives the same bits every time, at any speed. In real time nothing is built here, not even at a
// stream's first block: the worker stages the changes made before it as any other.
bool Reverberation::bringUpToDate(bool starting)
{
    const auto tagOf = [this](Part part) { return handedOver(part); };
    if (isRealtime())
        return false;
    if (!schedule.hasChangesPending(tagOf))
        return false;
    // A running stage returns soon; the worker's update ends before rebuildLock is ours. That wait is what
    // makes the result the same on every run.
    stopUpdating();
    const RebuildLock serialised(rebuildLock);
    resumeStaging();
    // Sets the worker staged but process has not taken were primed at moments of its choosing.
    earlyConvolver.dropStaged();
    postEqConvolver.dropStaged();
    network.dropStaged();
    // A part whose fade runs could not take a new set before the fade ends: it is built then, from the values
    // of that moment.
    Parts fading{};
    fading[RebuildSchedule::earlyPart] = earlyConvolver.isFading();
    fading[RebuildSchedule::postPart] = postEqConvolver.isFading();
    fading[RebuildSchedule::roomPart] = network.isFading();
    rebuild(schedule.planOffline(fading, tagOf), RebuildSchedule::handOverAtBlock(starting));
    return true;
}

// ---- Rebuilds
// -----------------------------------------------------------------------------------------------

bool Reverberation::updateRoom(const DelayNetwork::Settings& settings, uint32_t tag, HandOver how)
{
    if (how == HandOver::staged)
        return network.stage(settings, tag);
    Lock late(lateLock);
    if (how == HandOver::queued)
        network.queue(settings, tag);
    else
        network.load(settings, tag);
    return true;
}

// The design allocates: it is made outside the lock the audio thread takes.
void Reverberation::updateLineFilters(const DelayNetwork::Settings& settings, uint32_t tag, HandOver how)
{
    const DelayNetwork::LineFilterDesign design = network.design(settings);
    if (how != HandOver::immediate)
    {
        network.handOverFilters(design, tag);
        return;
    }
    Lock late(lateLock);
    network.loadFilters(design, tag);
}

PostEqualizerSettings Reverberation::postEqualizerSettings() const
{
    PostEqualizerSettings s;
    s.hpCutOff = parameters[PostHPCutOff];
    s.hpSlope = parameters[PostHPSlope];
    s.lsCutOff = parameters[PostLSCutOff];
    s.lsGain = parameters[PostLSGain];
    s.lsSlope = parameters[PostLSSlope];
    s.hsCutOff = parameters[PostHSCutOff];
    s.hsGain = parameters[PostHSGain];
    s.hsSlope = parameters[PostHSSlope];
    s.lpCutOff = parameters[PostLPCutOff];
    s.lpSlope = parameters[PostLPSlope];
    return s;
}

// The responses are computed outside the locks from one copy of the settings and configurations taken under
// lateLock; only the hand-over to the convolver is locked. rebuildLock keeps a prepare from replacing the
// configurations between the copy and the hand-over.
// The responses are computed without a lock process takes, from the values of this moment (atomics) and the
// configurations (rebuildLock keeps a prepare from replacing them until the hand-over); only a load or a
// queue takes the audio path's locks.
bool Reverberation::updateEarlyReflections(uint32_t tag, HandOver how)
{
    const RebuildLock serialised(rebuildLock);
    if (inputConfiguration.numChannels <= 0 || outputConfiguration.numChannels <= 0)
        return true;
    EarlyReflectionSettings settings;
    settings.reverbTime = parameters[ReverbTime];
    settings.roomSize = parameters[RoomSize];
    settings.erLevel = parameters[ERLevel];
    settings.erType = parameters.getInt(ERType);
    settings.postEq = postEqualizerSettings();
    // Only the worker's build may be abandoned: offline and before the first block nothing stops it.
    const std::optional<std::vector<Signal<float>>> set =
        earlyBuilder.build(settings, inputConfiguration, outputConfiguration,
                           how == HandOver::staged ? schedule.stopFlag() : nullptr);
    if (how == HandOver::staged && abandoned())
        return false;
    if (set.has_value())
        return loadEarlyReflections(set.value(), tag, how);
    // Nothing to hand over: the change counts as done, or offline blocks would try again and again.
    schedule.recordNothingToHandOver(RebuildSchedule::earlyPart, tag);
    return true;
}

bool Reverberation::loadEarlyReflections(const std::vector<Signal<float>>& set, uint32_t tag, HandOver how)
{
    // The block length is read here, not with the settings: a block of another length may have
    // re-partitioned the convolver meanwhile.
    if (how == HandOver::staged)
        return earlyConvolver.stage(set, convolverBlockSize.load(), tag);
    Lock late(lateLock);
    Lock early(earlyLock);
    if (how == HandOver::queued)
    {
        earlyConvolver.queue(set, convolverBlockSize.load(), tag);
        return true;
    }
    earlyLoading.store(true);
    earlyConvolver.load(set, convolverBlockSize.load(), tag);
    earlyLoading.store(false);
    return true;
}

bool Reverberation::updatePostEqualizer(uint32_t tag, HandOver how)
{
    const RebuildLock serialised(rebuildLock);
    if (outputConfiguration.numChannels <= 0)
        return true;
    const Signal<float> filters =
        decorrelator.makeFilters(lateMagnitude.get(postEqualizerSettings(), sampleRate(), decorrelator.getNumBins()));
    if (how == HandOver::staged && abandoned())
        return false;
    if (filters.numChannels <= 0)
    {
        schedule.recordNothingToHandOver(RebuildSchedule::postPart, tag);
        return true;
    }
    if (how == HandOver::staged)
        return postEqConvolver.stage(filters, convolverBlockSize.load(), tag);
    Lock late(lateLock);
    if (how == HandOver::queued)
        postEqConvolver.queue(filters, convolverBlockSize.load(), tag);
    else
        postEqConvolver.load(filters, convolverBlockSize.load(), tag);
    return true;
}

Signal<float> Reverberation::getPostEqualizerMagnitude(int numBins)
{
    return postEqualizerMagnitude(postEqualizerSettings(), sampleRate(), numBins);
}

// ---- Queries ----------------------------------------------------------------------------------------------

float Reverberation::getDecayTime(float frequency)
{
    // The values of this moment, so that a graph drawn right after a change shows what is about to run. The
    // design allocates: it is made outside the lock the audio thread takes (the asker is the editor).
    const float reverbTime = parameters[ReverbTime];
    const DelayNetwork::Settings settings = networkSettings();
    if (!(settings.sampleRate > 0.0))
        return reverbTime;
    return SwitchingNetwork::decayTime(network.design(settings), settings, frequency);
}

bool Reverberation::isEarlyDirty()
{
    return schedule.isStale(RebuildSchedule::earlyPart);
}

bool Reverberation::isPostEqDirty()
{
    return schedule.isStale(RebuildSchedule::postPart);
}

int Reverberation::getNumReverbChannels()
{
    return numReverbChannels.load();
}

bool Reverberation::isMappingChannels()
{
    return mapChannels.load();
}

int Reverberation::getConvolverBlockSize()
{
    return convolverBlockSize.load();
}

int Reverberation::getLineLength(int line, int channel)
{
    Lock late(lateLock);
    return network.running().getLineLength(line, channel);
}

float Reverberation::getLineGain(int line)
{
    Lock late(lateLock);
    return network.running().getLineGain(line);
}

FilterCoefficients Reverberation::getShelfCoefficients(int line)
{
    Lock late(lateLock);
    return network.running().getShelfCoefficients(line);
}

FilterCoefficients Reverberation::getLowPassCoefficients(int line)
{
    Lock late(lateLock);
    return network.running().getLowPassCoefficients(line);
}

ChannelRouting Reverberation::getRouting()
{
    Lock late(lateLock);
    return routing;
}

Signal<float> Reverberation::processLateReverb(const Signal<float>& send)
{
    Lock late(lateLock);
    return network.running().processLateReverb(send);
}

int Reverberation::getPreDelayTarget()
{
    // process follows the parameter from its next block on.
    return preDelaySamples();
}

int Reverberation::getPreDelayMaximum()
{
    Lock late(lateLock);
    return preDelayLine.getMaxDelay();
}

// ---- One block
// ----------------------------------------------------------------------------------------------

Signal<float> Reverberation::process(const Signal<float>& block)
{
    const int n = block.numSamples;
    // No sound since the last reset: the stages hold silence, and changes made meanwhile hold from the first
    // sound on instead of gliding in then.
    const bool quiet = !soundSinceReset.load(std::memory_order_relaxed);
    const bool starting = n > 0 && beginStreamBlock();

    BlockSetUp setUp;
    if (!beginBlock(block, starting || quiet, setUp))
        return outputBuffer;
    // Only a block longer than the host announced needs more room.
    reserveWorkBuffers(n);

    float peak = 0.0f;
    const Signal<float>& input = guardInput(block, peak);
    if (tailAsleep(peak, n, setUp.sampleRate))
        return dryOnly(input, setUp.route);

    // The stages below work in buffers of the audio thread (members): no handle to them leaves this call.
    followMix(quiet);
    // Both wet parts run whether they are switched on or not: a part switched back on then fades in with the
    // state of the stream, not with a stale or a silent one.
    const Signal<float> early = runEarlyReflections(input, setUp);
    Signal<float> wet = runLatePath(input, early, setUp);
    return mix(input, wet, setUp.route);
}

// Offline, changes are in force from here on, whatever the worker did (at a stream's first block from its
// first sample). In real time this block builds nothing: the worker stages what it builds.
bool Reverberation::beginStreamBlock()
{
    const bool starting = schedule.beginBlock();
    schedule.setBuiltInLastBlock(bringUpToDate(starting));
    return starting;
}

bool Reverberation::beginBlock(const Signal<float>& block, bool settle, BlockSetUp& setUp)
{
    const int n = block.numSamples;
    Lock late(lateLock);
    // Some hosts send empty blocks; re-partitioning for one would restart both convolvers from silence.
    if (n <= 0)
    {
        acquire(outputBuffer, routing.getNumOutputs(), 0);
        return false;
    }
    // A block of another channel count than prepared (a host that kept its layout after a refused prepare)
    // has no routing: silence, rather than reading channels the block does not have.
    if (block.numChannels != routing.getNumInputs())
    {
        acquire(outputBuffer, routing.getNumOutputs(), n);
        for (int ch = 0; ch < routing.getNumOutputs(); ++ch)
            vp_fill_f32(0.0f, outputBuffer[ch], n);
        return false;
    }
    // The convolvers take every block length up to the one prepared as they are; only a longer block (a host
    // that sends more than it announced) re-partitions them and needs more storage.
    if (n > reservedStageLength)
    {
        Lock early(earlyLock);
        earlyConvolver.setBlockSize(n);
        postEqConvolver.setBlockSize(n);
        convolverBlockSize.store(n);
        reserveStages(n);
    }
    // The parts that follow the values at once, from this block on.
    followPreDelay(settle);
    followModulation(settle);
    if (mixFadePrepared)
    {
        mixFade.swap(preparedMixFade);
        mixFadePrepared = false;
    }
    setUp.route = routing;
    setUp.sampleRate = sampleRate();
    setUp.configuration = configurationSerial.load(std::memory_order_relaxed);
    if (preparedWorkLength > 0)
    {
        const auto buffers = workBuffers();
        for (std::size_t i = 0; i < buffers.size(); ++i)
            std::swap(*buffers[i], preparedWork[i]);
        reservedWorkLength = preparedWorkLength;
        preparedWorkLength = 0;
    }
    return true;
}

// A sample that is not finite (from a faulty plug-in upstream) or beyond maxInputLevel is silence from here
// on, in the dry path too: in the network it would circulate for ever. The silence test's peak pass finds it.
const Signal<float>& Reverberation::guardInput(const Signal<float>& block, float& peak)
{
    peak = peakMagnitude(block);
    if (peak <= maxInputLevel)
        return block;
    // The silent path may hand this copy to the caller: storage the caller still holds is not reused.
    acquire(guardedInput, block.numChannels, block.numSamples);
    silenceUnusableSamples(block, guardedInput);
    peak = peakMagnitude(guardedInput);
    return guardedInput;
}

// Silence: after twice the longest decay plus the pre-delay of input at or below the threshold, only the dry
// mapping runs, and the tail's state waits for the next sound.
bool Reverberation::tailAsleep(float peak, int numSamples, double fs)
{
    constexpr auto r = std::memory_order_relaxed;
    // A reset on another thread may restart the count at any time: one relaxed value, read and written here.
    float silent = silenceSeconds.load(r);
    if (peak > silenceThreshold)
        silent = 0.0f;
    else
        silent += static_cast<float>(static_cast<double>(numSamples) / fs);
    silenceSeconds.store(silent, r);
    const float limit = 2.0f * (parameters[ReverbTime] * std::max(parameters[LowBoost] / 100.0f, 1.0f) +
                                parameters[PreDelay] / 1000.0f);
    // Nothing but digital silence since the last reset: every stage would turn zeros into zeros, but the
    // modulation's drift would run on. Held here, the tail starts from the same state however much silence a
    // host runs before its first sound (an export's pre-roll, whose length varies from run to run).
    if (peak > 0.0f)
        soundSinceReset.store(true, r);
    return silent > limit || !soundSinceReset.load(r);
}

Signal<float> Reverberation::dryOnly(const Signal<float>& input, const ChannelRouting& route)
{
    if (!route.isMappingChannels())
        return input;
    acquire(outputBuffer, route.getNumOutputs(), input.numSamples);
    route.mapDryInto(input, outputBuffer);
    return outputBuffer;
}

Signal<float> Reverberation::runEarlyReflections(const Signal<float>& input, const BlockSetUp& setUp)
{
    const int n = input.numSamples;
    const int numOutputs = setUp.route.getNumOutputs();
    Signal<float> early;
    if (!earlyLoading.load())
    {
        Lock lock(earlyLock);
        if (configurationSerial.load(std::memory_order_relaxed) == setUp.configuration)
            early = earlyConvolver.process(input);
    }
    if (early.numChannels != numOutputs || early.numSamples != n)
    {
        silentEarly.resize(numOutputs, n);
        for (int ch = 0; ch < numOutputs; ++ch)
            vp_fill_f32(0.0f, silentEarly[ch], n);
        early = silentEarly;
    }
    return early;
}

Signal<float> Reverberation::runLatePath(const Signal<float>& input, const Signal<float>& early,
                                         const BlockSetUp& setUp)
{
    const int n = input.numSamples;
    const ChannelRouting& route = setUp.route;
    const int numOutputs = route.getNumOutputs();
    Signal<float> send = input;
    if (route.isMappingChannels())
    {
        route.mixToReverbInto(input, sendBuffer);
        send = sendBuffer;
    }

    Lock late(lateLock);
    if (configurationSerial.load(std::memory_order_relaxed) != setUp.configuration)
    {
        // A prepare ran since this block began: the network and the pre-delay now belong to other layouts.
        wetBuffer.resize(numOutputs, n);
        for (int ch = 0; ch < numOutputs; ++ch)
            vp_fill_f32(0.0f, wetBuffer[ch], n);
        return wetBuffer;
    }
    network.process(send, lateBuffer);
    // Modulated, or faded out at depth 0.
    modulationStage.process(lateBuffer, modulatedLate);
    Signal<float> back = modulatedLate;
    if (route.isMappingChannels())
    {
        route.mixFromReverbInto(modulatedLate, returnBuffer);
        back = returnBuffer;
    }
    Signal<float> post = postEqConvolver.process(back);
    if (post.numChannels != numOutputs)
        post = back;
    // early x its switch + post x its switch.
    wetSum.resize(early.numChannels, early.numSamples);
    for (int ch = 0; ch < wetSum.numChannels; ++ch)
        vp_fill_f32(0.0f, wetSum[ch], n);
    addGliding(earlyGain, early, wetSum);
    addGliding(lateGain, post, wetSum);
    post = Signal<float>();
    preDelayLine.process(wetSum, wetBuffer);
    return wetBuffer;
}

// Spread and level go into wet (the pre-delay's output buffer or fresh silence).
Signal<float> Reverberation::mix(const Signal<float>& input, Signal<float>& wet, const ChannelRouting& route)
{
    const int n = input.numSamples;
    if (spreadGlide.isGliding())
    {
        rampScratch.resize(1, n);
        spreadGlide.next(mixFade, rampScratch[0], n);
        route.spreadInPlace(wet, rampScratch[0], spreadScratch);
    }
    else if (spreadGlide.target() < 1.0f)
        route.spreadInPlace(wet, spreadGlide.target(), spreadScratch);

    wetGain.apply(mixFade, wet, rampScratch);
    // The returned block reuses the last one's storage when the caller has let go of it.
    Signal<float>& output = outputBuffer;
    if (!dryGain.isGliding() && dryGain.target() == 0.0f)
    {
        acquire(output, wet.numChannels, n);
        output.assign(wet);
    }
    else
    {
        // The dry mapping goes straight into the output block, which then takes the sum.
        acquire(output, route.isMappingChannels() ? route.getNumOutputs() : input.numChannels, n);
        if (route.isMappingChannels())
            route.mapDryInto(input, output);
        else
            for (int ch = 0; ch < output.numChannels; ++ch)
                vp_copy_f32(input[ch], output[ch], n);
        dryGain.apply(mixFade, output, rampScratch);
        output += wet;
    }
    return output;
}

} // namespace kelm::audio
