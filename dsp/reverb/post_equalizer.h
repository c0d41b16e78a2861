// The post equaliser of the reverberation: a high-pass, a low shelf, a high shelf and a low-pass, never run
// as a filter chain. Its magnitude is sampled on a frequency grid and turned into FIR filters: one
// linear-phase FIR that the early-reflection build folds into its responses, and (through the decorrelator)
// one FIR per output with its own phase for the late tail. Everything here is stateless and runs outside the
// locks, from a copy of the settings the engine takes under its lock.
#pragma once

#include "dsp/convolver/real_fft.h"
#include "dsp/signal/signal.h"

#include <array>
#include <vector>

namespace kelm::audio
{

// The ten post-equaliser parameters in the processor's units, in parameter order. Slopes are dB per octave;
// the filter orders are slope / 6 and need not be whole.
struct PostEqualizerSettings
{
    float hpCutOff = 10.0f;
    float hpSlope = 24.0f;
    float lsCutOff = 200.0f;
    float lsGain = 0.0f;
    float lsSlope = 12.0f;
    float hsCutOff = 2000.0f;
    float hsGain = 0.0f;
    float hsSlope = 12.0f;
    float lpCutOff = 8000.0f;
    float lpSlope = 6.0f;

    friend bool operator==(const PostEqualizerSettings&, const PostEqualizerSettings&) = default;
};

// One channel of numBins linear magnitudes at numBins frequencies in equal steps from 0 Hz to half the sample
// rate, both ends included. numBins >= 2. Bin 0 is always 0 (the high-pass).
Signal<float> postEqualizerMagnitude(const PostEqualizerSettings& settings, double sampleRate, int numBins);

// The linear-phase FIR of the post equaliser: length taps (a power of two of at least 2), centred on sample
// length / 2 and symmetric about it, replicated to numChannels identical channels.
Signal<float> makePostEqualizerFir(const PostEqualizerSettings& settings, double sampleRate, int length,
                                   int numChannels);
// The same FIR from the magnitude on length / 2 + 1 bins (as postEqualizerMagnitude gives it). A caller that
// makes FIRs again passes its own plan, which is kept for the next FIR of the same length.
Signal<float> makeLinearPhaseFir(const Signal<float>& magnitude, int length, int numChannels);
Signal<float> makeLinearPhaseFir(const Signal<float>& magnitude, int length, int numChannels, RealFft& plan);

// postEqualizerMagnitude that keeps each of the four sections' magnitudes: a change of one section's
// parameters computes that section again and the product, not the other three (most of a rebuild's time
// after a post-equaliser change goes into these magnitudes). A shelf also keeps its pass shape, so a change
// of its gain alone costs no powers. A grid whose points are every few points of the kept one (the early
// reflections' FIR beside the late filters) is served from the kept grid: every point is the same function of
// the same frequency. The same values as postEqualizerMagnitude.
class PostEqualizerMagnitude
{
  public:
    Signal<float> get(const PostEqualizerSettings& settings, double sampleRate, int numBins);

  private:
    // The step through the kept grid that gives numBins points at sampleRate; 0 when there is none.
    int strideFor(double sampleRate, int numBins);

    struct Section
    {
        std::array<float, 3> parameters{};
        bool valid = false;
        Signal<float> values;
        // Shelves: the pass shape for corner, order and corner resonance.
        std::array<float, 3> passParameters{};
        bool passValid = false;
        Signal<float> pass;
    };
    void computeSection(const PostEqualizerSettings& settings, int index);

    double gridRate = 0.0;
    std::vector<float> grid;
    // A coarser grid found to be every stride-th point of the kept one (0: none yet).
    int checkedBins = 0;
    std::array<Section, 4> sections;
};

} // namespace kelm::audio
