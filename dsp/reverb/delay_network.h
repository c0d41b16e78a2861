// The feedback delay network of the late reverberation: 16 lines per internal channel, a gain, a high shelf
// and a one-pole low-pass per line, a 16-point Hadamard mix, injection of the input into every line and a
// permutation of the channels on the way back.
#pragma once

#include "dsp/filters/iir_filter_bank.h"
#include "dsp/reverb/one_pole_lanes.h"
#include "dsp/signal/signal.h"

#include <array>
#include <vector>

namespace kelm::audio
{

// Not thread-safe: the processor that owns it serialises every call (its lateLock).
class DelayNetwork
{
    // One delay line: a ring whose length stays fixed between rebuilds. Every chunk reads N samples at the
    // position and writes N samples back in their place, as a FIFO of constant fill would.
    struct FeedbackLine
    {
        std::vector<float> samples;
        int position = 0;
        int length() const { return static_cast<int>(samples.size()); }
    };

  public:
    static constexpr int numLines = 16;
    static constexpr int maxChannels = 4;

    // Every line of every channel, empty or holding samples.
    class LineSet
    {
        friend class DelayNetwork;
        std::array<FeedbackLine, numLines * maxChannels> lines;
    };

    // What the lines and their filters are built from: the processor's layout, rate and parameters.
    struct Settings
    {
        int numChannels = 0;
        double sampleRate = 0.0;
        // Line lengths scale with it: 1 for the smallest room, 5 for the largest.
        float roomFactor = 1.0f;
        float reverbTime = 0.0f;
        // LowBoost in percent (100 is flat), the shelf's cross-over and the low-pass cut-off in Hz.
        float lowBoost = 100.0f;
        float crossOverFreq = 0.0f;
        float cutOffFreq = 0.0f;
    };

    DelayNetwork();

    // Empty lines of the room's lengths for settings.numChannels channels, then the filters.
    void updateDelayLines(const Settings& settings);
    // The empty lines updateDelayLines would make, built into `set` away from the running network (another
    // thread may do it while the network runs), and exchanged with the network's lines in constant time,
    // for a change of the room of the same channel count.
    void buildDelayLines(const Settings& settings, LineSet& set) const;
    void swapDelayLines(LineSet& set);
    // The line gains and filters; the lines keep their samples and the retuned filters their memory.
    void updateLineFilters(const Settings& settings);
    // The same in two steps: the design (the computing, which touches nothing the network runs, so another
    // thread may do it while the network runs) and its taking over (copies of taps).
    struct LineFilterDesign
    {
        bool applyShelf = false;
        std::array<float, numLines> gains{};
        std::array<FilterCoefficients, numLines> lowPass;
        std::array<FilterCoefficients, numLines> shelves;
    };
    LineFilterDesign designLineFilters(const Settings& settings) const;
    void applyLineFilters(int numChannels, const LineFilterDesign& design);
    // A crossfade from the filters running now to `design` over the next fadeLength samples, for changes
    // while audio runs: a step of the loop gain or of the taps inside the loop clicks. During the fade each
    // line runs through both filter sets (gain, shelf, low-pass) and its output is the linear blend of the
    // two: every sample of it is a convex combination of two stable, decaying filters' outputs, so the loop
    // gain never exceeds the larger of its two ends' at any frequency (a blend of the taps would pass through
    // filters that are not stable). The incoming low-passes start from the running ones' memory, the
    // incoming shelves from silence; once the fade ends the incoming set runs alone, exactly as
    // applyLineFilters would have set it. No heap call, so it may run on the audio thread. A retune during a
    // fade first lets the incoming set take over at once (callers that must not jump wait for the fade to
    // end: isRetuning). fadeLength <= 0, a network without channels, or filters of another shape than the
    // design's: applied at once. The getters answer for `design` from the call on.
    void retuneLineFilters(const LineFilterDesign& design, int fadeLength);
    bool isRetuning() const { return filterFade.length > 0; }

    // Room for work signals of chunks of up to `length` samples, so that such blocks allocate nothing.
    void reserve(int length);
    // Silences the lines and the filters' memory; a running fade ends on its design at once.
    void reset();

    // A block of any length (cut into chunks no longer than the shortest line), and one chunk, as new
    // signals of the network's channels. Both advance a running fade.
    Signal<float> processLateReverb(const Signal<float>& send);
    Signal<float> processDelayNetwork(const Signal<float>& chunk);
    // processLateReverb into a caller's storage (resized; storage reused when large enough).
    void runLateReverb(const Signal<float>& send, Signal<float>& result);

