#pragma once

#include "dsp/convolver/real_fft.h"
#include "dsp/signal/channel_configuration.h"
#include "dsp/signal/signal.h"

namespace kelm::audio
{

// One noise-derived phase spectrum per output channel, made once per prepare; makeFilters turns a magnitude
// response into one FIR per output channel with that magnitude and the channel's own phases, so the channels
// of a late tail filtered by them are decorrelated from one another.
//
// prepare and makeFilters share the FFT plan: the owner never runs them at the same time. The phase spectra
// are kept for the process per sample rate, length and ramp, so a prepare with a setting seen before (by any
// instance) costs a copy.
class Decorrelator
{
  public:
    Decorrelator() = default;

    // Makes the phase spectra for the configuration's channel count and sample rate: every FIR is
    // lengthSeconds long; rampDepth shapes the falling envelope the phases are made under (0: flat).
    void prepare(const ChannelConfiguration& output, float lengthSeconds, float rampDepth);
    // magnitude: one channel of d/2 + 1 bins (frequencies k x fs / d). Returns one FIR of getLength() samples
    // per output channel.
    Signal<float> makeFilters(const Signal<float>& magnitude);

    int getLength() const { return length; }
    // d: the smallest power of two not below twice the length.
    int getFftSize() const { return fftSize; }
    int getNumBins() const { return fftSize / 2 + 1; }
    const Signal<float>& getPhases() const { return phases; }

  private:
    // The phase spectra for numOutputs channels at the current length and FFT size.
    Signal<float> makePhases(int numOutputs, float rampDepth);

    int length = 0;
    int fftSize = 0;
    RealFft fft;
    Signal<float> phases;
    // polarToComplex of magnitude 1 and the phases.
    Signal<complex32> phasors;
    // makeFilters' work: the magnitude per float of a spectrum, and one channel's spectrum and response.
    Signal<float> twiceMagnitude;
    Signal<complex32> filterSpectrum;
    Signal<float> filterResponse;
};

} // namespace kelm::audio
