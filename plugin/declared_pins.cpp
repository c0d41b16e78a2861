#include "declared_pins.h"

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

#include <algorithm>

namespace kelm::plugin
{
namespace
{

// What the record's instance field points at once this layer owns the record: the processor, and a copy of
// the record as JUCE's wrapper made it. JUCE's callbacks find their wrapper through the instance field of the
// record they are given, so handing them the copy reaches the wrapper unchanged.
struct DeclaredPins
{
    juce::AudioProcessor& processor;
    Vst2::AEffect wrapperRecord;
};

DeclaredPins& pinsOf(Vst2::AEffect* effect)
{
    return *static_cast<DeclaredPins*>(effect->object);
}

// Silence on the declared outputs from `processed` on. A host may hand one buffer to several pins (pins it
// does not use, typically); a buffer that also serves a processed output holds that output's result and is
// left alone.
template <typename Sample>
void silenceUnprocessedOutputs(Sample** outputs, int declared, int processed, Vst2::VstInt32 samples)
{
    if (outputs == nullptr || samples <= 0)
        return;
    processed = std::max(processed, 0);
    for (int c = processed; c < declared; ++c)
    {
        Sample* const channel = outputs[c];
        if (channel != nullptr && std::find(outputs, outputs + processed, channel) == outputs + processed)
            std::fill_n(channel, samples, Sample{});
    }
}

Vst2::VstIntPtr VSTCALLBACK dispatch(Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index,
                                     Vst2::VstIntPtr value, void* ptr, float opt)
{
    auto* pins = &pinsOf(effect);
    const auto result = pins->wrapperRecord.dispatcher(&pins->wrapperRecord, opcode, index, value, ptr, opt);
    // The wrapper has deleted itself, the processor and the host's record with it.
    if (opcode == Vst2::effClose)
        delete pins;
    return result;
}

void VSTCALLBACK setParameter(Vst2::AEffect* effect, Vst2::VstInt32 index, float value)
{
    auto& pins = pinsOf(effect);
    pins.wrapperRecord.setParameter(&pins.wrapperRecord, index, value);
}

float VSTCALLBACK getParameter(Vst2::AEffect* effect, Vst2::VstInt32 index)
{
    auto& pins = pinsOf(effect);
    return pins.wrapperRecord.getParameter(&pins.wrapperRecord, index);
}

// One processing call (`wrapperProcess`: the record's single or double precision entry): the wrapper writes
// the outputs of the processor's layout, then the other declared outputs get silence.
template <typename Sample, auto wrapperProcess>
void VSTCALLBACK process(Vst2::AEffect* effect, Sample** inputs, Sample** outputs, Vst2::VstInt32 samples)
{
    auto& pins = pinsOf(effect);
    (pins.wrapperRecord.*wrapperProcess)(&pins.wrapperRecord, inputs, outputs, samples);
    silenceUnprocessedOutputs(outputs, effect->numOutputs, pins.processor.getTotalNumOutputChannels(),
                              samples);
}

} // namespace

void processEveryDeclaredPin(juce::AudioProcessor& processor, Vst2::AEffect& effect)
{
    // The layout a host that announces nothing gets: every declared pin, no speaker names. A processor that
    // does not take it keeps its own, and the outputs beyond that are silenced below.
    auto layout = processor.getBusesLayout();
    if (layout.inputBuses.size() == 1 && layout.outputBuses.size() == 1)
    {
        layout.inputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(effect.numInputs);
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(effect.numOutputs);
        processor.setBusesLayout(layout);
    }

    auto* pins = new DeclaredPins{processor, effect};
    effect.object = pins;
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    if (effect.processReplacing != nullptr)
        effect.processReplacing = process<float, &Vst2::AEffect::processReplacing>;
    if (effect.processDoubleReplacing != nullptr)
        effect.processDoubleReplacing = process<double, &Vst2::AEffect::processDoubleReplacing>;
}

} // namespace kelm::plugin
