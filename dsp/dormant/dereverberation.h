// Separates, bin by bin, the part of a signal that a decaying reverberant tail explains from the rest, and
// sets the level of each part: attenuate the reverberation of a recording, keep only the reverberation, or
// rebalance the two.
//
// Per bin it keeps an envelope that follows every rise of the frame magnitude at once and falls by 60 dB over
// DecayTime; scaled by EstimateLevel (and optionally the equaliser curve) it is the reverberant estimate. The
// share of the magnitude the estimate does not explain is the direct share; it is smoothed across bins,
// smoothed over time (fast rise at onsets, slower fall) and mixes the direct and the reverberant share with
// their own gains into one real gain per bin.
//
// Frames of about 20 ms, two overlapping. Parameters are stored as passed (no clamping; a value that is not
// finite is ignored); switches are set above 0.5 and read back as 1 or 0. Smoothing may be set from another
// thread than the one that processes: the kernel it rebuilds is swapped under kernelLock. Everything else
// runs on one thread at a time.
#pragma once

#include "dsp/dormant/base_spectral_processor.h"
#include "dsp/signal/parameter_table.h"

#include <array>
#include <mutex>
#include <vector>

namespace kelm::audio
{

class Dereverberation : public BaseSpectralProcessor
{
  public:
    enum Parameter
    {
        DecayTime,
        EstimateLevel,
        DirectGain,
        ReverbGain,
        EqualizerOn,
        LowShelfFreq,
        LowShelfGain,
        LowShelfSlope,
        Bell1Freq,
        Bell1Gain,
        Bell1Bandwidth,
        Bell2Freq,
        Bell2Gain,
        Bell2Bandwidth,
        HighShelfFreq,
        HighShelfGain,
        HighShelfSlope,
        Smoothing,
        DirectOn,
        ReverbOn,
        Invert,
        numParameters
    };

    Dereverberation();

    // False (configurations stored all the same, earlier set-up kept) when the channel counts or the sample
    // rates differ, or the rate is too low for a frame of two samples.
    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    void getParameterRange(int index, float& minimum, float& maximum) override;
    float getParameter(int index) override;
    void setParameter(int index, float value, bool updateNow) override;
    void reset() override;

    // The per-frame rule: the spectrum with every bin multiplied by its gain.
    Signal<complex32> processSpectrum(const Signal<complex32>& spectrum);

    const Signal<float>& getReverbEstimate() const { return reverbEstimate; }
    Signal<float> getSmoothingKernel();

  protected:
    void processFrame(const Signal<complex32>& spectrum, const Signal<float>& windowedFrame) override;

  private:
    void updateSmoothingKernel();
    Signal<float> makeEqualizerCurve() const;
    void updateScaledEstimate();
    bool isOn(Parameter p) const { return parameters.isOn(p); }
    void clearState();

    ParameterTable parameters;

    // Onset detection on the summed frame magnitude, and the time constants of the direct share.
    float onsetRatioLow = 2.0f;
    float onsetRatioHigh = 4.0f;
    float attackHalfLife = 5.0f;   // ms
    float releaseHalfLife = 60.0f; // ms

    Signal<float> gainState;
    float previousEnergy = 0.0f;
    float attackCoefficient = 0.0f;
    Signal<float> reverbEstimate;
    Signal<float> scaledReverbEstimate;
    Signal<float> unitGain;
    Signal<float> frameMagnitude;
    Signal<float> smoothingKernel;
    std::recursive_mutex kernelLock;
    std::vector<float> binFrequencies;
};

} // namespace kelm::audio
