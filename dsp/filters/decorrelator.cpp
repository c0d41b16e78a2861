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
}

Signal<float> Decorrelator::makePhases(int numOutputs, float rampDepth)
{
    const int d = fftSize;
    const int numBins = d / 2 + 1;

    // A straight line from 1 + 2 x rampDepth down towards 1, zero beyond the length: each pass confines the
    // signal to the FIR's length and tilts its energy towards the start.
    Signal<float> ramp(1, d, 0.0f);
    const float start = std::max(2.0f * rampDepth, 0.0f) + 1.0f;
    float* r = ramp[0];
    for (int i = 0; i < length; ++i)
        r[i] = start - (static_cast<float>(i) * 2.0f * rampDepth) / static_cast<float>(length);
    const Signal<float> window = ramp.replicate(numOutputs);

    NoiseGenerator noise(numOutputs, 1.0f, 0.0f);
    noise.setSeed(noiseSeed);
    Signal<float> x = noise.generate(d);

    // Alternate projections: unit magnitude in frequency, the ramp's support in time. The buffers are reused
    // across the passes; the plan is made once for d.
    Signal<complex32> spectrum(numOutputs, numBins);
    Signal<float> phase(numOutputs, numBins);
    const Signal<float> ones(numOutputs, numBins, 1.0f);
    for (int pass = 0; pass < numPasses; ++pass)
    {
        fft.forward(x, spectrum);
        for (int ch = 0; ch < numOutputs; ++ch)
        {
            vp_phase_c32(spectrum[ch], phase[ch], numBins);
            vp_polar_to_complex_f32(ones[ch], phase[ch], spectrum[ch], numBins);
        }
        fft.inverse(spectrum, x);
        x *= window;
    }
    fft.forward(x, spectrum);
    return spectrum.phase();
}

Signal<float> Decorrelator::makeFilters(const Signal<float>& magnitude)
{
    const Signal<complex32> spectra = polarToComplex(magnitude.replicate(phases.numChannels), phases);
    const Signal<float> y = fft.inverse(spectra);
    const int numBins = magnitude.numSamples;
    Signal<float> filters = y.getSamples(0, length);
    filters *= 1.0f / static_cast<float>(2 * numBins - 2);
    return filters;
}

} // namespace kelm::audio
