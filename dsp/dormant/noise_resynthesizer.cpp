/*
 * Builds noise in the frequency domain from the decomposition's magnitude estimate and scales it
 * in the time domain by measured RMS levels. process drives the chain: measureEnvelope, then
 * synthesizeNoise, which smooths the spectrum, draws phases, inverts, normalises and hands over to
 * applyEnvelope. The decomposition has to process the block before its estimate is read, since
 * that call refreshes the estimate. The random state runs on from call to call, so repeated input
 * meets new phases.
 */
#include "dsp/dormant/noise_resynthesizer.h"

#include "dsp/dormant/accepted_configurations.h"
#include "dsp/dormant/spectral_helpers.h"

#include <cmath>

namespace kelm::audio
{

bool NoiseResynthesizer::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    BaseAudioProcessor::prepare(input, output);
    if (!isAcceptedPair(input, output))
        return false;
    numChannels = input.numChannels;
    sampleRate = input.sampleRate;
    decomposition.prepare(input, output);
    return true;
}

void NoiseResynthesizer::getLatency(LatencyInfo& info)
{
    decomposition.getLatency(info);
}

// Leaves randomState alone, so the noise after a reset continues the sequence instead of starting
// it again.
void NoiseResynthesizer::reset()
{
    decomposition.reset();
}

Signal<float> NoiseResynthesizer::process(const Signal<float>& input)
{
    const Signal<float> noisePart = decomposition.process(input);
    const int n = noisePart.numSamples;
    // No finished hop means nothing to replace, and before the first frame there may be no
    // estimate to read either.
    if (n <= 0)
        return noisePart;

    const Signal<float> spectrum = decomposition.getComponentMagnitude();
    // Inverts bins = size / 2 + 1: 1025 bins give 2048 samples. An empty estimate gives -2 and a
    // single bin 0, and both end in the silent return below.
    const int frameLength = 2 * spectrum.numSamples - 2;
    if (noisePart.numChannels != numChannels || spectrum.numChannels != numChannels || frameLength <= 0)
        return Signal<float>(noisePart.numChannels, n, 0.0f);

    // One synthetic frame covers at most frameLength samples; a block that released more hops than that
    // gets a frame per piece, each shaped by the envelope of its own piece.
    Signal<float> output(numChannels, n);
    for (int start = 0; start < n; start += frameLength)
    {
        const int count = std::min(frameLength, n - start);
        const Signal<float> envelope = measureEnvelope(noisePart.getSamples(start, count));
        if (envelope.numSamples == 0)
        {
            // Shorter than one envelope step: no level to follow.
            for (int ch = 0; ch < numChannels; ++ch)
                vp_zero_f32(output[ch] + start, count);
            continue;
        }
        const Signal<float> noise = synthesizeNoise(envelope, spectrum);
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(noise[ch], output[ch] + start, count);
    }
    return output;
}

// Integer division drops a tail shorter than one step: 300 samples give 2 values, and the last 44
// are not measured.
Signal<float> NoiseResynthesizer::measureEnvelope(const Signal<float>& signal) const
{
    const int steps = signal.numSamples / envelopeStep;
    Signal<float> envelope(numChannels, steps);
    for (int i = 0; i < steps; ++i)
    {
        const std::vector<float> level = signal.getSamples(i * envelopeStep, envelopeStep).rms();
        for (int ch = 0; ch < numChannels; ++ch)
            envelope[ch][i] = level[static_cast<size_t>(ch)];
    }
    return envelope;
}

int NoiseResynthesizer::nextRandom()
{
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The result is taken
    // from bits 16 to 30, as the low bits of such a generator repeat quickly. From state 1 the
    // first draw is 16838.
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState / 65536u) % 32768u);
}

Signal<float> NoiseResynthesizer::synthesizeNoise(const Signal<float>& envelope,
                                                  const Signal<float>& spectrum)
{
    const int bins = spectrum.numSamples;
    const int size = 2 * bins - 2;
    // The taps sum to 1, so a flat stretch of spectrum keeps its level; near both ends the window
    // reaches past the bins and the average falls.
    const Signal<float> kernel(spectrum.numChannels, smoothingLength, 1.0f / smoothingLength);
    const Signal<float> smoothed = smoothSpectrum(spectrum, kernel);

    Signal<complex32> shaped(spectrum.numChannels, bins);
    // A constant factor like this cancels when the RMS is divided out below; only the shape across
    // bins survives.
    const float magnitudeScale = static_cast<float>(size) * 0.0625f;
    for (int ch = 0; ch < spectrum.numChannels; ++ch)
        for (int j = 0; j < bins; ++j)
        {
            // Draws run channel by channel and bin by bin, so each channel gets its own phases and
            // the channels' noise is not a copy of one another.
            const float phase = static_cast<float>(6.283185307179586 * nextRandom() / 32767.0);
            const float m = magnitudeScale * smoothed[ch][j];
            shaped[ch][j] = {m * std::cos(phase), m * std::sin(phase)};
        }
    // The envelope sets the level: the frame's own level, which already follows the input's, is divided out
    // first, or the output would grow with the square of the input level.
    Signal<float> noise = fft.inverse(shaped);
    const std::vector<float> level = noise.rms();
    // A channel with zero or non-finite RMS is left undivided, since the reciprocal would be
    // infinite or meaningless.
    for (int ch = 0; ch < noise.numChannels; ++ch)
        if (level[static_cast<size_t>(ch)] > 0.0f && std::isfinite(level[static_cast<size_t>(ch)]))
            vp_mul_scalar_inplace_f32(1.0f / level[static_cast<size_t>(ch)], noise[ch], noise.numSamples);
    return applyEnvelope(noise, envelope);
}

Signal<float> NoiseResynthesizer::smoothSpectrum(const Signal<float>& spectrum,
                                                 const Signal<float>& kernel) const
{
    return convolveCentred(spectrum, kernel);
}

Signal<float> NoiseResynthesizer::applyEnvelope(const Signal<float>& noise,
                                                const Signal<float>& envelope) const
{
    const int steps = envelope.numSamples;
    Signal<float> result(noise.numChannels, noise.numSamples, 0.0f);
    if (steps <= 0)
        return result;
    // When steps do not divide the length, the leftover samples keep the zeros from the
    // constructor: 2048 samples in 3 steps give 682 each and 2 silent ones at the end.
    const int stepLength = noise.numSamples / steps;
    for (int ch = 0; ch < std::min(numChannels, noise.numChannels); ++ch)
    {
        int p = 0;
        for (int k = 0; k < steps; ++k)
        {
            const double from = envelope[ch][k];
            // The last step has no successor and is paired with itself, so its ratio is 1 and its
            // gain constant.
            const double to = envelope[ch][std::min(k + 1, steps - 1)];
            // A silent step stays silent: the ratio towards the next value is undefined from zero.
            const double ratio = from > 0.0 ? std::pow(to / from, 1.0 / stepLength) : 1.0;
            double gain = from > 0.0 ? from : 0.0;
            for (int s = 0; s < stepLength; ++s, ++p)
            {
                result[ch][p] = static_cast<float>(gain) * noise[ch][p];
                gain *= ratio;
            }
        }
    }
    return result;
}

} // namespace kelm::audio
