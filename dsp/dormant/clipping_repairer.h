// Repairs clipped passages: overlapping frames, in each of which the runs of samples above a positive level
// or below a negative level (shorter than a maximum run length) are re-synthesised by linear prediction from
// both sides, in two passes (the first model analysed on a low-passed copy of the frame, the second on the
// frame repaired by the first). An input gain applies before everything and stays in the output. Smoothed
// amplitude histograms of the gained input and of the output are kept for display.
//
// Parameters: 0 positive clip level (dB), 1 negative clip level (dB), 2 an auxiliary switch that no step
// reads, 3 input gain (dB); stored as passed (a value that is not finite is ignored), applied from the next
// frame. Frame-based (FrameRepairProcessor): call prepare, then reset, then process; results vary in length.
#pragma once

#include "dsp/dormant/frame_repair_processor.h"
#include "dsp/dormant/linear_prediction.h"

#include <vector>

namespace kelm::audio
{

class ClippingRepairer : public FrameRepairProcessor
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

    void reset() override;

    // Runs of one frame and, per channel, the end of the last run that started before the frame's tail.
    std::vector<GapRun> detectClippedRuns(const Signal<float>& frame, std::vector<int>& runEnds) const;
    // One channel of histogramSize bins over [-1, 1], summing to 1 over the frame's inner samples.
    Signal<float> amplitudeHistogram(const Signal<float>& signal) const;

    const Signal<float>& getInputHistogram() const { return inputHistogram; }
    const Signal<float>& getOutputHistogram() const { return outputHistogram; }
    int getMaxRunLength() const { return maxRunLength; }
    int getModelSize() const { return std::max(firstModelSize, secondModelSize); }

  private:
    void sizeFrames() override;
    Signal<float> repairFrame(const Signal<float>& x, std::vector<int>& repairEnds) override;

    int histogramSize = 101;
    Signal<float> outputHistogram;
    Signal<float> inputHistogram;
    int firstModelSize = 16;
    int secondModelSize = 48;
    float histogramHalfLife = 1.0f;   // seconds
    float runLimitFrequency = 200.0f; // runs of a quarter period of this or longer stay as they are
    int maxRunLength = 0;
};

} // namespace kelm::audio
