// Splits off the non-tonal part of a signal: every frame keeps its phases and takes the noise estimator's
// magnitude, in which steady tonal peaks are bridged by lines between their surroundings. Each output channel
// carries that part of the same input channel. No parameters.
//
// Frames of about 40 ms or more (the next power of two above sampleRate / 25), four overlapping. One thread
// at a time.
#pragma once

#include "dsp/dormant/base_spectral_processor.h"
#include "dsp/dormant/noise_estimator.h"

namespace kelm::audio
{

class SignalDecomposition : public BaseSpectralProcessor
{
  public:
    // False (configurations stored all the same, earlier set-up kept) when the channel counts or the sample
    // rates differ, or the rate is too low for a frame of four samples.
    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    void reset() override;

    // A copy of the estimate of the latest frame: one channel per input channel, frameSize / 2 + 1 bins.
    Signal<float> getComponentMagnitude() const { return componentMagnitude.clone(); }

    NoiseEstimator& getEstimator() { return estimator; }

  protected:
    void processFrame(const Signal<complex32>& spectrum, const Signal<float>& windowedFrame) override;

  private:
    Signal<float> componentMagnitude;
    NoiseEstimator estimator;
};

} // namespace kelm::audio
