// Removes stationary noise by spectral gating. A noise profile (expected noise magnitude per channel and
// bin), raised by ThresholdOffset and optionally shaped by the equaliser curve, is the threshold; each bin
// gets the share of its magnitude above the threshold as a real gain, which rises with Attack (faster at
// onsets of the whole signal), falls with Release and never goes below ReductionFloor.
//
// The profile follows Mode: 0 adapts it continuously from running level statistics of the noise estimate
// (or the raw magnitude), 2 learns it as the plain average of the frames processed while set (the input then
// passes unchanged), any other value holds it. A learned or held profile survives reset.
//
// Frames of about 40 ms, four overlapping. Parameters are stored as passed (no clamping; a value that is not
// finite is ignored): Mode and RawMagnitudeLearning as the nearest integer (halves to even), switches set
// above 0.5 and read back as 1 or 0. One thread at a time.
#pragma once

#include "dsp/dormant/base_spectral_processor.h"
#include "dsp/dormant/noise_estimator.h"
#include "dsp/signal/parameter_table.h"

#include <array>
#include <vector>

namespace kelm::audio
{

class Denoiser : public BaseSpectralProcessor
{
  public:
    enum Parameter
    {
        ThresholdOffset,
        ReductionFloor,
        Attack,
        Release,
        Mode,
        AdaptationTime,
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
        OutputNoise,
        OnsetSensitivity,
        RawMagnitudeLearning,
        numParameters
    };
    enum ProfileMode
    {
        adaptProfile = 0,
        holdProfile = 1,
        learnProfile = 2
    };

    Denoiser();

    // False (configurations stored all the same, earlier set-up kept) when the channel counts or the sample
    // rates differ, or the rate is too low for a frame of four samples. Profile, statistics and counters
    // keep their values.
    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    void getParameterRange(int index, float& minimum, float& maximum) override;
    float getParameter(int index) override;
    void setParameter(int index, float value, bool updateNow) override;
    void reset() override;

    // The gating rule for one frame.
    Signal<complex32> processSpectrum(const Signal<complex32>& spectrum);

    const Signal<float>& getNoiseProfile() const { return noiseProfile; }
    const Signal<float>& getThreshold() const { return threshold; }
    int getLearnCount() const { return learnCount; }
    float getElapsedTime() const { return elapsedTime; }

    // out[i][j] = profile[i mod c][(j x d) / bins]; channels x bins of zeros when any count is not positive.
    static Signal<float> resampleProfile(const Signal<float>& profile, int channels, int bins);

  protected:
    void processFrame(const Signal<complex32>& spectrum, const Signal<float>& windowedFrame) override;

  private:
    void adaptNoiseProfile(const Signal<complex32>& spectrum);
    void learnNoiseProfile(const Signal<complex32>& spectrum);
    void updateThreshold();
    Signal<float> makeEqualizerCurve() const;
    // c channels of one sample: the sum of bins lo .. hi - 1 of each channel of the magnitudes.
    Signal<float> bandEnergy(const Signal<float>& magnitudes) const;
    void bandLimits(int bins, int& lo, int& hi) const;
    bool isOn(Parameter p) const { return parameters.isOn(p); }
    int mode() const { return parameters.getInt(Mode); }

    ParameterTable parameters;

    // The onset band: every bin but the last at the usual rates.
    static constexpr double onsetBandLow = 0.0;
    static constexpr double onsetBandHigh = 192000.0;

    Signal<float> gainState;
    Signal<float> previousBandEnergy;
    Signal<float> noiseProfile;
    Signal<float> levelMean;
    Signal<float> levelVariance;
    Signal<float> threshold;
    Signal<float> frameMagnitude;
    int learnCount = 0;
    std::vector<float> binFrequencies;
    float elapsedTime = 0.0f;
    NoiseEstimator estimator;
};

} // namespace kelm::audio
