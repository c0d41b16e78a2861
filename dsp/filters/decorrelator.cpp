#include "dsp/filters/decorrelator.h"

#include "dsp/signal/noise_generator.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace kelm::audio
{

namespace
{
constexpr int numPasses = 128;
constexpr int noiseSeed = 1;

// The phase spectra are the expensive part of a prepare (numPasses transform pairs of d points per channel)
// and depend only on the sample rate, the length, the ramp and the channel: every channel runs the passes on
// its own noise, drawn in channel order after the common draw, so channel k's phases are the same for every
// channel count above k. One set per process and setting serves every instance and every later prepare; a
// set with fewer channels than asked is computed again, whole, for the larger count.
struct PhaseSet
{
    double sampleRate;
    float lengthSeconds;
    float rampDepth;
    Signal<float> phases;
};

// A handful of sample rates at most in one session; the oldest setting goes first beyond that.
constexpr std::size_t maxPhaseSets = 8;

std::mutex phaseSetLock;
std::deque<PhaseSet>& phaseSets()
{
    static std::deque<PhaseSet> sets;
    return sets;
}

} // namespace

void Decorrelator::prepare(const ChannelConfiguration& output, float lengthSeconds, float rampDepth)
{
    const int numOutputs = output.numChannels;
    length = static_cast<int>(static_cast<double>(lengthSeconds) * output.sampleRate);
    fftSize = 1;
    while (fftSize < 2 * length)
        fftSize *= 2;
    if (numOutputs <= 0 || length <= 0)
    {
        phases = Signal<float>();
        phasors = Signal<complex32>();
        return;
    }

    std::lock_guard<std::mutex> lock(phaseSetLock);
    std::deque<PhaseSet>& sets = phaseSets();
    auto found = std::find_if(sets.begin(), sets.end(),
                              [&](const PhaseSet& set)
                              {
                                  return set.sampleRate == output.sampleRate &&
                                         set.lengthSeconds == lengthSeconds && set.rampDepth == rampDepth;
                              });
    if (found == sets.end() || found->phases.numChannels < numOutputs)
    {
        if (found != sets.end())
            sets.erase(found);
        if (sets.size() >= maxPhaseSets)
            sets.pop_front();
        sets.push_back({output.sampleRate, lengthSeconds, rampDepth, makePhases(numOutputs, rampDepth)});
        found = std::prev(sets.end());
    }
    phases = Signal<float>(numOutputs, found->phases.numSamples);
    found->phases.getChannels(0, phases);
    // The polar conversion multiplies its cosine and sine by the magnitude last, so the unit phasors times a
    // magnitude are the very spectra it would give for that magnitude.
    phasors = polarToComplex(Signal<float>(numOutputs, phases.numSamples, 1.0f), phases);
}

Signal<float> Decorrelator::makePhases(int numOutputs, float rampDepth)
{
    const int d = fftSize;
    const int numBins = d / 2 + 1;

    // A straight line from 1 + 2 x rampDepth down towards 1, zero beyond the length: each pass confines the
    // signal to the FIR's length and tilts its energy towards the start.
    Signal<float> window(1, d, 0.0f);
    const float start = std::max(2.0f * rampDepth, 0.0f) + 1.0f;
    float* w = window[0];
    for (int i = 0; i < length; ++i)
        w[i] = start - (static_cast<float>(i) * 2.0f * rampDepth) / static_cast<float>(length);

    NoiseGenerator noise(numOutputs, 1.0f, 0.0f);
    noise.setSeed(noiseSeed);
    const Signal<float> initial = noise.generate(d);

    // Alternate projections: unit magnitude in frequency, the ramp's support in time. The channels are
    // independent, so each runs all its passes before the next starts: one channel's buffers stay in the
    // cache through its passes, and the window, the unit magnitudes and the plan serve every channel.
    Signal<float> result(numOutputs, numBins);
    Signal<float> x(1, d);
    Signal<complex32> spectrum(1, numBins);
    Signal<float> phase(1, numBins);
    const Signal<float> ones(1, numBins, 1.0f);
    for (int ch = 0; ch < numOutputs; ++ch)
    {
        vp_copy_f32(initial[ch], x[0], d);
        for (int pass = 0; pass < numPasses; ++pass)
        {
            fft.forward(x, spectrum);
            vp_phase_c32(spectrum[0], phase[0], numBins);
            vp_polar_to_complex_f32(ones[0], phase[0], spectrum[0], numBins);
            fft.inverse(spectrum, x);
            vp_mul_inplace_f32(w, x[0], d);
        }
        fft.forward(x, spectrum);
        vp_phase_c32(spectrum[0], result[ch], numBins);
    }
    return result;
}

Signal<float> Decorrelator::makeFilters(const Signal<float>& magnitude)
{
    if (phasors.numChannels == 0)
        return Signal<float>(0, length);
    // Each bin's magnitude twice, for the real and the imaginary part of its phasor.
    const int numBins = magnitude.numSamples;
    twiceMagnitude.resize(1, 2 * numBins);
    for (int k = 0; k < numBins; ++k)
        twiceMagnitude[0][2 * k] = twiceMagnitude[0][2 * k + 1] = magnitude[0][k];
    // One channel at a time through one spectrum and one impulse response kept from call to call, so that
    // a channel's spectrum and response are still in the cache when they are used.
    filterSpectrum.resize(1, numBins);
    filterResponse.resize(1, 2 * numBins - 2);
    const float scale = 1.0f / static_cast<float>(2 * numBins - 2);
    Signal<float> filters(phasors.numChannels, length);
    for (int ch = 0; ch < phasors.numChannels; ++ch)
    {
        float* spectrum = reinterpret_cast<float*>(filterSpectrum[0]);
        vp_copy_f32(reinterpret_cast<const float*>(phasors[ch]), spectrum, 2 * numBins);
        vp_mul_inplace_f32(twiceMagnitude[0], spectrum, 2 * numBins);
        fft.inverse(filterSpectrum, filterResponse);
        vp_copy_f32(filterResponse[0], filters[ch], length);
        vp_mul_scalar_inplace_f32(scale, filters[ch], length);
    }
    return filters;
}

} // namespace kelm::audio
