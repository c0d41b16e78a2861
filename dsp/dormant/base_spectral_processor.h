// Short-time Fourier frame machine under the spectral processors: blocks of any length are cut into
// overlapping frames of frameSize samples (overlap frames cover each output sample; hop = frameSize /
// overlap), each frame is windowed and transformed and handed to processFrame, and the frames that the
// derived class emits through addOutputFrame are overlap-added back into a stream.
//
// Timing: output sample t corresponds to input sample t. The first hop after a reset is released once more
// than frameSize + hop samples have arrived, so process() returns whole hops only, as many as became ready
// during the call (zero included); getLatency reports frameSize + hop.
//
// Windows: the analysis and synthesis windows are both the square root of a symmetric Hann window of 2 x hop
// samples, centred in the frame and zero-padded to frameSize, scaled so that their product is W^2 / N. The
// unscaled forward and inverse transforms together multiply by N, so a frame passed through unchanged comes
// back multiplied by W^2, which overlap-adds at the hop to about one.
//
// Calling order: the derived prepare sets frameSize and overlap and calls makeWindows; then reset; then
// process per block, every block with the input configuration's channel count. prepare does not reset. One
// thread at a time.
#pragma once

#include "dsp/convolver/real_fft.h"
#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/signal_fifo.h"

#include <list>

namespace kelm::audio
{

class BaseSpectralProcessor : public BaseAudioProcessor
{
  public:
    BaseSpectralProcessor() = default;
    ~BaseSpectralProcessor() override = default;

    // frameSize + hop, 0, false.
    void getLatency(LatencyInfo& info) override;
    // Empties the input queue and the frame list; the next frame also emits the warm-up frames.
    void reset() override;
    // Queues the block, runs every frame that became complete and returns the finished hops: input channels
    // x (hop x hops ready). Before a successful prepare, with no channels, or for a block whose channel count
    // differs from the windows', nothing is queued and the result has no samples.
    Signal<float> process(const Signal<float>& input) override;

    // frameSize and overlap = frameSize / hopSize, then makeWindows.
    void setFrameSize(int frameSize, int hopSize);
    // Both windows from frameSize, overlap and the input channel count.
    void makeWindows();

    int getFrameSize() const { return frameSize; }
    int getOverlap() const { return overlap; }
    int getHopSize() const { return overlap > 0 ? frameSize / overlap : 0; }

  protected:
    // Called once per frame with the spectrum of the windowed frame (frameSize / 2 + 1 bins per channel) and
    // the windowed frame. Ends by calling addOutputFrame exactly once.
    virtual void processFrame(const Signal<complex32>& spectrum, const Signal<float>& windowedFrame) = 0;

    // Inverse transform of the spectrum, times the synthesis window, appended to the output frames.
    void addOutputFrame(const Signal<complex32>& spectrum);

    // True from a reset until the next frame has been taken; that frame also emits the warm-up frames.
    bool firstFrame = true;
    int frameSize = 0;
    int overlap = 0;
    Signal<float> analysisWindow;
    Signal<float> synthesisWindow;
    RealFft fft;
    // Oldest first; between calls empty (nothing taken since the reset) or exactly overlap frames.
    std::list<Signal<float>> outputFrames;
    SignalFifo inputFifo;
    // Set by the derived prepare operations from the input configuration.
    int numChannels = 0;
    double sampleRate = 0.0;

  private:
    void takeFrame(const Signal<float>& frame);
    Signal<float> overlapAdd();
};

// Frame length for frames of about 1 / framesPerSecond seconds: the power of two nearest to
// trunc(sampleRate / framesPerSecond), a tie going to the smaller one; 0 for a rate that is not positive and
// finite.
int nearestPowerOfTwoFrame(double sampleRate, int framesPerSecond);
// The smallest power of two not below trunc(sampleRate / framesPerSecond); 0 as above.
int nextPowerOfTwoFrame(double sampleRate, int framesPerSecond);

} // namespace kelm::audio
