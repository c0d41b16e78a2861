/*
 * Splits each spectral frame into a direct and a reverberant share and mixes them with separate
 * gains. The reverberation is predicted by an envelope per bin built from earlier frames; what it
 * doesn't explain is smoothed across bins and over time and becomes the direct share. The
 * envelope, the smoothed share and the onset values carry over between frames, so frames must
 * arrive in order. prepare has to come before reset, which sizes the cleared envelope from the
 * prepared layout. The smoothing kernel is rebuilt when its parameter changes, while the other
 * parameters are read for each frame.
 */
#include "dsp/dormant/dereverberation.h"

#include "dsp/dormant/accepted_configurations.h"
#include "dsp/dormant/spectral_helpers.h"

#include <cmath>
#include <numbers>

namespace kelm::audio
{

namespace
{

using K = ParameterKind;

// Rows are addressed by enum value and must keep the order of Dereverberation::Parameter.
constexpr std::array<ParameterRow, Dereverberation::numParameters> rows = {{
    {"DecayTime", 0.1f, 12.0f, 1.0f, K::continuous, "s"},
    {"EstimateLevel", -48.0f, 0.0f, -3.0f, K::continuous, "dB"},
    {"DirectGain", -48.0f, 12.0f, 0.0f, K::continuous, "dB"},
    {"ReverbGain", -48.0f, 12.0f, -12.0f, K::continuous, "dB"},
    {"EqualizerOn", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
    {"LowShelfFreq", 20.0f, 20000.0f, 200.0f, K::continuous, "Hz"},
    {"LowShelfGain", -8.0f, 8.0f, 0.0f, K::continuous, "dB"},
    {"LowShelfSlope", 3.0f, 96.0f, 12.0f, K::continuous, "dB per octave"},
    {"Bell1Freq", 20.0f, 20000.0f, 500.0f, K::continuous, "Hz"},
    {"Bell1Gain", -8.0f, 8.0f, 0.0f, K::continuous, "dB"},
    {"Bell1Bandwidth", 0.1f, 3.0f, 1.0f, K::continuous, "octaves"},
    {"Bell2Freq", 20.0f, 20000.0f, 2000.0f, K::continuous, "Hz"},
    {"Bell2Gain", -8.0f, 8.0f, 0.0f, K::continuous, "dB"},
    {"Bell2Bandwidth", 0.1f, 3.0f, 1.0f, K::continuous, "octaves"},
    {"HighShelfFreq", 20.0f, 20000.0f, 5000.0f, K::continuous, "Hz"},
    {"HighShelfGain", -8.0f, 8.0f, 0.0f, K::continuous, "dB"},
    {"HighShelfSlope", 3.0f, 96.0f, 12.0f, K::continuous, "dB per octave"},
    {"Smoothing", 0.0f, 100.0f, 20.0f, K::continuous},
    {"DirectOn", 0.0f, 1.0f, 1.0f, K::toggle, "switch"},
    {"ReverbOn", 0.0f, 1.0f, 1.0f, K::toggle, "switch"},
    {"Invert", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
}};

// Values are stored as passed.
constexpr ParameterPolicy policy{};

float dbToGain(float db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

} // namespace

Dereverberation::Dereverberation() : parameters(rows, policy) {}

bool Dereverberation::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    BaseAudioProcessor::prepare(input, output);
    if (!isAcceptedPair(input, output))
        return false;
    const int n = nearestPowerOfTwoFrame(input.sampleRate, 50);
    if (n < 2)
        return false;
    numChannels = input.numChannels;
    sampleRate = input.sampleRate;
    frameSize = n;
    // Gives 2 for a power of two, so each hop is half a frame; the check above keeps n / 2 from
    // being zero.
    overlap = n / (n / 2);
    makeWindows();
    binFrequencies = makeBinFrequencies(sampleRate, frameSize);
    // The kernel's length depends on frameSize and its rows on numChannels, so it is rebuilt once
    // both are set.
    updateSmoothingKernel();
    unitGain = Signal<float>(numChannels, frameSize / 2 + 1, 1.0f);
    return true;
}

void Dereverberation::getParameterRange(int index, float& minimum, float& maximum)
{
    parameters.getRange(index, minimum, maximum);
}

float Dereverberation::getParameter(int index)
{
    return parameters.get(index);
}

void Dereverberation::setParameter(int index, float value, bool)
{
    // Smoothing is the one parameter with a precomputed result.
    if (parameters.set(index, value) && index == Smoothing)
        updateSmoothingKernel();
}

void Dereverberation::reset()
{
    BaseSpectralProcessor::reset();
    clearState();
}

// A previous energy of 0 is read as "no ratio yet", so the first frame after this is not taken for
// an onset. The empty gainState makes that frame set the gains directly.
void Dereverberation::clearState()
{
    gainState = Signal<float>();
    reverbEstimate = Signal<float>(numChannels, frameSize / 2 + 1, 0.0f);
    previousEnergy = 0.0f;
    attackCoefficient = 0.0f;
}

Signal<float> Dereverberation::getSmoothingKernel()
{
    std::lock_guard<std::recursive_mutex> lock(kernelLock);
    // Cloned while the lock is held, so a rebuild on another thread can't swap the kernel in the
    // middle of the copy.
    return smoothingKernel.clone();
}

void Dereverberation::updateSmoothingKernel()
{
    // A NaN or negative width is no width: one tap, no smoothing.
    const float product = static_cast<float>(frameSize) * parameters[Smoothing];
    // At 2048 samples and Smoothing 20 the product 40960 gives 10 taps, made 11 below; Smoothing
    // 100 gives 51. The upper bound keeps the conversion to int within range.
    int length = product > 0.0f && product < 1.0e9f ? static_cast<int>(product) / 4000 : 0;
    // An odd length has a middle tap, so the smoothing doesn't shift the share along the bins; it
    // also turns 0 into a single tap.
    if (length % 2 == 0)
        ++length;
    Signal<float> kernel(1, length);
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        // A raised cosine whose zero end points are left out: 3 taps give 0.5, 1, 0.5 and, after
        // division by their sum, 0.25, 0.5, 0.25. A single tap gives 1, so the sum is never zero.
        kernel[0][i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 1) / static_cast<double>(length + 1)));
        sum += kernel[0][i];
    }
    // At least one row is made, even while the channel count is still zero.
    Signal<float> normalised = (kernel * (1.0f / sum)).replicate(std::max(numChannels, 1));
    // The kernel is computed before the lock is taken, so the processing thread waits for no more
    // than the assignment.
    std::lock_guard<std::recursive_mutex> lock(kernelLock);
    smoothingKernel = normalised;
}

