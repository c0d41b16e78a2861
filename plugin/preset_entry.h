#pragma once

#include <juce_core/juce_core.h>

// One host program: a preset file's name (without extension) and full path.
struct PresetEntry
{
    PresetEntry() = default;
    PresetEntry(const juce::String& presetName, const juce::String& presetPath)
        : name(presetName), path(presetPath)
    {
    }

    juce::String name;
    juce::String path;
};
