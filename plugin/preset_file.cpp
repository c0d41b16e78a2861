/*
 * Turns parameter rows into a preset's XML and reads such XML back as pairs of id and value. The
 * readers for files, bytes and text all parse first and end in the one that walks the root
 * element. No result means the XML did not parse or has no settings section, while an empty list
 * means a section without usable entries. Whether an id exists or a value fits is left to the
 * caller.
 */
#include "plugin/preset_file.h"

#include "plugin/safe_text.h"
#include "plugin/safe_xml.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelm::plugin
{

// Twenty digits are more than enough to restore the same number: 0.1 held as a float is written as
// 0.10000000149011611938.
juce::String formatPresetValue(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.20g", value);
    return juce::String(text);
}

// Reads leading blanks, one optional sign and then digits up to the first other character, so
// "12abc" gives 12 and text without digits gives 0.
juce::int64 readPresetId(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Tested before multiplying, so the product cannot overflow. A longer number sticks at the
    // largest value, whose negative is also representable.
    constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10;
    juce::int64 magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = magnitude >= limit ? std::numeric_limits<juce::int64>::max()
                                       : magnitude * 10 + static_cast<juce::int64>(*p - '0');
    return negative ? -magnitude : magnitude;
}

float narrowPresetValue(double value)
{
    // NaN and infinity pass through for the caller to reject. Finite values are capped first,
    // because converting a double beyond the float range is undefined; 1e300 becomes FLT_MAX.
    if (!std::isfinite(value))
        return static_cast<float>(value);
    return static_cast<float>(
        juce::jlimit(static_cast<double>(-FLT_MAX), static_cast<double>(FLT_MAX), value));
}

std::unique_ptr<juce::XmlElement> makePresetElement(const std::vector<PresetParameterRow>& rows)
{
    auto preset = std::make_unique<juce::XmlElement>("Preset");
    auto* settings = preset->createNewChildElement("ParameterSettings");
    for (const auto& row : rows)
    {
        auto* parameter = settings->createNewChildElement("Parameter");
        parameter->setAttribute("id", row.dspIndex);
        parameter->setAttribute("unit", row.unit);
        // The framework's own double text keeps fewer digits; these files carry 20.
        parameter->setAttribute("value", formatPresetValue(row.value));
        parameter->setAttribute("name", row.name);
    }
    return preset;
}

bool writePresetFile(const juce::File& file, const std::vector<PresetParameterRow>& rows)
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return makePresetElement(rows)->writeTo(file, format);
}

std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::XmlElement& root)
{
    const juce::XmlElement* settings = nullptr;
    // The first section that matches, in upper or lower case, is used and later ones are ignored.
    // The root's own tag is not checked.
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase("ParameterSettings"))
        {
            settings = child;
            break;
        }
    if (settings == nullptr)
        return std::nullopt;

    std::vector<PresetSetting> result;
    for (auto* element : settings->getChildIterator())
    {
        // An entry without an id is skipped, but one without a value counts as 0.
        if (!element->hasAttribute("id"))
            continue;
        const auto value =
            element->hasAttribute("value") ? element->getStringAttribute("value").getDoubleValue() : 0.0;
        result.push_back({readPresetId(element->getStringAttribute("id")), value});
    }
    return result;
}

std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::String& xmlText)
{
    const auto root = parseXmlSafely(xmlText);
    if (root == nullptr)
        return std::nullopt;
    return readPresetSettings(*root);
}

std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::MemoryBlock& bytes)
{
    return readPresetSettings(decodeDocumentText(bytes.getData(), bytes.getSize()));
}

std::optional<std::vector<PresetSetting>> readPresetSettings(const juce::File& file)
{
    const auto root = parseXmlFileSafely(file);
    if (root == nullptr)
        return std::nullopt;
    return readPresetSettings(*root);
}

} // namespace kelm::plugin
