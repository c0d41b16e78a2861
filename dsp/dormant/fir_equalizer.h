// Twelve-band FIR equaliser for one or two channels, in minimum-phase, low-latency or linear-phase form, with
// a two-trace spectrum analyser of its input and output.
//
// Every change of a design parameter hands a copy of the settings to the design thread, which designs a new
// filter pair (frequency-sampled band responses turned into FIR filters) while the audio path keeps
// convolving with the current pair. The audio path picks a finished pair up under a short lock and switches
// to it with a one-block crossfade, at most once every 50 ms.
//
// Stages: one channel has a single filter. Two channels have, in linear phase, a 2 x 2 filter matrix;
// otherwise a left/right pair, a mid/side pair, or both in series (left/right first). The output gain acts
// once.
//
// Parameters (index: meaning, range): 0-11 band type (0 low shelf, 1 bell, 2 high shelf, 3 high-pass,
// 4 band-stop, 5 band-pass, 6 low-pass, 7-8 none); 12-23 frequency (Hz); 24-35 gain (dB); 36-47 width
// (octaves); 48-59 slope (dB per octave); 60-71 channels (0 all, 1 mid, 2 side, 3 left, 4 right); 72 output
// gain (dB); 73 phase mode (0 minimum, 1 low latency, 2 linear); 74 latency of the low-latency mode (ms); 75
// analyser fall rate (dB/s); 76-77 analyser trace sources; 78 automatic gain; 79-90 resonance (dB). Values
// are stored as passed (no clamping; a value that is not finite is ignored); a value equal to the current one
// changes nothing.
//
// Threads: the owner serialises prepare, process, reset, getLatency and the parameter operations. process
// never waits for a design; prepare waits for a running design pass to end.
#pragma once

