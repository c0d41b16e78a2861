/*
 * Turns the noise estimate of each frame into a real gain per bin and applies it to the complex
 * spectrum, which changes magnitudes and leaves phases alone. prepare sizes the frames, and
 * processFrame then stores the estimate, derives the gain and passes the result on to
 * addOutputFrame.
 */
#include "dsp/dormant/signal_decomposition.h"

#include "dsp/dormant/accepted_configurations.h"
#include "dsp/dormant/spectral_helpers.h"

#include <cmath>

namespace kelm::audio
{

bool SignalDecomposition::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    BaseAudioProcessor::prepare(input, output);
    if (!isAcceptedPair(input, output))
        return false;
    const int n = nextPowerOfTwoFrame(input.sampleRate, 25);
    // Below 4 the quarter frame n / 4 would be 0 and the overlap division would fail. Returning
    // here also leaves the earlier frame set-up untouched.
    if (n < 4)
        return false;
    numChannels = input.numChannels;
    sampleRate = input.sampleRate;
    frameSize = n;
    overlap = n / (n / 4);
    makeWindows();
    return true;
}

void SignalDecomposition::reset()
{
    BaseSpectralProcessor::reset();
    estimator.reset();
}

void SignalDecomposition::processFrame(const Signal<complex32>& spectrum, const Signal<float>&)
{
    componentMagnitude = estimator.estimate(spectrum);
    const Signal<float> magnitude = spectrum.magnitude();
    // A bin of magnitude 8 with an estimate of 2 gets the gain 0.25.
    Signal<float> ratio = componentMagnitude / magnitude;
    // A silent bin has no ratio; its output stays the silent input bin.
    for (int ch = 0; ch < ratio.numChannels; ++ch)
        for (int i = 0; i < ratio.numSamples; ++i)
            if (!std::isfinite(ratio[ch][i]))
                ratio[ch][i] = 0.0f;
    addOutputFrame(applyRealGain(spectrum, ratio));
}

} // namespace kelm::audio