    // Samples held by the delay line of line `line` in channel `channel` (0 when the line is empty).
    int getLineLength(int line, int channel) const;
    float getLineGain(int line) const { return designedFilters().gains[static_cast<size_t>(line)]; }
    FilterCoefficients getShelfCoefficients(int line) const;
    FilterCoefficients getLowPassCoefficients(int line) const;
    // The taps line `line`'s filters run with (b0 .. bN then a0 .. aN, in the precision they run in): what
    // the loop realises, where the coefficients above are the design.
    std::vector<double> getShelfTaps(int line) const;
    std::vector<float> getLowPassTaps(int line) const;
    // Reverberation time in seconds at a frequency in Hz from line 0's gain and filters as they run, for a
    // positive sample rate.
    float getDecayTime(float frequency, double sampleRate, float roomFactor) const;
    // The same from a design, before any network runs it (the editor's graph right after a change).
    static float getDecayTime(const LineFilterDesign& design, float frequency, double sampleRate,
                              float roomFactor);

  private:
    // One set of line filters: per line a gain, a high shelf and a one-pole low-pass for every channel.
    struct LineFilters
    {
        // The shelf runs only when LowBoost asks for more than a percent of boost or cut.
        bool shelf = false;
        std::array<float, numLines> gains{};
        // The shelves run in double precision. At low cross-overs their poles sit so close to z = 1 that
        // float taps and float filter memory move the gain below the cross-over by percents (1 + a1 + a2 is
        // of the order of 1e-6 at 50 Hz and 192 kHz), more than the loss per pass a long decay asks: the
        // tail would grow. In double the realised gain of a long decay's shelf follows the design to about
        // 1e-10 (to 2e-4 only at the bounds of stableShelfRatios, where the gain per pass is close to 0).
        std::array<IirFilterBank64, numLines> shelves;
        // The low-passes' design and taps, as the getters report them.
        std::array<IirFilterBank, numLines> lowPassBanks;
        // What the network runs for lowPassBanks: the same filters, four lines per operation.
        OnePoleLanes lowPass;
    };
    // A crossfade of `length` samples from the live set to the other one, `elapsed` samples of it run.
    struct FilterFade
    {
        int length = 0;
        int elapsed = 0;
    };

    LineFilters& liveFilters() { return filterSets[static_cast<std::size_t>(liveSet)]; }
    LineFilters& incomingFilters() { return filterSets[static_cast<std::size_t>(1 - liveSet)]; }
    // The set the getters report: the incoming one during a fade.
    const LineFilters& designedFilters() const
    {
        return filterSets[static_cast<std::size_t>(isRetuning() ? 1 - liveSet : liveSet)];
    }
    // Loads a design into a set; taps of an unchanged shape are reloaded in place (memory kept, no heap
    // call), a new shape starts the set's filters from silence.
    void loadFilters(LineFilters& set, int n, const LineFilterDesign& design);
    // Whether a set's filters have the shapes of a design's, so that it can be reloaded without a heap call.
    bool filtersFit(const LineFilters& set, const LineFilterDesign& design) const;
    // Ends a running fade at once: the incoming set runs alone.
    void finishFade();

    // One chunk of n samples from send, starting at start, into output at the same position.
    void runDelayNetwork(const Signal<float>& send, int start, int n, Signal<float>& output);
    // Reads the oldest n samples of every line and runs them through one set's gains, shelves and low-passes
    // into `lines` (one signal per line); outputs[i + numLines * ch] points at line i of channel ch there.
    // The rings are left as they are.
    void filterLines(LineFilters& set, std::vector<Signal<float>>& lines, int n, float** outputs);
    // During a fade: incoming = its blend with live over the chunk's first samples of the fade; the fade
    // advances.
    void blendFade(float* const* live, float* const* incoming, int n);

    int numChannels = 0;
    std::array<float, numLines> lineBaseDelays{};
    std::array<LineFilters, 2> filterSets;
    int liveSet = 0;
    FilterFade filterFade;
    LineSet delayLines;
    // Work signals: each line's filtered chunk, of the live set and of the incoming one during a fade.
    std::vector<Signal<float>> lineSignals;
    std::vector<Signal<float>> incomingSignals;
    // One line's scaled samples on their way through its shelf.
    Signal<double> shelfSignal;
    // The incoming set's weight at each sample of a chunk during a fade.
    std::vector<float> fadeWeights;
};

} // namespace kelm::audio
