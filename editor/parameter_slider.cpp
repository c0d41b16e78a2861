#include "editor/parameter_slider.h"

#include "plugin/base_plug_in_processor.h"

ParameterSlider::ParameterSlider(const juce::String& componentName) : juce::Slider(componentName) {}

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::attachToParameter(BasePlugInProcessor* newProcessor,
                                        kelm::audio::BaseAudioProcessor* newDsp, int newDspIndex,
                                        bool newUpdateNow)
{
    processor = newProcessor;
    dsp = newDsp;
    dspIndex = newDspIndex;
    updateNow = newUpdateNow;
    parameterIndex = processor != nullptr ? processor->findParameterIndex(dspIndex) : -1;

    auto* parameter = processor != nullptr ? processor->findParameterForDspIndex(dspIndex) : nullptr;
    if (parameter == nullptr || dsp == nullptr)
        return; // an unbound index keeps the slider's range and value as they were

    float minimum = 0.0f, maximum = 0.0f;
    dsp->getParameterRange(dspIndex, minimum, maximum);
    setRange(minimum, maximum, parameter->interval);
    // Without notification: a refresh writes nothing back and tells nobody.
    setValue(dsp->getParameter(dspIndex), juce::dontSendNotification);
    setDoubleClickReturnValue(true, parameter->defaultValue);
}

// The host parameter object of the bound index; an index that is no parameter's (an unbound slider's -1) has
// none, so such a slider sends no gesture.
static juce::AudioProcessorParameter* hostParameter(BasePlugInProcessor* processor, int index)
{
    return processor != nullptr ? processor->getParameters()[index] : nullptr;
}

void ParameterSlider::startedDragging()
{
    if (auto* parameter = hostParameter(processor, parameterIndex))
        parameter->beginChangeGesture();
}

void ParameterSlider::stoppedDragging()
{
    if (auto* parameter = hostParameter(processor, parameterIndex))
        parameter->endChangeGesture();
}

void ParameterSlider::valueChanged()
{
    if (dsp == nullptr || processor == nullptr)
        return;
    // The rebuild goes where the processor sends rebuilds: to its worker in real time, so a drag never
    // waits for one.
    const bool deferred = processor->isRebuildingOnWorker();
    dsp->setParameter(dspIndex, (float)getValue(), updateNow && !deferred);
    if (deferred)
        processor->requestUpdate();
    processor->notifyHostOfParameter(dspIndex);
}
