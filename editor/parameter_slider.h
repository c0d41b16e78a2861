#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BasePlugInProcessor;
namespace kelm::audio
{
class BaseAudioProcessor;
}

// A slider that edits one parameter of the DSP processor directly by its index: it takes range, interval,
// value and double-click value from the parameter, writes every change to the DSP processor and reports it to
// the host, and frames every drag as a host parameter-change gesture. Message thread only.
class ParameterSlider : public juce::Slider
{
  public:
    explicit ParameterSlider(const juce::String& componentName);
    ~ParameterSlider() override;

    // May be called again at any time; every call re-reads range, value and default from the parameter.
    void attachToParameter(BasePlugInProcessor* processor, kelm::audio::BaseAudioProcessor* dsp, int dspIndex,
                           bool updateNow);

    // The host parameter index bound to the DSP index, -1 when none is.
    int getParameterIndex() const { return parameterIndex; }
    int getDspIndex() const { return dspIndex; }
    bool getUpdateNow() const { return updateNow; }

    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

  private:
    BasePlugInProcessor* processor = nullptr;
    kelm::audio::BaseAudioProcessor* dsp = nullptr;
    int parameterIndex = -1;
    int dspIndex = -1;
    bool updateNow = true;
};
