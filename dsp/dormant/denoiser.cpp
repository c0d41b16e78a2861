/*
 * Gates each spectral frame against a stored noise profile. processFrame first brings the profile
 * to the frame's shape, then adapts or learns it as the mode asks, and last gates the frame or,
 * while learning, passes it on. Gating derives the threshold afresh from the profile and the
 * parameters, turns each bin's share above it into a gain and smooths that gain over time. The
 * profile, the level statistics, the gains and the last band sum carry over between frames, so
 * frames must arrive in order.
 */
#include "dsp/dormant/denoiser.h"

#include "dsp/dormant/accepted_configurations.h"
#include "dsp/dormant/spectral_helpers.h"

#include <cmath>

namespace kelm::audio
{

namespace
{

using K = ParameterKind;

// Parameters are addressed by enum value, so the rows must stand in the order of
// Denoiser::Parameter; a row moved here alone would give its range to another parameter.
constexpr std::array<ParameterRow, Denoiser::numParameters> rows = {{
    {"ThresholdOffset", -24.0f, 12.0f, 6.0f, K::continuous, "dB"},
    {"ReductionFloor", -48.0f, 0.0f, -24.0f, K::continuous, "dB"},
    {"Attack", 0.0f, 500.0f, 10.0f, K::continuous, "ms"},
    {"Release", 0.0f, 500.0f, 100.0f, K::continuous, "ms"},
    {"Mode", 0.0f, 2.0f, 0.0f, K::roundHalfEven},
    {"AdaptationTime", 0.1f, 5.0f, 1.0f, K::continuous, "s"},
    {"EqualizerOn", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
    {"LowShelfFreq", 20.0f, 20000.0f, 200.0f, K::continuous, "Hz"},
    {"LowShelfGain", -10.0f, 10.0f, 0.0f, K::continuous, "dB"},
    {"LowShelfSlope", 3.0f, 96.0f, 12.0f, K::continuous, "dB per octave"},
    {"Bell1Freq", 20.0f, 20000.0f, 500.0f, K::continuous, "Hz"},
    {"Bell1Gain", -10.0f, 10.0f, 0.0f, K::continuous, "dB"},
    {"Bell1Bandwidth", 0.1f, 3.0f, 1.0f, K::continuous, "octaves"},
    {"Bell2Freq", 20.0f, 20000.0f, 2000.0f, K::continuous, "Hz"},
    {"Bell2Gain", -10.0f, 10.0f, 0.0f, K::continuous, "dB"},
    {"Bell2Bandwidth", 0.1f, 3.0f, 1.0f, K::continuous, "octaves"},
    {"HighShelfFreq", 20.0f, 20000.0f, 5000.0f, K::continuous, "Hz"},
    {"HighShelfGain", -10.0f, 10.0f, 0.0f, K::continuous, "dB"},
    {"HighShelfSlope", 3.0f, 96.0f, 12.0f, K::continuous, "dB per octave"},
    {"OutputNoise", 0.0f, 1.0f, 0.0f, K::toggle, "switch"},
    {"OnsetSensitivity", 0.0f, 100.0f, 50.0f, K::continuous},
    {"RawMagnitudeLearning", 0.0f, 1.0f, 0.0f, K::roundHalfEven},
}};

// Values are stored as passed.
constexpr ParameterPolicy policy{};

// Amplitude decibels: 6 dB gives about 2, -24 dB about 0.063.
float dbToGain(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// A signal without storage never matches, so callers treat empty state and state of an old size
// alike.
bool hasShape(const Signal<float>& s, int channels, int samples)
{
    return s.hasStorage() && s.numChannels == channels && s.numSamples == samples;
}

} // namespace

Denoiser::Denoiser() : parameters(rows, policy) {}

// The configurations are stored before the checks and the frame layout changes after them, which
// is how a refused pair leaves the earlier layout in place. State kept from another layout is
// caught later by the shape checks during processing.
bool Denoiser::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    BaseAudioProcessor::prepare(input, output);
    if (!isAcceptedPair(input, output))
        return false;
    const int n = nearestPowerOfTwoFrame(input.sampleRate, 25);
    if (n < 4)
        return false;
    numChannels = input.numChannels;
    sampleRate = input.sampleRate;
    frameSize = n;
    // Gives 4 for a power of two, for example 2048 / 512. The check above keeps n / 4 from being
    // zero.
    overlap = n / (n / 4);
    makeWindows();
    binFrequencies = makeBinFrequencies(sampleRate, frameSize);
    return true;
}

void Denoiser::getParameterRange(int index, float& minimum, float& maximum)
{
    parameters.getRange(index, minimum, maximum);
}

float Denoiser::getParameter(int index)
{
    return parameters.get(index);
}

// The count is cleared but not the profile: with learnCount at 0 the next learned frame replaces
// the profile, and until then the old one stays readable.
void Denoiser::setParameter(int index, float value, bool)
{
    // Learning starts afresh each time the mode is set to it.
    if (parameters.set(index, value) && index == Mode && mode() == learnProfile)
        learnCount = 0;
}

// With elapsedTime back at 0 the adaptation averages over short times again, and the emptied
// statistics are seeded by the next adapted frame. learnCount is left alone, so learning under way
// continues its average.
void Denoiser::reset()
{
    BaseSpectralProcessor::reset();
    gainState = Signal<float>();
    levelMean = Signal<float>();
    levelVariance = Signal<float>();
    estimator.reset();
    elapsedTime = 0.0f;
}

Signal<float> Denoiser::resampleProfile(const Signal<float>& profile, int channels, int bins)
{
    const int c = profile.hasStorage() ? profile.numChannels : 0;
    const int d = profile.hasStorage() ? profile.numSamples : 0;
    // Returning here also keeps zero out of the modulo and the division below.
    if (c <= 0 || d <= 0 || channels <= 0 || bins <= 0)
        return Signal<float>(std::max(channels, 0), std::max(bins, 0), 0.0f);
    Signal<float> result(channels, bins);
    // Source bins are repeated or skipped, not interpolated: 3 bins stretched to 5 are read as 0,
    // 0, 1, 1, 2. The 64-bit product keeps j * d from overflowing.
    for (int i = 0; i < channels; ++i)
        for (int j = 0; j < bins; ++j)
            result[i][j] = profile[i % c][static_cast<int>((static_cast<int64_t>(j) * d) / bins)];
    return result;
}

void Denoiser::processFrame(const Signal<complex32>& spectrum, const Signal<float>&)
{
    if (!hasShape(noiseProfile, numChannels, spectrum.numSamples))
    {
        noiseProfile = resampleProfile(noiseProfile, numChannels, spectrum.numSamples);
        updateThreshold();
    }
    // The profile is updated before the frame is gated, so in the adapting mode a frame already
    // counts towards its own threshold.
    if (mode() == adaptProfile)
        adaptNoiseProfile(spectrum);
    else if (mode() == learnProfile)
        learnNoiseProfile(spectrum);

    addOutputFrame(mode() == learnProfile ? spectrum : processSpectrum(spectrum));
    // Advanced after the frame, so the first frame after a reset sees an elapsed time of 0.
    elapsedTime += static_cast<float>((frameSize / overlap) / sampleRate);
}

void Denoiser::adaptNoiseProfile(const Signal<complex32>& spectrum)
{
    // RawMagnitudeLearning acts here, in the adapting mode; learnNoiseProfile takes the raw
    // magnitude whatever its value.
    const Signal<float> level =
        parameters[RawMagnitudeLearning] != 0.0f ? spectrum.magnitude() : estimator.estimate(spectrum);
    if (!noiseProfile.hasStorage())
    {
        noiseProfile = level;
        return;
    }
    const double hopSeconds = frameSize / (static_cast<double>(overlap) * sampleRate);
    // The average spans no more time than has passed since reset: with AdaptationTime at 1 s and
    // 0.2 s elapsed, 0.2 s is used.
    const double averagingTime =
        std::min(static_cast<double>(parameters[AdaptationTime]), static_cast<double>(elapsedTime));
    const float c = static_cast<float>(halfLifeCoefficient(hopSeconds, averagingTime));

    // The floor of 0.00001 (-100 dB) keeps silent bins from giving an infinite logarithm, which
    // would stay in the running mean.
    Signal<float> levelDb = clipBelow(level, 0.00001f).toDecibels();
    const int channels = level.numChannels;
    const int bins = level.numSamples;
    if (!hasShape(levelMean, channels, bins) || !hasShape(levelVariance, channels, bins))
    {
        // On this seeding frame the formula below returns the level itself, as four times 4.7 dB
        // is the 18.8 dB that scale adds back.
        levelMean = levelDb;
        // A spread of 4.7 dB until the statistics have seen the signal.
        levelVariance = Signal<float>(channels, bins, 22.09f);
    }
    else
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < bins; ++i)
            {
                float& mean = levelMean[ch][i];
                mean = c * levelDb[ch][i] + (1.0f - c) * mean;
                // Measured from the mean just updated, so it is smaller than the jump itself: with
                // c = 0.5, a mean of -60 dB and a level of -40 dB, the mean moves to -50 dB and
                // the deviation is 10 dB, not 20.
                const float deviation = levelDb[ch][i] - mean;
                // The cap of 56 limits the spread to about 7.5 dB, so one loud passage can't push
                // the profile more than about 11 dB below the mean level.
                levelVariance[ch][i] =
                    (1.0f - c) * levelVariance[ch][i] + c * std::min(deviation * deviation, 56.0f);
            }
    }

