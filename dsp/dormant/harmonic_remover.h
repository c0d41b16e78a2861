// Removes a harmonic series from a multichannel signal: follows a fundamental that drifts around a nominal
// value, and for up to 96 harmonics of it (all, or odd ones only) isolates each with a band-pass filter,
// measures its amplitude and phase per channel, synthesises a matching sinusoid and subtracts it, hop by hop.
// The zero-latency mode subtracts the band-passed components directly instead. The output is the cleaned
// signal or, on request, the removed part.
//
// Parameters (stored as passed; a value that is not finite is ignored): 0 nominal fundamental (Hz, 40-500;
// also resets the estimate), 1 lock tolerance (percent of pi), 2 largest drift of the estimate (Hz per
// second), 3 number of harmonics (1-96), 4 odd harmonics only, 5 zero latency, 6 output the removed part. The
// tracked mode returns whole hops (possibly none, possibly more than the input block); the zero-latency mode
// returns the input's length.
#pragma once

#include "dsp/convolver/real_fft.h"
#include "dsp/filters/iir_filter_bank.h"
#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/parameter_table.h"
#include "dsp/signal/signal_fifo.h"

#include <vector>

namespace kelm::audio
{

// Amplitude and phase of one harmonic per channel, followed from block to block.
class HarmonicTracker
{
  public:
    struct Measurement
    {
        float amplitude = 0.0f;
        float phase = 0.0f;
        float phaseError = 0.0f; // measured minus predicted phase, within [-pi, pi]
    };

    virtual ~HarmonicTracker() = default;
    virtual void reset();

    bool prepare(int channels, double rate);
    void setLockTolerance(float radians) { lockTolerance = radians; }

    // Goertzel measurement over the whole periods of the block; advances the phase prediction and, while the
    // harmonic is locked, the held amplitude (which rises at most 1.5 times per block).
    Measurement measure(const Signal<float>& block, int channel, float frequency);
    // A sinusoid per channel that continues the predicted phase, takes up the phase error over the block and
    // moves its amplitude along a raised cosine towards the measured one (to zero when the lock is lost).
    Signal<float> synthesise(const Signal<float>& block, const std::vector<float>& frequencies);

    float getHeldAmplitude(int channel) const { return heldAmplitude[static_cast<size_t>(channel)]; }

  private:
    int numChannels = 0;
    double sampleRate = 0.0;
    float lockTolerance = 0.0f;
    std::vector<float> heldAmplitude;
    std::vector<float> amplitude;
    std::vector<float> nextPhase;
};

class HarmonicRemover : public BaseAudioProcessor
{
  public:
    static constexpr int maxHarmonics = 96;

    enum Parameter
    {
        NominalFundamental,
        LockTolerance,
        MaxDrift,
        HarmonicCount,
        OddHarmonicsOnly,
        ZeroLatency,
        OutputRemoved,
        numParameters
    };

    HarmonicRemover();

    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    void getLatency(LatencyInfo& info) override;
    void getParameterRange(int index, float& minimum, float& maximum) override;
    float getParameter(int index) override;
    void setParameter(int index, float value, bool updateNow) override;
    void reset() override;
    Signal<float> process(const Signal<float>& input) override;

    int harmonicNumber(int index) const
    {
        return parameters.isOn(OddHarmonicsOnly) ? 2 * index + 1 : index + 1;
    }
    float refineFrequency(const Signal<float>& magnitude, const Signal<float>& phaseDifference, int hop,
                          float frequency) const;

    float getFundamental() const { return fundamental; }
    int getAnalysisSize() const { return analysisSize; }
    int getHopSize() const { return hopSize; }

  private:
    Signal<float> processTracked(const Signal<float>& input);
    Signal<float> processImmediate(const Signal<float>& input);
    void estimateFundamental(const Signal<float>& frame);
    // Removes the harmonics from one frame, by synthesis (tracked) or by the band-passed components.
    Signal<float> removeHarmonics(const Signal<float>& frame, bool tracked);
    int activeHarmonics() const;
    void setTrackerLockTolerance();

    int numChannels = 0;
    double sampleRate = 0.0;
    RealFft analysisFft;
    std::vector<IirFilterBank64> harmonicFilters;
    std::vector<HarmonicTracker> trackers;
    Signal<float> magnitude;
    Signal<float> analysisWindow;
    Signal<float> previousPhase;
    SignalFifo processingQueue;
    SignalFifo analysisQueue;
    SignalFifo outputQueue;
    int analysisSize = 0;
    int hopSize = 0;
    ParameterTable parameters;
    float fundamental;
};

} // namespace kelm::audio
