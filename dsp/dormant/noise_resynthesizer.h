// Replaces its input by synthetic noise with the character of the noise in the input. A signal decomposition
// splits off the non-tonal part; its level envelope, measured in steps of 128 samples, and the spectral shape
// of the decomposition's latest estimate, smoothed over 128 bins, shape random-phase noise.
//
// The output has the length of what the decomposition returns (whole hops, zero included), delayed by its
// latency. Every block is a new synthetic frame with new phases; blocks are not cross-faded. No parameters.
// One thread at a time.
#pragma once

#include "dsp/convolver/real_fft.h"
#include "dsp/dormant/signal_decomposition.h"
#include "dsp/signal/base_audio_processor.h"

#include <cstdint>

namespace kelm::audio
{

class NoiseResynthesizer : public BaseAudioProcessor
{
  public:
    // False, with the decomposition left unprepared, when the channel counts or the sample rates differ.
    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    // The decomposition's latency.
    void getLatency(LatencyInfo& info) override;
    void reset() override;
    Signal<float> process(const Signal<float>& input) override;

    const SignalDecomposition& getDecomposition() const { return decomposition; }

    static constexpr int envelopeStep = 128;
    static constexpr int smoothingLength = 128;

  protected:
    // numChannels x (n / 128): the RMS of every whole step of 128 samples.
    Signal<float> measureEnvelope(const Signal<float>& signal) const;
    // The F envelope values stretched over the noise, S = length / F samples each: the gain moves
    // geometrically from one value towards the next and holds the last; a silent step stays silent.
    Signal<float> applyEnvelope(const Signal<float>& noise, const Signal<float>& envelope) const;

  private:
    // Random-phase noise of the smoothed spectrum's magnitude, 2 B - 2 samples, at unit RMS per channel,
    // then shaped by the envelope.
    Signal<float> synthesizeNoise(const Signal<float>& envelope, const Signal<float>& spectrum);
    // Centred moving average over 128 bins.
    Signal<float> smoothSpectrum(const Signal<float>& spectrum, const Signal<float>& kernel) const;
    // 0 .. 32767, the classic linear congruential sequence; a generator of our own rather than the runtime's
    // process-wide one, so that other code's draws neither disturb nor are disturbed by ours.
    int nextRandom();

    int numChannels = 0;
    double sampleRate = 0.0;
    SignalDecomposition decomposition;
    RealFft fft;
    uint32_t randomState = 1;
};

} // namespace kelm::audio
