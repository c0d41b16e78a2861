#pragma once

#include "dsp/convolver/convolver.h"
#include "dsp/filters/iir_filter_bank.h"
#include "dsp/signal/noise_generator.h"
#include "dsp/signal/signal.h"
#include "dsp/signal/signal_fifo.h"

#include <array>
#include <cstdint>

namespace kelm::audio
{

// Random read offsets for the modulation stage: Gaussian noise scaled by the depth, low-passed at the rate in
// double precision and limited to plus or minus the depth. Every setParameters restarts the noise from the
// seed its phase gives, so equal settings give equal offsets.
//
// The noise is drawn in chunks of a fixed length whatever n is: a draw of n values is no continuation of
// shorter draws, so drawing per block would make the offsets, and the whole modulated tail, depend on where
// the host's blocks end. Chunks of noiseChunk samples draw exactly as one draw per block of that length did.
class ModulationGenerator
{
  public:
    ModulationGenerator() = default;

    // Takes effect in the noise and the low-pass at the next setParameters.
    void setFormat(int numChannels, double sampleRate);
    void setParameters(float offset, float rate, float depth, float phase, float correlation);
    // numChannels x n offsets.
    Signal<float> generate(int n);
    // As generate, into offsets (resized to the channel count x n; its storage is reused when large enough).
    void generate(int n, Signal<float>& offsets);
    // The noise from its seed again and the low-pass silent, as after setParameters on a fresh generator.
    void reset();
    // Work storage for blocks of up to maxBlockLength samples (the channel count of the last setFormat).
    void reserve(int maxBlockLength);

    float getNoiseLevel() const { return noiseLevel; }

    static constexpr int noiseChunk = 512;

  private:
    // The next n noise values of every channel into x's first n samples.
    void drawNoise(Signal<float>& x, int n);

    IirFilterBank64 lowPass;
    FilterCoefficients lowPassDesign;
    NoiseGenerator noise{1, 1.0f, 0.0f};
    int numChannels = 0;
    double sampleRate = 0.0;
    float offset = 1.0f;
    float depth = 1.0f;
    float rate = 1.0f;
    float phase = 0.0f;
    float noiseLevel = 1.0f;
    // The current chunk of noise (channels x noiseChunk) and how much of it has been used.
    Signal<float> chunk;
    int chunkUsed = noiseChunk;
    // Work buffers of generate.
    Signal<double> wide;
    Signal<double> filtered;
    Signal<float> narrow;
};

// A delay whose length drifts randomly: the input is oversampled by 2 through a 15-tap half-band
// interpolator, a short history of the oversampled signal is kept, and every output sample is read by linear
// interpolation at a position the generator moves.
//
// Life cycle: prepare, then setParameters (the window and the generator are set there), then process;
// setParameters may come between blocks and only resizes the history; reset refills it and the
// interpolator's memory with silence. Every prepare unsets the parameters: until the next setParameters,
// process gives silence and reset leaves the history empty, so no state of an earlier format (window, noise
// channels) is ever read. Any order of calls is safe. No lock of its own: the owner serialises every call.
class ModulationStage
{
  public:
    static constexpr int oversampling = 2;
    static constexpr int filterLength = 15;

    ModulationStage() = default;

    void prepare(int numChannels, float sampleRate);
    // staticDelay and depth in seconds, rate in Hz.
    void setParameters(float staticDelay, float depth, float rate, float phase, float correlation);
    void reset();
    // Storage for blocks of up to maxBlockLength samples, kept through later setParameters and resets, so
    // that processing such blocks allocates nothing.
    void reserve(int maxBlockLength);
    // numChannels x n in, numChannels x n out. Silence (in the input's shape) until setParameters has run,
    // for an input of another channel count and when the history's storage cannot be had.
    Signal<float> process(const Signal<float>& input);
    // As process, into output (resized to the input's shape; its storage is reused when large enough).
    void process(const Signal<float>& input, Signal<float>& output);
    // Zero insertion by 2 and the interpolation filter: 2n samples per channel.
    Signal<float> upsample(const Signal<float>& block);

    int getWindowLength() const { return windowLength; }
    float getMaxOffset() const { return maxOffset; }
    const ModulationGenerator& getGenerator() const { return generator; }

    // Hann-windowed half-band sinc: the taps at even distances from the centre vanish, so the filtered signal
    // reproduces the input at even oversampled positions (7 samples late).
    static std::array<float, filterLength> makeInterpolationFilter();

  private:
    void updateFilter();

    // The window never exceeds this, whatever the parameters (NaN and infinite ones included); the
    // processor's largest (30 ms of depth at 768 kHz) is below 100000.
    static constexpr int maxWindowLength = 1 << 22;

    int numChannels = 0;
    float sampleRate = 0.0f;
    float maxOffset = 0.0f;
    int windowLength = 0;
    // The oversampled history, oldest first: `held` samples per channel at the start of `history`, whose
    // capacity grows as blocks need it. A block appends its 2n samples, reads the window from the start and
    // moves the newest `held` samples back to the start. Both return false, leaving the history as it was,
    // when the storage cannot be had.
    bool reserveHistory(int64_t samples);
    // Brings `held` to the window length: keeps the newest samples when it shrinks, appends silence when it
    // grows, with room behind it for a block of the reserved length.
    bool fitHistory();
    Signal<float> history;
    int held = 0;
    int reservedLength = 0;
    Signal<float> zeroInserted;
    Signal<float> offsets;
    Convolver interpolator;
    ModulationGenerator generator;
};

namespace detail
{
// Reads n output samples from an oversampled window of windowSize samples at the positions
// p = 2j + q with q = ((offsets[j] + maxOffset) x sampleRate) x 2, interpolating linearly between the two
// neighbours. q's whole part is added to 2j as an integer, so the weights do not depend on j: a sample's
// read is the same whichever block it falls in. Float error can lift p at the largest offset by one sample
// past the window; the position is then held at the last sample, so nothing outside the window is ever
// read.
void readModulated(const float* window, int windowSize, const float* offsets, float* output, int n,
                   float maxOffset, float sampleRate);
} // namespace detail

} // namespace kelm::audio
