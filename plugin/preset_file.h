// Preset files: XML naming a value for each host parameter.
//
//   <Preset>
//     <ParameterSettings>
//       <Parameter id="0" unit="dB" value="-15" name="DryLevel"/>
//       ...
//
// Written values carry 20 significant digits, so a float32 value survives the text exactly. Reading is
// lenient as users trade these files: any root tag, the settings element found ignoring case, every child
// of it taken whatever its tag, ids read as atol reads them.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kelm::plugin
{

// One written Parameter element.
struct PresetParameterRow
{
    int dspIndex;
    juce::String unit;
    double value;
    juce::String name;
};

// One read Parameter element that has an id.
struct PresetSetting
{
    juce::int64 id; // as written, not yet checked against the parameters
    double value;   // 0 when the element has no value
};

// The value text: 20 significant digits, general notation ("-15", "0.30000001192092895508").
juce::String formatPresetValue(double value);

// The id text as the C library's atol reads it (leading blanks, a sign, digits up to the first other
// character; 0 without digits), saturating instead of overflowing.
juce::int64 readPresetId(const juce::String& text);

// A float32 for a read value: finite values beyond the float range saturate to its ends (the parameter's
// clamp then takes over), so only non-finite text gives a non-finite result.
float narrowPresetValue(double value);

std::unique_ptr<juce::XmlElement> makePresetElement(const std::vector<PresetParameterRow>& rows);

// Writes the element as the plug-in's preset files look: UTF-8 declaration, empty line, two blanks per level,
// CR LF line ends, attributes wrapped beyond 60 columns. The framework writes a temporary file first.
bool writePresetFile(const juce::File& file, const std::vector<PresetParameterRow>& rows);

// The settings of a preset document in document order, children without an id left out; nothing when the
// text is not an acceptable document or has no ParameterSettings element.
std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::String& xmlText);
// Bytes as a file holds them: UTF-8, or UTF-16 with a byte-order mark (an editor's "Unicode" save of a
// preset); see decodeDocumentText.
std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::MemoryBlock& bytes);
std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::File& file);
std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::XmlElement& root);

} // namespace kelm::plugin