Signal<float> Dereverberation::makeEqualizerCurve() const
{
    const EqualizerBands bands{
        parameters[LowShelfFreq],  parameters[LowShelfGain],  parameters[LowShelfSlope],
        parameters[Bell1Freq],     parameters[Bell1Gain],     parameters[Bell1Bandwidth],
        parameters[Bell2Freq],     parameters[Bell2Gain],     parameters[Bell2Bandwidth],
        parameters[HighShelfFreq], parameters[HighShelfGain], parameters[HighShelfSlope]};
    return equalizerCurve(binFrequencies, bands);
}

void Dereverberation::updateScaledEstimate()
{
    // Level and equaliser go into a separate signal; applied to reverbEstimate itself they would
    // build up from frame to frame.
    scaledReverbEstimate = reverbEstimate * dbToGain(parameters[EstimateLevel]);
    if (isOn(EqualizerOn))
        scaledReverbEstimate *= makeEqualizerCurve().replicate(scaledReverbEstimate.numChannels);
}

void Dereverberation::processFrame(const Signal<complex32>& spectrum, const Signal<float>&)
{
    addOutputFrame(processSpectrum(spectrum));
}

Signal<complex32> Dereverberation::processSpectrum(const Signal<complex32>& spectrum)
{
    const int channels = spectrum.numChannels;
    const int bins = spectrum.numSamples;
    // State of another shape (a prepare without the reset that should follow it) starts afresh.
    if (reverbEstimate.numChannels != channels || reverbEstimate.numSamples != bins)
    {
        gainState = Signal<float>();
        reverbEstimate = Signal<float>(channels, bins, 0.0f);
    }
    if (gainState.hasStorage() && (gainState.numChannels != channels || gainState.numSamples != bins))
        gainState = Signal<float>();
    if (unitGain.numChannels != channels || unitGain.numSamples != bins)
        unitGain = Signal<float>(channels, bins, 1.0f);

    const double k = overlap;
    const double fs = sampleRate;
    const double hopSeconds = frameSize / (k * fs);
    const float fall = static_cast<float>(halfLifeCoefficient(hopSeconds, releaseHalfLife / 1000.0));

    const Signal<float> magnitude = spectrum.magnitude();
    frameMagnitude = magnitude;

    // Sums the magnitudes of the whole frame, so one onset decision holds for all channels and
    // bins.
    double energy = 0.0;
    for (float e : magnitude.sum())
        energy += e;
    const float frameEnergy = static_cast<float>(energy);
    const float ratio = previousEnergy > 0.0f ? frameEnergy / previousEnergy : 1.0f;
    // Up to a ratio of 2 the 5 ms half-life sets the rate. Above that the ratio sets it directly:
    // 3 gives 0.5, and 4 or more gives 1, an immediate rise.
    const float u = ratio > onsetRatioLow
                        ? std::min((ratio - onsetRatioLow) / (onsetRatioHigh - onsetRatioLow), 1.0f)
                        : static_cast<float>(halfLifeCoefficient(hopSeconds, attackHalfLife / 1000.0));
    // Rises at once but dies away slowly, so the gains stay quick for some frames after an onset:
    // from 1.0, a new value of 0.3 still gives 0.93.
    attackCoefficient = u > attackCoefficient ? u : 0.1f * u + 0.9f * attackCoefficient;
    previousEnergy = frameEnergy;

    // The estimate still holds earlier frames alone, as the envelope is updated at the end.
    // Updating it first would make each new sound count as its own reverberation.
    updateScaledEstimate();
    Signal<float> share = unexplainedShare(magnitude, scaledReverbEstimate);
    {
        // Held through the convolution so that the kernel can't be swapped while in use.
        std::lock_guard<std::recursive_mutex> lock(kernelLock);
        if (smoothingKernel.numSamples > 1)
            share = convolveCentred(share, smoothingKernel);
    }

    if (!gainState.hasStorage())
        gainState = share;
    else
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < bins; ++i)
            {
                // One of the two terms below is always zero: falls follow the release half-life,
                // rises the onset-dependent coefficient.
                const float d = share[ch][i] - gainState[ch][i];
                gainState[ch][i] += fall * std::min(d, 0.0f) + attackCoefficient * std::max(d, 0.0f);
            }
    }

    // Keeps the reverberant share, 1 minus this, from going negative or above 1.
    const Signal<float> direct = clip(gainState, 0.0f, 1.0f);
    const float directGain = isOn(DirectOn) ? dbToGain(parameters[DirectGain]) : 0.0f;
    const float reverbGain = isOn(ReverbOn) ? dbToGain(parameters[ReverbGain]) : 0.0f;
    // With the default gains of 0 dB and -12 dB, a direct share of 0.6 gives 0.6 + 0.4 * 0.251,
    // about 0.70.
    Signal<float> gain = direct * directGain + (unitGain - direct) * reverbGain;
    // The complement yields what the normal output leaves out, so the two add up to the input.
    if (isOn(Invert))
        gain = unitGain - gain;

    // The envelope takes over every rise at once and falls by 60 dB in DecayTime.
    // A decay time that is not positive lets the estimate fall at once instead of growing without bound.
    const double decayTime = parameters[DecayTime] > 0.0f ? parameters[DecayTime] : 0.0;
    // The factor 0.001 is -60 dB. A hop of 1024 samples at 48 kHz with a decay of 1 s leaves about
    // 0.863 of the estimate, so decay is about 0.137. For a decay time of 0 the exponent is
    // infinite, the power 0 and decay 1.
    const float decay = static_cast<float>(1.0 - std::pow(0.001, frameSize / (k * decayTime * fs)));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < bins; ++i)
        {
            // The fall is towards the current magnitude, so the estimate never drops below what
            // the frame contains.
            const float d = magnitude[ch][i] - reverbEstimate[ch][i];
            reverbEstimate[ch][i] += std::max(d, 0.0f) + decay * std::min(d, 0.0f);
        }

    return applyRealGain(spectrum, gain);
}

} // namespace kelm::audio