    // The mean level while the spread stays at or below 4.7 dB; 4 dB lower for each dB of spread above it.
    const float scale = static_cast<float>(std::pow(10.0, 0.94));
    Signal<float> profile(channels, bins);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < bins; ++i)
        {
            const float spread = std::max(std::sqrt(levelVariance[ch][i]), 4.7f);
            // A mean of -50 dB with a spread of 6 dB gives -50 - 24 + 18.8 = -55.2 dB.
            profile[ch][i] = scale * std::pow(10.0f, (levelMean[ch][i] - 4.0f * spread) / 20.0f);
        }
    noiseProfile = profile;
}

void Denoiser::learnNoiseProfile(const Signal<complex32>& spectrum)
{
    const Signal<float> magnitude = spectrum.magnitude();
    const int n = learnCount;
    // Running mean without stored frames: the fourth frame (n = 3) enters with weight 1/4 and the
    // mean of the first three keeps 3/4.
    if (n > 0 && hasShape(noiseProfile, magnitude.numChannels, magnitude.numSamples))
        noiseProfile = magnitude * (1.0f / static_cast<float>(n + 1)) +
                       noiseProfile * (static_cast<float>(n) / static_cast<float>(n + 1));
    else
        noiseProfile = magnitude;
    ++learnCount;
    // Learning bypasses processSpectrum, which otherwise refreshes the threshold, so it is done
    // here.
    updateThreshold();
}

