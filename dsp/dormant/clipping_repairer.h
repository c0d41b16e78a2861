// Repairs clipped passages: overlapping frames, in each of which the runs of samples above a positive level
// or below a negative level (shorter than a maximum run length) are re-synthesised by linear prediction from
// both sides, in two passes (the first model analysed on a low-passed copy of the frame, the second on the
// frame repaired by the first). An input gain applies before everything and stays in the output. Smoothed
// amplitude histograms of the gained input and of the output are kept for display.
//
// Parameters: 0 positive clip level (dB), 1 negative clip level (dB), 2 an auxiliary switch that no step
// reads, 3 input gain (dB); stored as passed (a value that is not finite is ignored), applied from the next
// frame. Frame-based: each call returns the completed frame advances (possibly none), so output blocks differ
// in length from input blocks; the latency reported is frameLength + edgeLength. Call prepare, then reset,
// then process.
#pragma once

#include "dsp/dormant/linear_prediction.h"
#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/parameter_table.h"
#include "dsp/signal/signal_fifo.h"

#include <vector>

namespace kelm::audio
{

class ClippingRepairer : public BaseAudioProcessor
{
  public:
    enum Parameter
    {
        PositiveClipLevel,
        NegativeClipLevel,
        AuxiliarySwitch,
        InputGain,
        numParameters
    };

    ClippingRepairer();

    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    void getLatency(LatencyInfo& info) override;
    void getParameterRange(int index, float& minimum, float& maximum) override;
    float getParameter(int index) override;
    void setParameter(int index, float value, bool updateNow) override;
    void reset() override;
    Signal<float> process(const Signal<float>& input) override;

    // Runs of one frame and, per channel, the end of the last run that started before the frame's tail.
    std::vector<GapRun> detectClippedRuns(const Signal<float>& frame, std::vector<int>& runEnds) const;
    // One channel of histogramSize bins over [-1, 1], summing to 1 over the frame's inner samples.
    Signal<float> amplitudeHistogram(const Signal<float>& signal) const;

    const Signal<float>& getInputHistogram() const { return inputHistogram; }
    const Signal<float>& getOutputHistogram() const { return outputHistogram; }
    int getFrameLength() const { return frameLength; }
    int getEdgeLength() const { return edgeLength; }
    int getMaxRunLength() const { return maxRunLength; }
    int getModelSize() const { return std::max(firstModelSize, secondModelSize); }

  private:
    int numChannels = 0;
    double sampleRate = 0.0;
    SignalFifo inputFifo;
    SignalFifo outputFifo;
    Signal<float> window;
    Signal<float> previousTail;
    int histogramSize = 101;
    Signal<float> outputHistogram;
    Signal<float> inputHistogram;
    int frameLength = 0;
    int edgeLength = 0;
    int firstModelSize = 16;
    int secondModelSize = 48;
    float histogramHalfLife = 1.0f;   // seconds
    float runLimitFrequency = 200.0f; // runs of a quarter period of this or longer stay as they are
    int maxRunLength = 0;
    std::vector<int> lastRepairEnd;
    ParameterTable parameters;
};

} // namespace kelm::audio
