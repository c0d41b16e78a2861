// The frame machine the repair processors (ClickRemover, ClippingRepairer) share: the input queued with an
// edge of silence in front, overlapping frames of frameLength samples that advance by frameLength -
// 2 x edgeLength, each repaired by the processor and its inner part queued for output; the repair of a run
// that started before a frame's tail is kept from the frame that made it. The parameters are a table the
// processor's rows describe. Call prepare, then reset, then process; each call returns the completed frame
// advances (possibly none), so output blocks differ in length from input blocks; the latency reported is
// frameLength + edgeLength.
#pragma once

#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/parameter_table.h"
#include "dsp/signal/signal_fifo.h"

#include <span>
#include <vector>

namespace kelm::audio
{

class FrameRepairProcessor : public BaseAudioProcessor
{
  public:
    bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output) override;
    void getLatency(LatencyInfo& info) override;
    void getParameterRange(int index, float& minimum, float& maximum) override;
    float getParameter(int index) override;
    void setParameter(int index, float value, bool updateNow) override;
    void reset() override;
    Signal<float> process(const Signal<float>& input) override;

    int getFrameLength() const { return frameLength; }
    int getEdgeLength() const { return edgeLength; }

  protected:
    FrameRepairProcessor(std::span<const ParameterRow> rows, ParameterPolicy policy);

    // Sets frameLength and edgeLength for numChannels and sampleRate (called by prepare).
    virtual void sizeFrames() = 0;
    // The repaired frame x, and per channel where the last repair that started before the frame's tail ends.
    virtual Signal<float> repairFrame(const Signal<float>& x, std::vector<int>& repairEnds) = 0;

    int numChannels = 0;
    double sampleRate = 0.0;
    int frameLength = 0;
    int edgeLength = 0;
    Signal<float> window; // a Hamming window of the frame, one channel per input channel
    ParameterTable parameters;

  private:
    SignalFifo inputFifo;
    SignalFifo outputFifo;
    Signal<float> previousTail;
    std::vector<int> lastRepairEnd;
};

} // namespace kelm::audio
