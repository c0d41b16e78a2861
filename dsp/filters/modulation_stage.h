#pragma once

#include "dsp/convolver/convolver.h"
#include "dsp/filters/filter_coefficients.h"
#include "dsp/signal/glide.h"
#include "dsp/signal/noise_generator.h"
#include "dsp/signal/signal.h"
#include "dsp/signal/signal_fifo.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelm::audio
{

// Random read offsets for the modulation stage: Gaussian noise scaled by the depth, low-passed at the rate in
// double precision and limited to plus or minus the depth. The noise starts from the seed its phase gives and
// runs on across later settings (a new rate retunes the low-pass, which keeps its memory, so the offsets move
// on smoothly); reset restarts it from that seed, so equal settings from a reset give equal offsets.
//
// The noise is drawn in chunks of a fixed length whatever n is: a draw of n values is no continuation of
// shorter draws, so drawing per block would make the offsets, and the whole modulated tail, depend on where
// the host's blocks end. Chunks of noiseChunk samples draw exactly as one draw per block of that length did.
class ModulationGenerator
{
  public:
    ModulationGenerator() = default;

    // Takes effect in the noise and the low-pass at the next setParameters, which starts the noise afresh.
    void setFormat(int numChannels, double sampleRate);
    // Allocates nothing once the format's first call has run (a change on the audio thread).
    void setParameters(float offset, float rate, float depth, float phase, float correlation);
    // The rate alone (a rate that glides block by block): the low-pass and the noise level.
    void setRate(float rate);
    float getRate() const { return rate; }
    // numChannels x n offsets.
    Signal<float> generate(int n);
    // As generate, into offsets (resized to the channel count x n; its storage is reused when large enough,
    // and generate then allocates nothing).
    void generate(int n, Signal<float>& offsets);
    // The noise from its seed again and the low-pass silent, as after setParameters on a fresh generator.
    void reset();

    float getNoiseLevel() const { return noiseLevel; }

    static constexpr int noiseChunk = 512;

  private:
    // The next n noise values of every channel into x's first n samples.
    void drawNoise(Signal<float>& x, int n);
    // The noise from the phase's seed, with a fresh chunk.
    void restartNoise();

    // The low-pass in direct form I, in double: its memory is the past inputs and outputs themselves, so the
    // taps of a new rate continue the offsets with their value and slope (a retuned state of another form
    // would bend the read's speed at the change).
    struct LowPassTaps
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    struct LowPassMemory
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    FilterCoefficients lowPassDesign;
    LowPassTaps lowPassTaps;
    std::vector<LowPassMemory> lowPassMemory;
    NoiseGenerator noise{1, 1.0f, 0.0f};
    int numChannels = 0;
    double sampleRate = 0.0;
    float offset = 1.0f;
    float depth = 1.0f;
    float rate = 1.0f;
    float phase = 0.0f;
    float noiseLevel = 1.0f;
    // No setParameters since the last setFormat: the next one starts the noise.
    bool fresh = true;
    // The current chunk of noise (channels x noiseChunk) and how much of it has been used.
    Signal<float> chunk;
    int chunkUsed = noiseChunk;
};

// A delay whose length drifts randomly: the input is oversampled by 2 through a 15-tap half-band
// interpolator, a history of the oversampled signal is kept, and every output sample is read by linear
// interpolation at a position the generator moves.
//
// Changes glide: with a glide length set, a new depth moves the read from where it stands to the new
// setting's positions over at least that many samples, and longer for a long move, so that the read never
// runs more than maxGlideSpeed faster or slower than the signal (a pitch bend of at most that much); the
// generator runs on. A change during a glide starts from where that one stands at the speed it moves there, so
// automation that changes the depth at every block moves the read smoothly, never in jerks. The history holds the deepest window set since prepare, so a
// deeper setting reads the signal's own past, never silence. A bypassed stage passes its input through; the
// switch crossfades over the glide length, and the history keeps following the input meanwhile, so the stage
// comes back without a gap. A change made while the stage is bypassed and faded out takes effect at once.
//
// Life cycle: prepare, then setParameters (the window and the generator are set there), then process;
// setParameters may come between blocks (the history grows only when the window is deeper than any before:
// give the deepest setting first and later ones allocate nothing); reset refills the history and the
// interpolator's memory with silence, restarts the generator from its seed and ends the glides. Every prepare
// unsets the parameters: until the next setParameters, process gives silence and reset leaves the history
// empty, so no state of an earlier format (window, noise channels) is ever read. Any order of calls is safe.
// No lock of its own: the owner serialises every call.
class ModulationStage
{
  public:
    static constexpr int oversampling = 2;
    static constexpr int filterLength = 15;

    ModulationStage() = default;

    void prepare(int numChannels, float sampleRate);
    // Samples over which a change of depth or of the bypass glides (0, the default: at once). Allocates
    // (set-up only); ends the glides.
    void setGlideLength(int samples);
    // staticDelay and depth in seconds, rate in Hz.
    void setParameters(float staticDelay, float depth, float rate, float phase, float correlation);
    void setBypassed(bool bypassed);
    // The glides end where they are going (a stage whose history is silence has nothing to glide through).
    void settle();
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
    bool isGliding() const { return glideDone < glideLength || mix.isGliding(); }

    // The largest deviation of the read's speed from the signal's during a glide (relative).
    static constexpr float maxGlideSpeed = 0.1f;
    const ModulationGenerator& getGenerator() const { return generator; }

    // Hann-windowed half-band sinc: the taps at even distances from the centre vanish, so the filtered signal
    // reproduces the input at even oversampled positions (7 samples late).
    static std::array<float, filterLength> makeInterpolationFilter();

  private:
    void updateFilter();

    // The window never exceeds this, whatever the parameters (NaN and infinite ones included); the
    // processor's largest (30 ms of depth at 768 kHz) is below 100000.
    static constexpr int maxWindowLength = 1 << 22;

    // Where a setting reads, for a generator value u in [-1, 1]: lead - swing u samples behind the newest one
    // (less 2j for output sample j), within the newest `window` samples of history before the block, at
    // q = window - lead + swing u from their start.
    struct Reading
    {
        int window = 0;
        float lead = 0.0f;
        float swing = 0.0f;
        float rate = 0.0f;
    };
    // A glide's lead and swing at sample k of it, and how fast they change there (per sample).
    struct Motion
    {
        float lead = 0.0f;
        float swing = 0.0f;
        float leadRate = 0.0f;
        float swingRate = 0.0f;
    };
    Motion motionAt(int k) const;
    // The generator's rate at sample k of a glide: from the start's to the target's along the glide, in
    // equal ratios (the drift's speed, and with it the read's, then stays between the two settings' as the
    // depth moves).
    float rateAt(int k) const;
    // Read positions for n samples from the generator's values, into offsets; the window they are relative to.
    int readPositions(int n);
    bool isHeard() const { return mix.isGliding() || mix.target() != 0.0f; }

    int numChannels = 0;
    float sampleRate = 0.0f;
    float maxOffset = 0.0f;
    int windowLength = 0;
    // The glide of the read from `from` to `to`: a cubic from the lead and swing (and their rates of change)
    // where it began to the target's, at rest, glideLength samples later; glideDone of them run.
    Reading from;
    Reading to;
    float fromLeadRate = 0.0f;
    float fromSwingRate = 0.0f;
    int glideLength = 0;
    int glideDone = 0;
    // The shortest glide, and the mix's curve.
    int shortestGlide = 0;
    FadeCurve glide;
    // 1 for the modulated signal, 0 for the input (bypassed).
    Glide mix;
    // The oversampled history, oldest first: `kept` samples per channel from `start` on in `history`, the
    // deepest window set since prepare. A block appends its 2n samples behind them and moves `start` on; once
    // the end reaches the capacity the kept samples move back to the front. Both return false, leaving the
    // history as it was, when the storage cannot be had.
    bool reserveHistory(int64_t samples);
    // Makes room for the kept samples and a block of `added` samples behind them.
    bool roomForBlock(int added);
    // Keeps at least `window` samples: a deeper window than before gets silence before the oldest sample.
    bool keepWindow(int window);
    // Appends the block, oversampled, behind the kept samples (room made by roomForBlock).
    void append(const Signal<float>& input, int added);
    Signal<float> history;
    int start = 0;
    int kept = 0;
    int reservedLength = 0;
    Signal<float> zeroInserted;
    Signal<float> offsets;
    // The glides' gains of a block.
    Signal<float> rampWork;
    Convolver interpolator;
    ModulationGenerator generator;
};

namespace detail
{
// Reads n output samples from an oversampled window of windowSize samples at the positions p = 2j + q[j],
// interpolating linearly between the two neighbours. q's whole part is added to 2j as an integer, so the
// weights do not depend on j: a sample's read is the same whichever block it falls in. Float error can lift p
// at the largest offset by one sample past the window; the position is then held at the last sample, so
// nothing outside the window is ever read (and at the first sample at or below 0 and for NaN).
void readModulated(const float* window, int windowSize, const float* q, float* output, int n);
} // namespace detail

} // namespace kelm::audio
