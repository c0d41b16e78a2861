/*
 * Input blocks enter two queues: one feeds a sliding FFT frame that re-estimates the fundamental,
 * the other is cut into hops from which the harmonics are subtracted. When enough samples are
 * queued, the estimate is refreshed before the hop is cleaned, so that hop already uses it.
 * Harmonics are taken in turn, each filter working on what the earlier ones left. In tracked mode,
 * each filter's output goes to its own tracker, whose predicted phase and amplitude carry over
 * between hops, so hops must arrive in order and without gaps. A successful prepare must come
 * first, since it sets the frame sizes and channel count.
 */
#include "dsp/dormant/harmonic_remover.h"
#include "dsp/dormant/accepted_configurations.h"
#include "dsp/dormant/usable_input.h"

#include "dsp/filters/filter_coefficients.h"
#include "dsp/signal/windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <array>

namespace kelm::audio
{
namespace
{

constexpr double twoPi = 2.0 * std::numbers::pi;

// The power of two nearest to e; ties go to the smaller.
int nearestPowerOfTwo(int e)
{
    // The loop stops at the first power of two not below e, so only p and p / 2 can be nearest.
    // For 4800, p is 8192 and p / 2 is 4096; the distances are 3392 and 704, so 4096 is returned.
    // The result is at least 1.
    int p = 1;
    while (p < e && p < (1 << 30))
        p *= 2;
    return std::abs(p - e) < std::abs(p / 2 - e) ? p : std::max(p / 2, 1);
}

// Into [-pi, pi]: the remainder by 2 pi, then one turn added or taken away.
double wrapPhase(double phase)
{
    // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
    // 3.5 pi becomes 1.5 pi, then -0.5 pi.
    phase = std::fmod(phase, twoPi);
    if (phase < -std::numbers::pi)
        phase += twoPi;
    else if (phase > std::numbers::pi)
        phase -= twoPi;
    return phase;
}

using K = ParameterKind;

// Rows follow the order of HarmonicRemover::Parameter, because the enum values index this table.
constexpr std::array<ParameterRow, HarmonicRemover::numParameters> rows = {{
    {"NominalFundamental", 40.0f, 500.0f, 50.0f, K::continuous, "Hz"},
    {"LockTolerance", 0.0f, 100.0f, 25.0f, K::continuous, "% of pi"},
    {"MaxDrift", 0.0f, 80.0f, 10.0f, K::continuous, "Hz/s"},
    {"HarmonicCount", 1.0f, 96.0f, 10.0f, K::roundHalfUp},
    {"OddHarmonicsOnly", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
    {"ZeroLatency", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
    {"OutputRemoved", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
}};

// Values are stored as passed.
constexpr ParameterPolicy policy{};

} // namespace

bool HarmonicTracker::prepare(int channels, double rate)
{
    numChannels = channels;
    sampleRate = rate;
    reset();
    return true;
}

// Sizes the per-channel state as well as clearing it, so it has to run after numChannels is set.
// The lock tolerance is kept.
void HarmonicTracker::reset()
{
    const auto n = static_cast<size_t>(std::max(numChannels, 0));
    heldAmplitude.assign(n, 0.0f);
    amplitude.assign(n, 0.0f);
    nextPhase.assign(n, 0.0f);
}

HarmonicTracker::Measurement HarmonicTracker::measure(const Signal<float>& block, int channel,
                                                      float frequency)
{
    Measurement result;
    const int n = block.numSamples;
    const auto c = static_cast<size_t>(channel);
    if (n <= 0 || !(frequency > 0.0f))
        return result;
    // At 48000 Hz and 50 Hz a period is 960 samples, so a block of 2048 is measured over 1920.
    const int period = std::max(1, static_cast<int>(sampleRate / frequency + 0.5));
    // Whole periods only, so that the neighbouring harmonics cancel; a block shorter than a period is taken
    // whole.
    int m = period * (n / period);
    if (m <= 0)
        m = n;
    VpComplexF32 x{0.0f, 0.0f};
    vp_goertzel_f32(block[channel], m, &x, static_cast<float>(frequency / sampleRate));
    result.phase = std::atan2(x.im, x.re);
    result.amplitude = 2.0f * std::hypot(x.re, x.im) / static_cast<float>(m);
    // Subtracting the nearest whole number of turns makes the difference independent of how many
    // turns the prediction has advanced.
    result.phaseError = static_cast<float>(result.phase - nextPhase[c] -
                                           twoPi * std::round((result.phase - nextPhase[c]) / twoPi));
    // The prediction advances by all n samples, not the m measured, because the next block starts
    // n samples on. It restarts from the measured phase even when unlocked, so a steady tone that
    // misses the tolerance in one block can lock in the next.
    nextPhase[c] = static_cast<float>(twoPi * n * frequency / sampleRate + result.phase);
    if (std::abs(result.phaseError) < lockTolerance)
    {
        // Falls are followed at once, rises are limited. The 0.001 floor lets the value leave
        // zero: with 0.01 measured, it goes from 0 to 0.001, then 0.0015.
        float& held = heldAmplitude[c];
        held = result.amplitude <= held ? result.amplitude
                                        : std::min(result.amplitude, std::max(1.5f * held, 0.001f));
    }
    return result;
}

Signal<float> HarmonicTracker::synthesise(const Signal<float>& block, const std::vector<float>& frequencies)
{
    const int n = block.numSamples;
    Signal<float> out(numChannels, n, 0.0f);
    for (int ch = 0; ch < numChannels && ch < block.numChannels; ++ch)
    {
        const auto c = static_cast<size_t>(ch);
        const float frequency = frequencies[c];
        // Read before measure, which overwrites nextPhase with the prediction for the following
        // block.
        const double start = nextPhase[c];
        const Measurement m = measure(block, ch, frequency);
        const float target = std::min(m.amplitude, heldAmplitude[c]);
        const float previous = amplitude[c];
        // Without a lock the change is minus the previous amplitude, so the sinusoid fades out
        // over this block instead of stopping with a step.
        const float delta = std::abs(m.phaseError) > lockTolerance ? -previous : target - previous;
        // Spreading the phase error over n samples makes the block end at the phase measure has
        // just predicted, up to whole turns, so the next block continues without a jump.
        const double w = twoPi * frequency / sampleRate + static_cast<double>(m.phaseError) / n;
        for (int k = 0; k < n; ++k)
            out[ch][k] =
                static_cast<float>(std::cos(start + k * w) *
                                   (previous + delta * (0.5 - 0.5 * std::cos(std::numbers::pi * k / n))));
        amplitude[c] = previous + delta;
    }
    return out;
}

// parameters is declared before fundamental in the class, so the table is ready when the starting
// estimate is read from it.
HarmonicRemover::HarmonicRemover()
    : harmonicFilters(maxHarmonics), trackers(maxHarmonics), parameters(rows, policy),
      fundamental(parameters[NominalFundamental])
{
    setTrackerLockTolerance();
}

void HarmonicRemover::setTrackerLockTolerance()
{
    // Trackers keep their own copy in radians, so this must follow each change of the parameter.
    // The default of 25 gives about 0.785.
    for (auto& tracker : trackers)
        tracker.setLockTolerance(static_cast<float>(parameters[LockTolerance] * std::numbers::pi / 100.0));
}

bool HarmonicRemover::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    BaseAudioProcessor::prepare(input, output);
    if (!isAcceptedPair(input, output))
        return false;
    // Compared before numChannels is overwritten. A refused pair has already returned, leaving the
    // earlier layout and sizes in place.
    const bool newLayout = input.numChannels != numChannels;
    numChannels = input.numChannels;
    sampleRate = input.sampleRate;
    // Tracker state is cleared on every successful prepare, while queues and filters are cleared
    // only when the channel count changes.
    for (auto& tracker : trackers)
        tracker.prepare(numChannels, sampleRate);
    // At 48000 Hz this gives an analysis frame of 4096 samples and a hop of 2048.
    analysisSize = nearestPowerOfTwo(static_cast<int>(sampleRate / 10.0));
    hopSize = nearestPowerOfTwo(static_cast<int>(sampleRate / 25.0));
    // Queued samples and filter states of another channel count have no place in the new layout.
    if (newLayout)
        reset();
    return true;
}

void HarmonicRemover::getLatency(LatencyInfo& info)
{
    info = LatencyInfo{};
    info.outputDelay = parameters.isOn(ZeroLatency) ? 0 : hopSize;
}

void HarmonicRemover::getParameterRange(int index, float& minimum, float& maximum)
{
    parameters.getRange(index, minimum, maximum);
}

float HarmonicRemover::getParameter(int index)
{
    return parameters.get(index);
}

void HarmonicRemover::setParameter(int index, float value, bool)
{
    if (!parameters.set(index, value))
        return;
    if (index == NominalFundamental)
        fundamental = parameters[NominalFundamental]; // the estimate starts again from the new value
    else if (index == LockTolerance)
        setTrackerLockTolerance();
}

void HarmonicRemover::reset()
{
    for (auto& tracker : trackers)
        tracker.reset();
    for (auto& filter : harmonicFilters)
        filter.reset();
    processingQueue.clear();
    analysisQueue.clear();
    outputQueue.clear();
    magnitude = Signal<float>();
    // The window's scale contains the channel count, but estimateFundamental checks only its
    // length, so clearing it here forces a rebuild for a new layout.
    analysisWindow = Signal<float>();
    // Without a previous phase, the next estimate does not take a difference across the break in
    // the stream.
    previousPhase = Signal<float>();
    fundamental = parameters[NominalFundamental];
}

Signal<float> HarmonicRemover::process(const Signal<float>& input)
{
    // Before a successful prepare, or for a block of another channel count, nothing is queued or returned.
    if (hopSize <= 0 || numChannels < 1 || (input.hasStorage() && input.numChannels != numChannels))
        return Signal<float>(std::max(numChannels, 0), 0);
    return parameters.isOn(ZeroLatency) ? processImmediate(input) : processTracked(input);
}

int HarmonicRemover::activeHarmonics() const
{
    // Counts outside 1 to 96 are kept to the filters and trackers that exist.
    return std::clamp(parameters.getInt(HarmonicCount), 0, maxHarmonics);
}

Signal<float> HarmonicRemover::removeHarmonics(const Signal<float>& frame, bool tracked)
{
    Signal<float> residual = frame.clone();
    const double limit = 0.49 * sampleRate;
    for (int i = 0; i < activeHarmonics(); ++i)
    {
        const float e = static_cast<float>(harmonicNumber(i)) * fundamental;
        if (!(e > 0.0f && e < limit))
            continue; // harmonics at or above 0.49 x sampleRate cost nothing
        IirFilterBank64& filter = harmonicFilters[static_cast<size_t>(i)];
        // Set again for every frame because the fundamental may have moved since the last one.
        filter.setCoefficients(numChannels,
                               FilterCoefficients::makeBandPass(e, tracked ? 10.0 : 25.0, sampleRate));
        const Signal<float> q = filter.process(residual.toDouble()).toFloat();
        if (tracked)
            residual -= trackers[static_cast<size_t>(i)].synthesise(
                q, std::vector<float>(static_cast<size_t>(numChannels), e));
        else
            residual -= q;
    }
    // frame was cloned above, so it still holds the input and the difference is exactly what was
    // taken out.
    return parameters.isOn(OutputRemoved) ? frame - residual : residual;
}

Signal<float> HarmonicRemover::processTracked(const Signal<float>& input)
{
    if (input.numSamples > 0)
    {
        const Signal<float> block = usableCopy(input);
        analysisQueue.push(block);
        processingQueue.push(block.clone());
    }
    // The comparison is strict, so a full hop waits until one more sample arrives. With a hop of
    // 2048, 5000 queued samples yield 4096 and leave 904.
    while (processingQueue.totalSamples > hopSize && hopSize > 0)
    {
        if (analysisQueue.totalSamples >= analysisSize)
        {
            estimateFundamental(analysisQueue.peek(analysisSize));
            // Advancing by a hop, not a whole frame, makes frames overlap when the frame is
            // longer, and keeps the phase difference tied to a known step of hopSize.
            analysisQueue.skip(hopSize);
        }
        outputQueue.push(removeHarmonics(processingQueue.read(hopSize), true));
    }
    return outputQueue.read(static_cast<int>(outputQueue.totalSamples));
}

Signal<float> HarmonicRemover::processImmediate(const Signal<float>& input)
{
    if (input.numSamples > 0)
    {
        const Signal<float> block = usableCopy(input);
        analysisQueue.push(block);
        processingQueue.push(block.clone());
    }
    // Drains the queue completely, with a short last piece: 5000 samples are handled as 2048, 2048
    // and 904.
    while (processingQueue.totalSamples > 0 && hopSize > 0)
    {
        if (analysisQueue.totalSamples >= analysisSize)
        {
            estimateFundamental(analysisQueue.peek(analysisSize));
            analysisQueue.skip(hopSize);
        }
        const int length = static_cast<int>(std::min<int64_t>(hopSize, processingQueue.totalSamples));
        outputQueue.push(removeHarmonics(processingQueue.read(length), false));
    }
    return outputQueue.read(static_cast<int>(outputQueue.totalSamples));
}

void HarmonicRemover::estimateFundamental(const Signal<float>& frame)
{
    const Signal<float> mono = frame.sumChannels();
    if (analysisWindow.numSamples != analysisSize)
        analysisWindow =
            makeHammingWindow(analysisSize) * (4.0f / static_cast<float>(numChannels * analysisSize));
    const Signal<complex32> spectrum = analysisFft.forward(mono * analysisWindow);
    magnitude = spectrum.magnitude();
    const Signal<float> phase = spectrum.phase();
    Signal<float> difference(1, analysisSize / 2 + 1, 0.0f);
    if (previousPhase.numChannels == phase.numChannels && previousPhase.numSamples == phase.numSamples)
    {
        difference = phase.clone();
        difference -= previousPhase;
    }
    const float u = refineFrequency(magnitude, difference, hopSize, fundamental);
    // The limit is per hop: 2048 samples at 10 Hz/s and 48000 Hz allow less than about 0.43 Hz. A
    // larger jump is discarded; an estimate of 52 with a nominal 50 then becomes 51.4.
    if (std::abs(fundamental - u) < static_cast<float>(hopSize * parameters[MaxDrift] / sampleRate))
        fundamental = u;
    else
        fundamental = 0.3f * parameters[NominalFundamental] +
                      0.7f * fundamental; // pulled back towards the nominal value
    previousPhase = phase;
}

float HarmonicRemover::refineFrequency(const Signal<float>& spectrum, const Signal<float>& phaseDifference,
                                       int hop, float frequency) const
{
    const double estimate = analysisSize * frequency / sampleRate + 0.5;
    // Tested before the conversion to int, which is undefined for NaN or a value too large for
    // int.
    if (!(estimate < analysisSize)) // also NaN
        return frequency;
    const int k = static_cast<int>(estimate);
    // Keeps k - 1 to k + 1 within bins 1 to analysisSize / 2, the last one in the spectrum.
    if (k <= 1 || k >= analysisSize / 2)
        return frequency;
    int p = k - 1;
    for (int i = k; i <= k + 1; ++i)
        if (spectrum[0][i] > spectrum[0][p])
            p = i;
    // Bin p's centre frequency would advance by 2 pi p hop / analysisSize; the wrapped remainder
    // gives the offset from that centre. With 4096, 2048 and 48000 Hz, a 50 Hz tone in bin 4
    // (46.875 Hz) leaves about 0.838 rad, which adds 3.125 Hz.
    const double d = wrapPhase(phaseDifference[0][p] - twoPi * p * hop / analysisSize);
    return static_cast<float>(p * sampleRate / analysisSize + d * sampleRate / (twoPi * hop));
}

} // namespace kelm::audio
