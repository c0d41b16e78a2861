#include "dsp/dormant/base_spectral_processor.h"
#include "dsp/dormant/usable_input.h"

#include "dsp/signal/windows.h"

#include <cmath>
#include <cstdlib>

namespace kelm::audio
{

namespace
{

// Frames beyond this length are refused: the transform sizes of the library stop well below it, and the
// power-of-two search must not overflow.
constexpr int64_t maximumFrameTarget = int64_t{1} << 24;

int64_t frameTarget(double sampleRate, int framesPerSecond)
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || framesPerSecond <= 0)
        return -1;
    const double target = std::trunc(sampleRate / framesPerSecond);
    return target > static_cast<double>(maximumFrameTarget) ? -1 : static_cast<int64_t>(target);
}

int64_t powerOfTwoNotBelow(int64_t target)
{
    int64_t p = 1;
    while (p < target)
        p *= 2;
    return p;
}

} // namespace

int nearestPowerOfTwoFrame(double sampleRate, int framesPerSecond)
{
    const int64_t t = frameTarget(sampleRate, framesPerSecond);
    if (t < 0)
        return 0;
    const int64_t p = powerOfTwoNotBelow(t);
    return static_cast<int>(std::llabs(p - t) < std::llabs(p / 2 - t) ? p : p / 2);
}

int nextPowerOfTwoFrame(double sampleRate, int framesPerSecond)
{
    const int64_t t = frameTarget(sampleRate, framesPerSecond);
    return t < 0 ? 0 : static_cast<int>(powerOfTwoNotBelow(t));
}

void BaseSpectralProcessor::getLatency(LatencyInfo& info)
{
    info = LatencyInfo{};
    info.outputDelay = frameSize + getHopSize();
}

void BaseSpectralProcessor::reset()
{
    inputFifo.clear();
    outputFrames.clear();
    firstFrame = true;
}

void BaseSpectralProcessor::setFrameSize(int newFrameSize, int hopSize)
{
    frameSize = newFrameSize;
    overlap = hopSize > 0 ? newFrameSize / hopSize : 0;
    makeWindows();
}

void BaseSpectralProcessor::makeWindows()
{
    const int n = frameSize;
    const int length = overlap > 0 ? (2 * n) / overlap : 0;
    if (n <= 0 || length <= 0 || length > n)
    {
        analysisWindow = Signal<float>();
        synthesisWindow = Signal<float>();
        return;
    }
    const Signal<float> half = makeSqrtHannWindow(length);
    Signal<float> window(1, n, 0.0f);
    window.setSamples((n - length) / 2, half);
    const float sum = window.sum()[0];
    const float analysisScale = 2.0f / sum;
    const int channels = std::max(inputConfiguration.numChannels, 0);
    analysisWindow = (window * analysisScale).replicate(channels);
    synthesisWindow = (window * (1.0f / (static_cast<float>(n) * analysisScale))).replicate(channels);
}

void BaseSpectralProcessor::addOutputFrame(const Signal<complex32>& spectrum)
{
    Signal<float> frame = fft.inverse(spectrum);
    frame *= synthesisWindow;
    outputFrames.push_back(frame);
}

Signal<float> BaseSpectralProcessor::process(const Signal<float>& input)
{
    const int hop = getHopSize();
    const bool ready = hop > 0 && analysisWindow.numChannels > 0 && analysisWindow.numSamples == frameSize;
    const int channels = ready ? analysisWindow.numChannels : std::max(inputConfiguration.numChannels, 0);
    if (!ready || (input.hasStorage() && input.numChannels != channels))
        return Signal<float>(channels, 0);
    // A prepare that changed the frame shape without the reset that should follow it: the queued frames no
    // longer fit the overlap-add, so the stream restarts instead of reading past them.
    if (!outputFrames.empty() &&
        (outputFrames.front().numSamples != frameSize || outputFrames.front().numChannels != channels))
        reset();

    // A copy rather than the caller's storage: a host may write its buffer again once the call returns,
    // while the samples wait here for the frames that still need them.
    if (input.hasStorage())
        inputFifo.push(usableCopy(input));

    while (inputFifo.totalSamples > frameSize)
    {
        const Signal<float> frame = inputFifo.peek(frameSize);
        inputFifo.skip(hop);
        takeFrame(frame);
    }
    return overlapAdd();
}

void BaseSpectralProcessor::takeFrame(const Signal<float>& frame)
{
    const int n = frameSize;
    const int hop = getHopSize();
    if (firstFrame)
    {
        // The frames before position 0, whose samples before the first input sample are zero. They go
        // straight to the output as a pass-through frame would come back, without processFrame.
        for (int i = 1; i < overlap; ++i)
        {
            const int count = i * hop;
            Signal<float> warmUp(frame.numChannels, n, 0.0f);
            warmUp.copyFrom(n - count, frame, 0, count);
            warmUp *= static_cast<float>(n);
            warmUp *= analysisWindow;
            warmUp *= synthesisWindow;
            outputFrames.push_back(warmUp);
        }
        firstFrame = false;
    }
    const Signal<float> windowed = frame * analysisWindow;
    processFrame(fft.forward(windowed), windowed);
}

Signal<float> BaseSpectralProcessor::overlapAdd()
{
    const int hop = getHopSize();
    const int channels = analysisWindow.numChannels;
    const int ready = std::max(static_cast<int>(outputFrames.size()) - overlap, 0);
    Signal<float> output(channels, hop * ready);
    int position = 0;
    while (static_cast<int>(outputFrames.size()) > overlap)
    {
        Signal<float> sum(channels, hop, 0.0f);
        auto frame = outputFrames.begin();
        for (int i = 0; i < overlap; ++i, ++frame)
        {
            const int start = (overlap - 1 - i) * hop;
            for (int ch = 0; ch < channels; ++ch)
                vp_add_inplace_f32((*frame)[ch] + start, sum[ch], hop);
        }
        for (int ch = 0; ch < channels; ++ch)
            vp_copy_f32(sum[ch], output[ch] + position, hop);
        outputFrames.pop_front();
        position += hop;
    }
    return output;
}

} // namespace kelm::audio
