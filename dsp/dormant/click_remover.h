// Removes clicks and suppresses crackle. Overlapping frames of about 40 ms: in each, a linear-prediction
// model is analysed, the frame is filtered with its prediction-error filter forwards and backwards in time,
// and clicks are found where the smoothed residual rises above a threshold relative to its RMS; each click is
// re-synthesised by prediction from both sides. Crackle (single residual samples above an absolute level) is
// suppressed by a dip, around each such sample, into a spectrally subtracted version of the frame.
//
// Parameters (stored as passed; a value that is not finite is ignored): 0 click removal (switch), 1 click
// sensitivity (0-100), 2 longest click (ms, 0.1-10), 3 sum the residuals instead of their geometric mean
// (switch), 4 crackle removal (switch), 5 crackle sensitivity (0-100), 6 crackle reduction (0-100), 7 output
// the removed part (switch). Frame-based (FrameRepairProcessor): call prepare, then reset, then process;
// results vary in length.
#pragma once

#include "dsp/convolver/real_fft.h"
#include "dsp/dormant/frame_repair_processor.h"
#include "dsp/dormant/linear_prediction.h"

#include <cstdint>
#include <vector>

namespace kelm::audio
{

class ClickRemover : public FrameRepairProcessor
{
  public:
    struct Click
    {
        float peak = 0.0f; // largest smoothed detection value since the previous click
        int channel = 0;
        int start = 0;
        int end = 0;
    };
    struct Crackle
    {
        int channel = 0;
        int position = 0;
    };
    struct Detection
    {
        std::vector<Click> clicks;
        std::vector<Crackle> crackles;
        std::vector<float> residualRms;
        std::vector<int> clickEnds;
    };

    enum Parameter
    {
        ClickRemoval,
        ClickSensitivity,
        MaxClickLength,
        SumResiduals,
        CrackleRemoval,
        CrackleSensitivity,
        CrackleReduction,
        OutputRemoved,
        numParameters
    };

    ClickRemover();

    Signal<float> process(const Signal<float>& input) override;

    Detection detectClicks(const Signal<float>& frame, const Signal<float>& coefficients) const;
    Signal<float> suppressCrackle(const Signal<float>& frame, const std::vector<Crackle>& crackles,
                                  const std::vector<float>& residualRms);

    int getScanMargin() const { return scanMargin; }

    // Events per second and channel over the frames of the last call that completed any, and when that was
    // (milliseconds of juce::Time::currentTimeMillis). Read by the owner.
    float clickRate = 0.0f;
    float crackleRate = 0.0f;
    int64_t lastStatisticsTime = 0;

  private:
    void sizeFrames() override;
    Signal<float> repairFrame(const Signal<float>& x, std::vector<int>& repairEnds) override;
    Signal<float> makeSmoothingKernel(int length) const;
    static Signal<float> makeCrackleWindow(int length);
    // The longest click in samples, its parameter kept within its range so that a click and its margins
    // stay inside the frame that prepare sized.
    int maxClickSamples() const;

    RealFft fft;
    Signal<float> crackleWindow;
    Signal<float> smoothingKernel;
    int scanMargin = 0;
    int firstModelSize = 24;
    int secondModelSize = 48;
    float smoothingTime = 1.0f;     // ms
    float marginFactor = 0.5f;      // margin on each side of a click, in longest-click lengths
    float crackleWindowTime = 1.0f; // ms
    // Samples analysed and advanced, and events found, in the frames of the current call.
    int64_t analysed = 0;
    int64_t advanced = 0;
    int64_t clicks = 0;
    int64_t crackles = 0;
};

} // namespace kelm::audio
