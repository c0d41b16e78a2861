/*
 * Builds the text report on a plug-in from two sources: the JUCE instance, and the raw effect
 * structure with its opcode replies. The raw part is left out when no effect structure is
 * available, while the names, parameters and programs from the instance are still written. Lines
 * are appended in call order, so the order of the statements is the order of the report.
 */
#include "report.h"

#include "vst2_access.h"

#include <array>

namespace kelm::host
{
namespace
{

// Names follow the table's order, not the order of the bits. Bits without an entry are dropped,
// and a value with no listed bit gives an empty string.
juce::String flagsText(int flags)
{
    static constexpr std::array<std::pair<int, const char*>, 6> kNames{{
        {Vst2::effFlagsHasEditor, "editor"},
        {Vst2::effFlagsCanReplacing, "replacing"},
        {Vst2::effFlagsCanDoubleReplacing, "double-replacing"},
        {Vst2::effFlagsProgramChunks, "program-chunks"},
        {Vst2::effFlagsIsSynth, "synth"},
        {Vst2::effFlagsNoSoundInStop, "no-sound-in-stop"},
    }};
    juce::StringArray names;
    for (const auto& [bit, name] : kNames)
        if ((flags & bit) != 0)
            names.add(name);
    return names.joinIntoString(" ");
}

juce::String stringFrom(Vst2::AEffect& effect, int opcode)
{
    // Larger than any of the interface's string limits, so a plug-in that writes its full limit stays inside.
    char text[256] = {};
    // The buffer starts zeroed, so a plug-in that writes nothing yields an empty string.
    dispatch(effect, opcode, 0, 0, text);
    // Ends the text even if the plug-in filled the buffer without a terminator.
    text[sizeof(text) - 1] = 0;
    return juce::String::fromUTF8(text);
}

// The quotes make empty names and trailing spaces visible; quotes inside the text are not escaped.
juce::String quoted(const juce::String& s)
{
    return "\"" + s + "\"";
}

} // namespace

juce::String categoryName(int category)
{
    // The position in the table is the category number, so the order matters: 6 gives "room fx",
    // and 12 is already past the end.
    static constexpr std::array<const char*, 12> kNames{
        "unknown", "effect",      "synth",       "analysis",        "mastering", "spacializer",
        "room fx", "surround fx", "restoration", "offline process", "shell",     "generator"};
    if (category < 0 || category >= static_cast<int>(kNames.size()))
        return "unknown";
    return kNames[static_cast<size_t>(category)];
}

juce::String describePlugin(juce::AudioPluginInstance& plugin)
{
    juce::String out;
    auto line = [&out](const juce::String& key, const juce::String& value)
    { out << key << ": " << value << "\n"; };

    const auto description = plugin.getPluginDescription();
    line("name", description.name);
    line("vendor", description.manufacturerName);

    if (auto* effect = effectOf(plugin))
    {
        line("effect name", stringFrom(*effect, Vst2::effGetEffectName));
        line("product", stringFrom(*effect, Vst2::effGetProductString));
        line("vendor string", stringFrom(*effect, Vst2::effGetVendorString));
        const auto vendorVersion = dispatch(*effect, Vst2::effGetVendorVersion);
        // Both notations are given because plug-ins encode versions differently: 1100 prints as
        // 1100 (0x44c).
        line("version",
             juce::String(effect->version) + " (0x" + juce::String::toHexString(effect->version) + ")");
        line("vendor version",
             juce::String(vendorVersion) + " (0x" + juce::String::toHexString(vendorVersion) + ")");
        // The cast makes the hex digits show the id's 32-bit pattern, also when the signed value
        // is negative.
        line("unique id", fourCharCode(effect->uniqueID) + " (" +
                              juce::String::toHexString(static_cast<juce::uint32>(effect->uniqueID)) + ")");
        const auto category = static_cast<int>(dispatch(*effect, Vst2::effGetPlugCategory));
        line("category", juce::String(category) + " (" + categoryName(category) + ")");
        line("interface version", juce::String(dispatch(*effect, Vst2::effGetVstVersion)));
        line("flags", flagsText(effect->flags));
        line("inputs", juce::String(effect->numInputs));
        line("outputs", juce::String(effect->numOutputs));
        line("initial delay", juce::String(effect->initialDelay));

        ArrangementPair arrangement;
        // The arrangement is read only after a successful query; otherwise the line says so rather
        // than printing default values.
        if (querySpeakerArrangement(*effect, arrangement))
            line("speaker arrangement", juce::String(arrangement.inputChannels) + " in (type " +
                                            juce::String(arrangement.inputType) + "), " +
                                            juce::String(arrangement.outputChannels) + " out (type " +
                                            juce::String(arrangement.outputType) + ")");
        else
            line("speaker arrangement", "none reported");
    }

    const auto& parameters = plugin.getParameters();
    line("parameters", juce::String(parameters.size()));
    // The printed index is the number that a numeric key selects in applyParameter. The value is
    // the normalised one with six decimals, so a half reads 0.500000, next to the plug-in's own
    // text for it.
    for (auto* parameter : parameters)
        out << "  " << parameter->getParameterIndex() << ": " << quoted(parameter->getName(256)) << " value "
            << juce::String(parameter->getValue(), 6) << " text "
            << quoted(parameter->getCurrentValueAsText()) << " label " << quoted(parameter->getLabel())
            << "\n";

    line("programs", juce::String(plugin.getNumPrograms()) + " (current " +
                         juce::String(plugin.getCurrentProgram()) + ")");
    // With no programs the loop writes nothing and only the count line above remains.
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        out << "  " << i << ": " << quoted(plugin.getProgramName(i)) << "\n";
    return out;
}

} // namespace kelm::host
