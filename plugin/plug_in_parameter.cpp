/*
 * Converts by asking the DSP object for the parameter's range on every call and then following the
 * mapping mode, so no range or current value is cached here. The two mapping functions are
 * inverses of each other, and the setter guards its input before using one of them. Only the
 * defaults are stored, taken when the record is constructed.
 */
#include "plug_in_parameter.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace
{

struct Range
{
    float min;
    float max;
};

Range rangeOf(const PlugInParameter& p)
{
    Range r{};
    p.dsp->getParameterRange(p.dspIndex, r.min, r.max);
    return r;
}

// The mode is a plain int, so a switch can meet a value outside the enumeration.
[[noreturn]] void unknownMappingMode()
{
    throw std::runtime_error("Unknown mapping mode");
}

} // namespace

PlugInParameter::PlugInParameter(kelm::audio::BaseAudioProcessor* dspObject, int index,
                                 const juce::String& parameterName, const juce::String& unitText, float step)
    : dsp(dspObject), dspIndex(index), name(parameterName), unit(unitText), interval(step),
      defaultValue(dspObject->getParameter(index)), defaultNormalisedValue(0.0f), mappingMode(linearMapping)
{
    defaultNormalisedValue = getNormalisedValue();
}

PlugInParameter::PlugInParameter(kelm::audio::BaseAudioProcessor* dspObject, const PlugInParameterRow& row)
    : PlugInParameter(dspObject, row.dspIndex, row.name, row.unit, row.interval)
{
    mappingMode = row.mapping;
    // The delegated constructor worked this out with the linear mapping. For a range of 20 to
    // 20000 and a default of 200 that gives about 0.009, while the logarithmic mapping gives 1/3.
    defaultNormalisedValue = getNormalisedValue();
}

float PlugInParameter::getNormalisedValue() const
{
    const auto r = rangeOf(*this);
    const float v = dsp->getParameter(dspIndex);
    switch (mappingMode)
    {
    case linearMapping:
        return (v - r.min) / (r.max - r.min);
    case logarithmicMapping:
        return std::log(v / r.min) / std::log(r.max / r.min);
    default:
        unknownMappingMode();
    }
}

float PlugInParameter::toDspValue(float normalised) const
{
    const auto r = rangeOf(*this);
    switch (mappingMode)
    {
    case linearMapping:
        return (r.max - r.min) * normalised + r.min;
    case logarithmicMapping:
        // Needs a minimum above zero. Over 20 to 20000, 0.5 gives the square root of 1000 times
        // 20, about 632.
        return std::pow(r.max / r.min, normalised) * r.min;
    default:
        unknownMappingMode();
    }
}

void PlugInParameter::setNormalisedValue(float normalised, bool updateNow)
{
    // Has to come before the clamp, which would let NaN through.
    if (!std::isfinite(normalised))
        return;
    const float x = std::clamp(normalised, 0.0f, 1.0f);
    dsp->setParameter(dspIndex, toDspValue(x), updateNow);
}

bool PlugInParameter::isSwitch() const
{
    const auto r = rangeOf(*this);
    // An exact comparison: step 1 over 0 to 1 is a switch, step 1 over 0 to 10 is not.
    return interval == r.max - r.min;
}

juce::String PlugInParameter::valueText(float dspValue) const
{
    juce::String text;
    if (isSwitch())
        text = dspValue > 0.5f ? "On" : "Off";
    else
    {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%.2f", static_cast<double>(dspValue));
        text = buffer;
    }
    return text + " " + unit;
}

juce::String PlugInParameter::currentValueText() const
{
    return valueText(dsp->getParameter(dspIndex));
}
