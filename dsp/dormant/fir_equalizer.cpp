/*
 * Equalises audio blocks on the calling thread while a separate thread designs the filters.
 * setParameter stores a value, mirrors it into the settings record and posts that record; process
 * convolves with the current stages and, once a finished pair is waiting, convolves the same block
 * again with the new pair and crossfades. The most recent input is queued so that a changed or
 * re-partitioned stage can continue from real history. process returns an empty signal until a
 * prepare has succeeded, because prepare fixes the channel count, the rate and the first stages.
 * The analyser only listens, to the delayed input and to the output.
 */
#include "dsp/dormant/fir_equalizer.h"
#include "dsp/dormant/accepted_configurations.h"
#include "dsp/dormant/usable_input.h"

#include "dsp/signal/windows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelm::audio
{
namespace
{

// Each group holds one value per band at consecutive indices, so band b sits at first + b: the
// gain of band 3 is parameter 27. Groups and single indices together cover 0 to 90 without a gap,
// and the design code relies on none of them, only on the settings record.
constexpr int typeGroup = 0;
constexpr int frequencyGroup = 12;
constexpr int gainGroup = 24;
constexpr int widthGroup = 36;
constexpr int slopeGroup = 48;
constexpr int channelGroup = 60;
constexpr int outputGainIndex = 72;
constexpr int phaseModeIndex = 73;
constexpr int delayIndex = 74;
constexpr int decayIndex = 75;
constexpr int firstSourceIndex = 76;
constexpr int autoGainIndex = 78;
constexpr int resonanceGroup = 79;

bool inGroup(int index, int first)
{
    return first <= index && index < first + FirEqualizer::numBands;
}

// Doubles from 1 until the value is reached: 4800 gives 8192, an exact power is kept, and 1 or
// less, or NaN, gives 1. The bound ends the loop at 2^30, before another doubling would overflow
// int.
int nextPowerOfTwo(double value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

using K = ParameterKind;

constexpr std::array<ParameterRow, FirEqualizer::numParameters> makeRows()
{
    std::array<ParameterRow, FirEqualizer::numParameters> rows{};
    // Doubling reaches 16000 Hz at band 9. Bands 10 and 11 would pass 20000 Hz, so both start
    // there.
    for (int band = 0; band < FirEqualizer::numBands; ++band)
    {
        // Flat to begin with: bells at 0 dB, an octave apart from 31.25 Hz.
        const float frequency = std::min(31.25f * static_cast<float>(1 << band), 20000.0f);
        rows[typeGroup + band] = {"BandType", 0.0f, 8.0f, 1.0f, K::roundHalfEven};
        // The maximum reported is half the sample rate once one is known (getParameterRange).
        rows[frequencyGroup + band] = {"BandFrequency", 20.0f, 20000.0f, frequency, K::continuous, "Hz"};
        rows[gainGroup + band] = {"BandGain", -36.0f, 36.0f, 0.0f, K::continuous, "dB"};
        rows[widthGroup + band] = {"BandWidth", 0.01f, 8.0f, 1.0f, K::continuous, "octaves"};
        rows[slopeGroup + band] = {"BandSlope", 3.0f, 120.0f, 12.0f, K::continuous, "dB per octave"};
        rows[channelGroup + band] = {"BandChannel", 0.0f, 4.0f, 0.0f, K::roundHalfEven};
        rows[resonanceGroup + band] = {"BandResonance", 0.0f, 12.0f, 0.0f, K::continuous, "dB"};
    }
    rows[outputGainIndex] = {"OutputGain", -36.0f, 36.0f, 0.0f, K::continuous, "dB"};
    rows[phaseModeIndex] = {"PhaseMode", 0.0f, 2.0f, 0.0f, K::roundHalfEven};
    rows[delayIndex] = {"LowLatencyDelay", 5.0f, 120.0f, 10.0f, K::continuous, "ms"};
    rows[decayIndex] = {"AnalyserDecay", 0.0f, 96.0f, 24.0f, K::continuous, "dB/s"};
    rows[firstSourceIndex] = {"AnalyserSource1", 0.0f, 8.0f, 0.0f, K::roundHalfEven};
    rows[firstSourceIndex + 1] = {"AnalyserSource2", 0.0f, 8.0f, 0.0f, K::roundHalfEven};
    rows[autoGainIndex] = {"AutoGain", 0.0f, 1.0f, 0.0f, K::toggle, "switch"};
    return rows;
}

constexpr std::array<ParameterRow, FirEqualizer::numParameters> rows = makeRows();

// Values are stored as passed; a value equal to the current one changes nothing (no new design).
constexpr ParameterPolicy policy{.clampToRange = false, .ignoreUnchanged = true};

} // namespace

FirEqualizer::FirEqualizer() : FirEqualizer(Options{}) {}

// The per-band vectors need their twelve entries before copyToSettings writes into them by index.
// The thread starts last, when the record is complete.
FirEqualizer::FirEqualizer(const Options& options)
    : analyserEnabled(options.analyserEnabled), proportionalBandwidth(options.proportionalBandwidth),
      analyserWindowSeconds(options.analyserWindowSeconds), parameters(rows, policy)
{
    blockSize = options.blockSize;
    // An index outside 0 to 11 becomes -1, which the design reads as no such band.
    auto bandIndex = [](int band) { return band >= 0 && band < numBands ? band : -1; };
    settings.soloBand = bandIndex(options.soloBand);
    settings.excludedBand = bandIndex(options.excludedBand);
    for (auto* perBand : {&settings.bandFrequency, &settings.bandGain, &settings.bandWidth,
                          &settings.bandSlope, &settings.bandResonance})
        perBand->resize(numBands);
    settings.bandType.resize(numBands);
    settings.bandChannel.resize(numBands);
    // Carries the table's starting values into the record; the analyser's indices match no branch
    // there and pass through without effect.
    for (int index = 0; index < numParameters; ++index)
        copyToSettings(index);
    designThread.startThread(juce::Thread::Priority::low);
}

FirEqualizer::~FirEqualizer()
{
    // A pass still running finishes first; the pair it produced goes with the thread object.
    designThread.stop();
}

// A refused configuration returns before the stages, queues and rates held here are touched. An
// accepted one leaves with its first filters already designed.
bool FirEqualizer::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    BaseAudioProcessor::prepare(input, output);
    // Without channels there is nothing to design (at the lowest rate taken the longest filter, 240 ms,
    // still has two samples).
    if (!isAcceptedPair(input, output) || input.numChannels < 1)
        return false;

    if (input.numChannels != numChannels)
    {
        // Blocks of the old layout would meet blocks of the new one in the queues (and prime new stages).
        inputHistory.clear();
        midSideHistory.clear();
        analyserInput.clear();
        analyserOutput.clear();
    }
    numChannels = input.numChannels;
    sampleRate = input.sampleRate;
    // At 48000 Hz a window of 0.1 s is 4800 samples, which makes a frame of 8192. The minimum of 2
    // covers a window length of zero or less.
    analyserFftSize = std::max(2, nextPowerOfTwo(std::round(analyserWindowSeconds * sampleRate)));
    samplesSinceSwap = 0;
    // 50 ms in samples, 2400 at 48000 Hz. With the counter at 0, a design finished after prepare
    // also waits this long.
    minSwapInterval = static_cast<int>(std::round(sampleRate / 20.0));

    settings.blockSize = blockSize;
    settings.numChannels = numChannels;
    settings.sampleRate = sampleRate;
    // At 48000 Hz the longest filter is 11520 samples; the next power of two is 16384, so the
    // design FFT takes 32768 points. The buffer is thus at least twice as long as any filter,
    // which the centred modes need.
    settings.maxLength = static_cast<int>(std::round(sampleRate * 240.0 / 1000.0));
    settings.fftSize = 2 * nextPowerOfTwo(settings.maxLength);

    {
        // A design pass reads the grid and the weighting, so they may only be replaced while none
        // runs. Pending work is dropped under the same lock, as it belongs to the previous grid.
        const juce::ScopedLock lock(designThread.getDesignLock());
        designThread.prepareGrid(sampleRate, settings.fftSize);
        designThread.discardPendingDesign();
    }
    // Designed on the calling thread, so the stages exist when prepare returns. This can run
    // outside the lock because design changes no member and the grid is written only by
    // prepareGrid.
    DesignResult result = designThread.design(settings);
    // Two separate owners compare equal only when both are null, so a design without this stage
    // also removes the old one.
    if (directStage != result.directStage)
        directStage = std::move(result.directStage);
    if (midSideStage != result.midSideStage)
        midSideStage = std::move(result.midSideStage);
    matrixMode = result.matrixMode;

    // A delay of 0 fits under whatever maximum is set next; runAnalyser sets the real delay for
    // each block.
    analyserDelay.setDelay(0);
    // Each stage delays by at most half of maxLength, so two in series stay within this maximum:
    // at 48000 Hz at most 11520 samples against 11521.
    const int maxDelay = static_cast<int>(sampleRate * 240.0 / 1000.0 + 1.0);
    if (maxDelay != analyserDelay.getMaxDelay())
        analyserDelay.setMaxDelay(maxDelay);
    return true;
}

// Stages in series add their delays. In the low-latency mode at 10 ms and 48000 Hz this is 480
// samples for one stage and 960 for both.
int FirEqualizer::currentLatency() const
{
    const int single = settings.latencySamples();
    return directStage && midSideStage ? 2 * single : single;
}

void FirEqualizer::getLatency(LatencyInfo& info)
{
    info.outputDelay = 0;
    info.latency = currentLatency();
    info.flag = false;
}

// At 44100 Hz the frequency bands report 22050. Before prepare the rate is 0 and the table's 20000
// is kept.
void FirEqualizer::getParameterRange(int index, float& minimum, float& maximum)
{
    parameters.getRange(index, minimum, maximum);
    if (inGroup(index, frequencyGroup) && sampleRate > 1.0)
        maximum = static_cast<float>(sampleRate / 2.0);
}

float FirEqualizer::getParameter(int index)
{
    return parameters.get(index);
}

void FirEqualizer::setParameter(int index, float value, bool)
{
    if (!parameters.set(index, value))
        return;
    if (inGroup(index, gainGroup))
    {
        const int band = index - gainGroup;
        const size_t i = static_cast<size_t>(band);
        if (proportionalBandwidth && settings.bandType[i] == 1)
        {
            // A bell keeps (|gain| + 6) x width: boosts narrow, cuts widen. The settings still hold the old
            // gain.
            const float oldGain = std::abs(settings.bandGain[i]);
            // From 0 dB to 6 dB at a width of 1 octave this gives 6 x 1 / 12 = 0.5. The magnitude
            // of the gain counts, so -6 dB gives 0.5 as well, and returning to 0 dB restores 1
            // unless the clamp took hold. The added 6 keeps the divisor above zero.
            const float width = (oldGain + 6.0f) * settings.bandWidth[i] / (std::abs(value) + 6.0f);
            // The new width is stored and mirrored without a design request of its own; the single
            // request at the end carries both changes.
            parameters.store(widthGroup + band, std::clamp(width, 0.01f, 8.0f));
            copyToSettings(widthGroup + band);
        }
    }
    // Must come after the width step, since it overwrites the old gain that step reads.
    copyToSettings(index);

    // The analyser's settings need no new filter.
    if (index < decayIndex || index > firstSourceIndex + 1)
        designThread.requestDesign(settings);
}

// The design record holds its own copy of the design parameters: it travels whole to the design thread.
void FirEqualizer::copyToSettings(int index)
{
    const float v = parameters[index];
    // Turns a table index back into a band number: 27 in the gain group is 27 - 24 = 3.
    auto band = [index](int first) { return static_cast<size_t>(index - first); };
    if (inGroup(index, typeGroup))
        settings.bandType[band(typeGroup)] = static_cast<int>(v);
    else if (inGroup(index, frequencyGroup))
        settings.bandFrequency[band(frequencyGroup)] = v;
    else if (inGroup(index, gainGroup))
        settings.bandGain[band(gainGroup)] = v;
    else if (inGroup(index, widthGroup))
        settings.bandWidth[band(widthGroup)] = v;
    else if (inGroup(index, slopeGroup))
        settings.bandSlope[band(slopeGroup)] = v;
    else if (inGroup(index, channelGroup))
        settings.bandChannel[band(channelGroup)] = static_cast<int>(v);
    else if (inGroup(index, resonanceGroup))
        settings.bandResonance[band(resonanceGroup)] = v;
    else if (index == outputGainIndex)
        settings.gainDb = v;
    else if (index == phaseModeIndex)
        settings.phaseMode = static_cast<int>(v);
    else if (index == delayIndex)
        settings.delayMs = v;
    else if (index == autoGainIndex)
        settings.autoGain = v != 0.0f;
    // The analyser's parameters are read from the table where they are used.
}

// Forgets past audio but keeps the filters and settings. A design installed soon afterwards is not
// primed, because the histories first have to fill up again.
void FirEqualizer::reset()
{
    inputHistory.clear();
    midSideHistory.clear();
    analyserInput.clear();
    analyserOutput.clear();
    if (directStage)
        directStage->reset();
    if (midSideStage)
        midSideStage->reset();
}

// Drops the oldest samples once the limit is passed, so a filled queue holds exactly the limit.
// install and process compare totalSamples with that limit for equality to learn whether a full
// history exists.
void FirEqualizer::appendLimited(SignalFifo& fifo, const Signal<float>& block, int limit)
{
    // The queue keeps its own copy: the caller may write into its block after the call.
    fifo.push(block.clone());
    if (fifo.totalSamples > limit)
        fifo.skip(static_cast<int>(fifo.totalSamples - limit));
}

void FirEqualizer::install(DesignResult result, bool prime)
{
    // The old stages are deleted here; the blocks they returned keep their own storage.
    if (directStage != result.directStage)
        directStage = std::move(result.directStage);
    if (midSideStage != result.midSideStage)
        midSideStage = std::move(result.midSideStage);
    matrixMode = result.matrixMode;
    if (!prime)
        return;
    // The design may have been requested under another block length, so each stage is partitioned
    // for the current one first and given its history afterwards. With less than a full history
    // the stage starts without one.
    const int full = settings.maxLength;
    if (directStage)
    {
        directStage->setBlockSize(settings.blockSize);
        if (inputHistory.totalSamples == full)
            directStage->setHistory(inputHistory.peek(full));
    }
    if (midSideStage)
    {
        midSideStage->setBlockSize(settings.blockSize);
        if (midSideHistory.totalSamples == full)
            midSideStage->setHistory(midSideHistory.peek(full));
    }
}

Signal<float> FirEqualizer::process(const Signal<float>& block)
{
    // Before a successful prepare there are no stages to run, and a block of another channel count has no
    // place in the stages and histories of the prepared layout: no output.
    if (numChannels < 1 || (block.hasStorage() && block.numChannels != numChannels))
        return Signal<float>(numChannels, 0);
    // A non-finite sample would stay in the analyser's smoothed spectra for ever.
    const Signal<float> input = usableInput(block);
    const int n = input.numSamples;
    // An empty block changes nothing: no re-partitioning for a length of 0, no filter swap.
    if (n <= 0)
        return Signal<float>(numChannels, 0);

    if (n != settings.blockSize)
    {
        settings.blockSize = n;
        const int full = settings.maxLength;
        // The order of the conditions matters: setBlockSize must run for an existing stage even
        // while the history is still too short. Only a stage that reports a change is given its
        // past again.
        if (directStage && directStage->setBlockSize(n) && inputHistory.totalSamples == full)
            directStage->setHistory(inputHistory.peek(full));
        if (midSideStage && midSideStage->setBlockSize(n) && midSideHistory.totalSamples == full)
            midSideStage->setHistory(midSideHistory.peek(full));
    }

    Signal<float> midSideInput(numChannels, n);
    Signal<float> output = convolveChain(input, midSideInput);

    // Checked after the old chain has run, so the old output of this block is there to fade from.
    // With 512-sample blocks at 48000 Hz, the limit of 2400 samples lets a swap follow the
    // previous one after five blocks.
    if (designThread.isDesignReady() && samplesSinceSwap > minSwapInterval)
    {
        install(designThread.takeDesign(), true);
        updateFades(n);
        // The new chain gets its own mid/side work signal: the old one may share storage with the input
        // and with the old output, which the conversion to mid/side would overwrite.
        midSideInput = Signal<float>(numChannels, n);
        const Signal<float> newOutput = convolveChain(input, midSideInput);
        // The product is assigned back rather than multiplied in place: output may share storage
        // with the input, which the history and the analyser still need unscaled.
        output = output * fadeOut;
        output += newOutput * fadeIn;
        samplesSinceSwap = 0;
    }
    samplesSinceSwap += settings.blockSize;

    // Queued only after the convolutions. A new stage must be primed with what came before this
    // block, since it then convolves the block itself; queueing earlier would feed the block in
    // twice.
    appendLimited(inputHistory, input, settings.maxLength);
    appendLimited(midSideHistory, midSideInput, settings.maxLength);

    runAnalyser(input, output);
    return output;
}

// Runs the left/right stage and then the mid/side stage, handing back through midSideInput what
// the second stage was fed, for its history. A missing direct stage passes the block on as it is.
Signal<float> FirEqualizer::convolveChain(const Signal<float>& block, Signal<float>& midSideInput)
{
    Signal<float> direct = block;
    if (directStage)
        direct = matrixMode ? directStage->processMatrix(block) : directStage->process(block);
    if (!midSideStage)
    {
        midSideInput = direct;
        return direct;
    }
    toMidSide(direct, midSideInput);
    return fromMidSide(midSideStage->process(midSideInput));
}

// Mid is (L + R) / 2 and side (L - R) / 2: 0.8 and 0.2 become 0.5 and 0.3. Both signals need two
// channels. Const protects only the destination's handle; its samples are overwritten, and the
// source is read completely into scratch before that.
void FirEqualizer::toMidSide(const Signal<float>& source, const Signal<float>& destination)
{
    const int n = source.numSamples;
    for (auto& s : scratch)
        s.resize(1, n);
    vp_copy_f32(source[0], scratch[0][0], n);
    vp_copy_f32(source[1], scratch[1][0], n);
    scratch[0] *= 0.5f;
    scratch[1] *= 0.5f;
    scratch[2].assign(scratch[0]);
    scratch[2] += scratch[1]; // mid
    scratch[3].assign(scratch[0]);
    scratch[3] -= scratch[1]; // side
    vp_copy_f32(scratch[2][0], destination[0], n);
    vp_copy_f32(scratch[3][0], destination[1], n);
}

// Sum and difference need no factor, as the halving was done in toMidSide: 0.5 and 0.3 give back
// 0.8 and 0.2.
Signal<float> FirEqualizer::fromMidSide(const Signal<float>& source)
{
    const int n = source.numSamples;
    Signal<float> result(numChannels, n, 0.0f);
    vp_copy_f32(source[0], result[0], n);
    vp_add_inplace_f32(source[1], result[0], n);
    vp_copy_f32(source[0], result[1], n);
    vp_sub_inplace_f32(source[1], result[1], n);
    return result;
}

// Cuts a Hann window of twice the block length in the middle: the rising half fades in, the
// falling half fades out. The halves are kept until the block length or channel count changes.
void FirEqualizer::updateFades(int numSamples)
{
    if (fadeIn.numChannels == numChannels && fadeIn.numSamples == numSamples)
        return;
    const Signal<float> hann = makeHannWindow(2 * numSamples);
    fadeIn = hann.getSamples(0, numSamples).replicate(numChannels);
    fadeOut = hann.getSamples(numSamples, numSamples).replicate(numChannels);
}

void FirEqualizer::runAnalyser(const Signal<float>& input, const Signal<float>& output)
{
    if (analyserEnabled <= 0 ||
        (parameters.getInt(firstSourceIndex) == 0 && parameters.getInt(firstSourceIndex + 1) == 0) ||
        analyserFftSize < 2)
        return;
    // One frame every 1/25 s, 1920 samples at 48000 Hz. Delaying the input by the chain's latency
    // lines both traces up in time.
    const int hop = std::max(1, static_cast<int>(sampleRate / 25.0));
    analyserDelay.setDelay(std::clamp(currentLatency(), 0, analyserDelay.getMaxDelay()));
    const Signal<float> delayed = analyserDelay.process(input);
    const int frameLength = std::max(analyserFftSize, hop);

    auto feed = [&](SignalFifo& fifo, const Signal<float>& block, bool inputPass)
    {
        if (block.numSamples > 0)
            fifo.push(block.clone());
        // The threshold is the larger of frame and hop, so both the peek and the skip find enough
        // samples. With 8192 and 1920, a queue of 8704 gives one frame and keeps 6784 samples.
        while (fifo.totalSamples > frameLength)
        {
            analyse(fifo.peek(analyserFftSize), hop, inputPass);
            fifo.skip(hop);
        }
    };
    feed(analyserInput, delayed, true);
    feed(analyserOutput, output, false);
}

void FirEqualizer::analyse(const Signal<float>& frame, int hop, bool inputPass)
{
    for (int trace = 0; trace < 2; ++trace)
    {
        const int source = parameters.getInt(firstSourceIndex + trace);
        // Sources 1 to 4 watch the input and 5 to 8 the output, so a trace is updated only from
        // the queue it belongs to. Below, (source - 1) % 4 picks the signal: source 7 gives 2, the
        // left channel of the output.
        if (source == 0 || (source < 5) != inputPass)
            continue;
        if (analyserWindow.numSamples != analyserFftSize)
        {
            analyserWindow = makeBlackmanWindow(analyserFftSize, 0.16f);
            // Scaled so that a sine of amplitude 1 centred on a bin reads 1: half its amplitude
            // lies at the negative frequency, hence the 2. Spectra of another frame size have a
            // different bin count and are discarded.
            analyserWindow *= 2.0f / analyserWindow.sum()[0];
            analyserSpectra[0] = Signal<float>();
            analyserSpectra[1] = Signal<float>();
        }

        const int n = frame.numSamples;
        // Starts as silence, which is what a one-channel signal shows for sources other than 1 and
        // 5.
        Signal<float> selection(1, n, 0.0f);
        if (frame.numChannels == 2)
        {
            switch ((source - 1) % 4)
            {
            case 0: // mid
                vp_copy_f32(frame[0], selection[0], n);
                vp_add_inplace_f32(frame[1], selection[0], n);
                selection *= 0.5f;
                break;
            case 1: // side
                vp_copy_f32(frame[0], selection[0], n);
                vp_sub_inplace_f32(frame[1], selection[0], n);
                selection *= 0.5f;
                break;
            case 2:
                vp_copy_f32(frame[0], selection[0], n);
                break;
            case 3:
                vp_copy_f32(frame[1], selection[0], n);
                break;
            default:
                break; // sources outside 1 to 8 read silence
            }
        }
        else if ((source == 1 || source == 5) && frame.numChannels > 0)
            vp_copy_f32(frame[0], selection[0], n);

        selection *= analyserWindow;
        const Signal<float> magnitude = analyserFft.forward(selection).magnitude();
        Signal<float>& spectrum = analyserSpectra[static_cast<size_t>(trace)];
        if (spectrum.numSamples == 0)
        {
            // The first frame is taken over whole, so the trace does not creep up from zero.
            spectrum = magnitude;
            continue;
        }
        // Rises and falls share one time constant: a fall of analyserDecay dB takes one second.
        const float h = std::pow(10.0f, -static_cast<float>(hop) * parameters[decayIndex] /
                                            static_cast<float>(sampleRate) / 20.0f);
        // Moves the trace by 1 - h of its distance to the new frame. At 24 dB/s with a hop of 1920
        // at 48000 Hz, h is 10^-0.048, about 0.895, so each frame closes roughly a tenth of the
        // gap. A rate of 0 gives h = 1 and freezes the trace.
        Signal<float> step = magnitude.clone();
        step -= spectrum;
        step *= 1.0f - h;
        spectrum += step;
    }
}

} // namespace kelm::audio