Signal<float> Denoiser::makeEqualizerCurve() const
{
    const EqualizerBands bands{
        parameters[LowShelfFreq],  parameters[LowShelfGain],  parameters[LowShelfSlope],
        parameters[Bell1Freq],     parameters[Bell1Gain],     parameters[Bell1Bandwidth],
        parameters[Bell2Freq],     parameters[Bell2Gain],     parameters[Bell2Bandwidth],
        parameters[HighShelfFreq], parameters[HighShelfGain], parameters[HighShelfSlope]};
    return equalizerCurve(binFrequencies, bands);
}

void Denoiser::updateThreshold()
{
    if (numChannels <= 0)
        return;
    threshold = noiseProfile * dbToGain(parameters[ThresholdOffset]);
    // The curve is a single channel, repeated for each channel of the threshold. It is left out
    // when its bin count differs, since the two are multiplied bin by bin.
    if (isOn(EqualizerOn) && static_cast<int>(binFrequencies.size()) == threshold.numSamples)
        threshold *= makeEqualizerCurve().replicate(threshold.numChannels);
}

void Denoiser::bandLimits(int bins, int& lo, int& hi) const
{
    // A frequency f falls on bin f * frameSize / sampleRate. With 2048 samples at 48 kHz the upper
    // limit comes to 8192 and is cut to bin 1024, which the callers' loops exclude.
    lo = std::min(bins - 1, static_cast<int>(std::trunc(frameSize * onsetBandLow / sampleRate)));
    hi = std::min(bins - 1, static_cast<int>(std::trunc(frameSize * onsetBandHigh / sampleRate)));
}

