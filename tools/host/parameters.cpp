/*
 * Splits an assignment at its first equals sign, looks the key up by index or name, and sets the
 * parameter only after the value passes its checks.
 */
#include "parameters.h"

namespace kelm::host
{
namespace
{

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto& parameters = plugin.getParameters();
    // An all-digit key is taken as an index, so a parameter named "12" can't be reached by name.
    if (key.containsOnly("0123456789") && key.isNotEmpty())
    {
        const int index = key.getIntValue();
        return index < parameters.size() ? parameters[index] : nullptr;
    }
    for (auto* parameter : parameters)
        if (parameter->getName(256).equalsIgnoreCase(key))
            return parameter;
    return nullptr;
}

} // namespace

bool applyParameter(juce::AudioPluginInstance& plugin, const juce::String& assignment, juce::String& error)
{
    // With "a=b=0.5" the key is "a" and the value "b=0.5", which is refused.
    const auto key = assignment.upToFirstOccurrenceOf("=", false, false).trim();
    const auto valueText = assignment.fromFirstOccurrenceOf("=", false, false).trim();
    if (!assignment.contains("=") || key.isEmpty() || valueText.isEmpty())
    {
        error = "expected INDEX=VALUE or NAME=VALUE: " + assignment;
        return false;
    }
    auto* parameter = findParameter(plugin, key);
    if (parameter == nullptr)
    {
        error = "no such parameter: " + key;
        return false;
    }
    const double value = valueText.getDoubleValue();
    // Text without a number converts to 0, which is in range, so the character test must reject
    // "abc".
    if (!valueText.containsOnly("0123456789.eE+-") || !(value >= 0.0 && value <= 1.0))
    {
        error = "value must be a number in [0, 1]: " + valueText;
        return false;
    }
    parameter->setValue(static_cast<float>(value));
    return true;
}

} // namespace kelm::host