#include "dsp/convolver/convolver.h"
#include "dsp/convolver/real_fft.h"
#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/delay.h"
#include "dsp/signal/parameter_table.h"
#include "dsp/signal/signal_fifo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace kelm::audio
{

class FirEqualizer : public BaseAudioProcessor
{
  public:
    static constexpr int numBands = 12;
    static constexpr int numParameters = 91;

    // The design record: everything a design needs, copied whole to the design thread.
    struct Settings
    {
        int fftSize = 0;   // design FFT length N: twice the power of two at or above maxLength
        int maxLength = 0; // longest filter: 240 ms of samples
        int soloBand = -1;
        int excludedBand = -1;
        double sampleRate = 0.0;
        int numChannels = 0;
        int blockSize = 0;    // block length the convolvers are partitioned for
        int phaseMode = 0;    // 0 minimum phase, 1 low latency, 2 linear phase
        float delayMs = 0.0f; // latency of the low-latency mode
        bool autoGain = false;
        float gainDb = 0.0f;
        std::vector<int> bandType;
        std::vector<float> bandFrequency;
        std::vector<float> bandGain;
        std::vector<float> bandWidth;
        std::vector<float> bandSlope;
        std::vector<float> bandResonance;
        std::vector<int> bandChannel;

        // Samples by which one stage delays: the low-latency delay in mode 1, half the longest filter in
        // mode 2, 0 otherwise.
        int latencySamples() const;
        // The low-latency delay in samples, kept within half the longest filter so that every filter stays
        // inside the design buffer whatever delayMs holds.
        int lowLatencyDelay() const;
    };

    // A finished design; whoever receives it owns the stages.
    struct DesignResult
    {
        std::unique_ptr<Convolver> midSideStage;
        std::unique_ptr<Convolver> directStage;
        bool matrixMode = false;
    };

    // Designs filter pairs away from the audio path. requestDesign hands over settings and wakes the thread;
    // requests made while a pass runs collapse into one further pass with the latest settings. A finished
    // pair waits until takeDesign; a newer one replaces it.
    class DesignThread : public juce::Thread
    {
      public:
        DesignThread();
        ~DesignThread() override;

        void requestDesign(const Settings& settings);
        bool isDesignReady() const;
        DesignResult takeDesign();
        // Drops a finished design that was not taken and a request not yet designed (waits for a running
        // pass first), so that nothing made before a prepare is installed after it.
        void discardPendingDesign();

        // Frequency grid (N / 2 + 1 points of sampleRate / N) and gain weighting for designs of fftSize N.
        // Only while no pass runs: the caller holds the design lock.
        void prepareGrid(double sampleRate, int fftSize);
        // The whole design of one settings record; reads only the settings, the grid and the weighting.
        DesignResult design(const Settings& settings) const;

        // Asks the thread to end, wakes it and waits for it (a running pass is finished, never killed).
        // Returns at once when the thread is not running.
        void stop();

        juce::CriticalSection& getDesignLock() { return designLock; }
        const std::vector<float>& getGrid() const { return grid; }
        // Wake-ups of the thread and design passes that posted a result, for tests of the hand-over.
        int getWakeCount() const { return wakeCount.load(); }
        int getCompletedPasses() const { return completedPasses.load(); }

      private:
        void run() override;

        std::vector<float> grid;
        Signal<float> weighting;
        juce::CriticalSection settingsLock;
        juce::CriticalSection resultLock;
        juce::CriticalSection designLock;
        Settings pendingSettings;
        std::unique_ptr<Convolver> pendingMidSideStage;
        std::unique_ptr<Convolver> pendingDirectStage;
        bool pendingMatrixMode = false;
        bool designReady = false;
        std::atomic<int> wakeCount{0};
        std::atomic<int> completedPasses{0};
    };

    // Construction values.
    struct Options
    {
        int blockSize = 512;                // convolver partition size before the first block
        int analyserEnabled = 1;            // the analyser runs while this is positive
        float analyserWindowSeconds = 0.1f; // analyser frame length
        bool proportionalBandwidth = true;  // a bell's width follows its gain (constant (|gain| + 6) x width)
        int soloBand = -1;                  // band heard alone, -1 for none
        int excludedBand = -1;              // band left out of the design, -1 for none
    };

    FirEqualizer();
    explicit FirEqualizer(const Options& options);
    ~FirEqualizer() override;

    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    // First 0; second the latency in samples (one stage's, doubled when both stages exist).
    void getLatency(LatencyInfo& info) override;
    void getParameterRange(int index, float& minimum, float& maximum) override;
    float getParameter(int index) override;
    void setParameter(int index, float value, bool updateNow) override;
    void reset() override;
    Signal<float> process(const Signal<float>& input) override;

    const Settings& getSettings() const { return settings; }
    // Smoothed magnitude spectrum of analyser trace 0 or 1 (analyserFftSize / 2 + 1 bins; empty before the
    // trace's first frame). Read on the thread that calls process.
    const Signal<float>& getAnalyserSpectrum(int trace) const { return analyserSpectra[trace & 1]; }
    int getAnalyserFftSize() const { return analyserFftSize; }
    bool hasDirectStage() const { return directStage != nullptr; }
    bool hasMidSideStage() const { return midSideStage != nullptr; }
    bool isMatrixMode() const { return matrixMode; }
    DesignThread& getDesignThread() { return designThread; }

  private:
    Signal<float> convolveChain(const Signal<float>& block, Signal<float>& midSideInput);
    void toMidSide(const Signal<float>& source, const Signal<float>& destination);
    Signal<float> fromMidSide(const Signal<float>& source);
    void updateFades(int numSamples);
    void install(DesignResult result, bool primeAlways);
    int currentLatency() const;
    void runAnalyser(const Signal<float>& input, const Signal<float>& output);
    void analyse(const Signal<float>& frame, int hop, bool inputPass);
    static void appendLimited(SignalFifo& fifo, const Signal<float>& block, int limit);
    void copyToSettings(int index);

    DesignThread designThread;
    int numChannels = 0;
    double sampleRate = 0.0;
    int samplesSinceSwap = 0;
    int minSwapInterval = 0;
    int analyserEnabled = 1;
    bool proportionalBandwidth = true;
    std::unique_ptr<Convolver> directStage;
    std::unique_ptr<Convolver> midSideStage;
    bool matrixMode = false;
    SignalFifo inputHistory;
    SignalFifo midSideHistory;
    Signal<float> fadeIn;
    Signal<float> fadeOut;
    SignalFifo analyserInput;
    SignalFifo analyserOutput;
    float analyserWindowSeconds = 0.1f;
    int analyserFftSize = 0;
    RealFft analyserFft;
    Signal<float> analyserWindow;
    std::array<Signal<float>, 2> analyserSpectra;
    std::array<Signal<float>, 4> scratch;
    Delay<float> analyserDelay;
    ParameterTable parameters;
    Settings settings;
};

// Filter design steps, for one response of K = fftSize / 2 + 1 linear magnitudes.
// The filter: minimum phase (cepstrum) in mode 0, centred and confined to its window otherwise.
Signal<float> firFromMagnitude(const FirEqualizer::Settings& settings, const Signal<float>& magnitude);
// fftSize-sample window for a filter of `length` samples in the settings' phase mode.
Signal<float> designWindow(const FirEqualizer::Settings& settings, int length);
// Shortest power-of-two-based length whose windowed response stays within 0.1 dB of the target (at least 256
// unless maxLength is shorter).
int shortestFirLength(const Signal<float>& impulseResponse, const Signal<float>& magnitude,
                      const FirEqualizer::Settings& settings);

} // namespace kelm::audio