// Adds plain magnitudes, not their squares; an empty band leaves 0.
Signal<float> Denoiser::bandEnergy(const Signal<float>& magnitudes) const
{
    int lo = 0, hi = 0;
    bandLimits(magnitudes.numSamples, lo, hi);
    Signal<float> energy(magnitudes.numChannels, 1, 0.0f);
    if (hi > lo)
        for (int ch = 0; ch < magnitudes.numChannels; ++ch)
            vp_sum_f32(magnitudes[ch] + lo, hi - lo, energy[ch], 1);
    return energy;
}

Signal<complex32> Denoiser::processSpectrum(const Signal<complex32>& spectrum)
{
    const int channels = spectrum.numChannels;
    const int bins = spectrum.numSamples;
    if (!hasShape(noiseProfile, channels, bins))
        noiseProfile = resampleProfile(noiseProfile, channels, bins);
    if (gainState.hasStorage() && !hasShape(gainState, channels, bins))
        gainState = Signal<float>();

    const double hopSeconds = frameSize / (static_cast<double>(overlap) * sampleRate);
    const float rise = static_cast<float>(halfLifeCoefficient(hopSeconds, parameters[Attack] / 1000.0));
    const float fall = static_cast<float>(halfLifeCoefficient(hopSeconds, parameters[Release] / 1000.0));

    const Signal<float> magnitude = spectrum.magnitude();
    frameMagnitude = magnitude;
    // The channels are summed first, so they share one onset decision and their gains rise at the
    // same rate.
    const Signal<float> energy =
        bandEnergy(channels > 0 ? magnitude.sumChannels() : Signal<float>(1, bins, 0.0f));

    // The jump in band sum that counts as an onset: sensitivity 50 gives u = 1.5 and v = 1.8,
    // sensitivity 100 gives 1.0 and 1.2.
    const float u = 2.0f - parameters[OnsetSensitivity] / 100.0f;
    const float v = 1.2f * u;
    Signal<float> coefficients(1, bins, rise);
    if (previousBandEnergy.hasStorage() && previousBandEnergy.numSamples > 0)
    {
        const float e = energy[0][0];
        const float previous = previousBandEnergy[0][0];
        // Sound after complete silence counts as a strong onset, continued silence as no change.
        const float r = previous > 0.0f ? e / previous : (e > 0.0f ? 100.0f : 1.0f);
        // Adding rise to the limit ensures that, for sensitivities from 0 to 100, an onset never
        // slows the normal attack. At sensitivity 50 with rise 0.1, a ratio of 1.65 passes 1.6 and
        // gives (1.65 - 1.5) / 0.3 = 0.5.
        if (r > u + rise)
        {
            // Sensitivities outside the range would make the onset rule divide by zero or turn negative.
            const float onset = (r - u) / (v - u);
            const float coefficient = onset >= 0.0f ? std::min(onset, 1.0f) : 1.0f;
            int lo = 0, hi = 0;
            bandLimits(bins, lo, hi);
            for (int i = lo; i < hi; ++i)
                coefficients[0][i] = coefficient;
        }
    }
    previousBandEnergy = energy;
    updateThreshold();

    const Signal<float> share = unexplainedShare(magnitude, threshold);
    // The first frame takes its gains directly, without a fade from zero.
    if (!gainState.hasStorage())
        gainState = share;
    else
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < bins; ++i)
            {
                // One of the two terms below is always zero, so a rise uses the attack or onset
                // rate and a fall the release rate.
                const float d = share[ch][i] - gainState[ch][i];
                gainState[ch][i] += coefficients[0][i] * std::max(d, 0.0f) + fall * std::min(d, 0.0f);
            }
    }

    // The floor is applied to a result of its own; gainState keeps following the share below it,
    // so a change of ReductionFloor acts at once.
    const Signal<float> gain = clipBelow(gainState, dbToGain(parameters[ReductionFloor]));
    const Signal<complex32> cleaned = applyRealGain(spectrum, gain);
    // The difference is exactly what gating took away, so the two outputs add up to the input
    // spectrum.
    return isOn(OutputNoise) ? spectrum - cleaned : cleaned;
}

} // namespace kelm::audio
