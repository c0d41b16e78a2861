// One host parameter bound to one parameter of the DSP object: the mapping between the host's normalised
// 0..1 and the DSP object's own units, and the value text the host shows.
#pragma once

#include "plug_in_parameter_row.h"

#include "dsp/signal/base_audio_processor.h"

#include <juce_core/juce_core.h>

struct PlugInParameter
{
    // Reads the default (and its normalised form) from the DSP object as it is now.
    PlugInParameter(kelm::audio::BaseAudioProcessor* dsp, int dspIndex, const juce::String& name,
                    const juce::String& unit, float interval);
    // The same for a product's row, with the row's mapping.
    PlugInParameter(kelm::audio::BaseAudioProcessor* dsp, const PlugInParameterRow& row);

    // The DSP object's current value, mapped to 0..1 (not clamped).
    float getNormalisedValue() const;

    // Maps `normalised` into the range and hands it to the DSP object, which clamps it. A value that is not
    // finite is ignored and one outside 0..1 is clamped first: the log mapping of a negative value would be
    // NaN, and a host may send anything.
    void setNormalisedValue(float normalised, bool updateNow);

    // The DSP value a normalised value stands for (unclamped mapping; no guard).
    float toDspValue(float normalised) const;

    // "On"/"Off" for a switch (interval equal to the range's width), else "%.2f"; then a blank and the unit.
    juce::String valueText(float dspValue) const;
    juce::String currentValueText() const;

    bool isSwitch() const;

    kelm::audio::BaseAudioProcessor* dsp;
    int dspIndex;
    juce::String name;
    juce::String unit;
    float interval;
    float defaultValue;
    float defaultNormalisedValue;
    int mappingMode;
};
