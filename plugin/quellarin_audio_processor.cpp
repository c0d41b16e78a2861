#include "quellarin_audio_processor.h"

#include "primitives/vp.h"

namespace kelm::plugin
{

// Units are part of the value text; the equaliser parameters have none (the editor shows them).
const std::array<ParameterRow, 26> kParameterRows{{
    {"DryLevel", "dB", 0.1f},       {"ReverbLevel", "dB", 0.1f},    {"ReverbTime", "sec", 0.01f},
    {"LowBoost", "%", 1.0f},        {"CrossOverFreq", "Hz", 1.0f},  {"CutOffFreq", "Hz", 1.0f},
    {"PreDelay", "ms", 1.0f},       {"RoomSize", "%", 0.1f},        {"StereoSpread", "%", 0.1f},
    {"ModulationRate", "Hz", 0.1f}, {"ModulationDepth", "%", 0.1f}, {"ERLevel", "dB", 0.1f},
    {"ERType", "", 0.1f},           {"PostHPCutOff", "", 1.0f},     {"PostHPSlope", "", 0.1f},
    {"PostLSCutOff", "", 1.0f},     {"PostLSGain", "", 0.1f},       {"PostLSSlope", "", 0.1f},
    {"PostHSCutOff", "", 1.0f},     {"PostHSGain", "", 0.1f},       {"PostHSSlope", "", 0.1f},
    {"PostLPCutOff", "", 1.0f},     {"PostLPSlope", "", 0.1f},      {"BypassDrySignal", "", 1.0f},
    {"BypassLateReverb", "", 1.0f}, {"BypassER", "", 1.0f},
}};

} // namespace kelm::plugin

QuellarinAudioProcessor::QuellarinAudioProcessor(kelm::audio::Reverberation* reverberation)
    : BasePlugInProcessor(reverberation, "Quellarin", "Quellarin", "1.6.2")
{
    for (int i = 0; i < static_cast<int>(kelm::plugin::kParameterRows.size()); ++i)
    {
        const auto& row = kelm::plugin::kParameterRows[static_cast<size_t>(i)];
        addPlugInParameter(i, row.name, row.unit, row.interval);
    }

    // Every program of that name is loaded in turn; the last one stays current.
    for (int i = 0; i < getNumPrograms(); ++i)
        if (getProgramName(i).equalsIgnoreCase("Default hall"))
            setCurrentProgram(i);
}

QuellarinAudioProcessor::~QuellarinAudioProcessor() = default;

juce::AudioProcessorEditor* QuellarinAudioProcessor::createEditor()
{
    return createQuellarinEditor(*this);
}

bool QuellarinAudioProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The library's start-up once per process. A plain flag, set after the steps: two first instances
    // created at once both run them, which is harmless (the same class is selected again; the modes belong
    // to each calling thread).
    static bool started = false;
    if (!started)
    {
        vp_core_init();
        vp_core_set_flush_to_zero(1, nullptr);
        vp_core_set_denormals_are_zero(1);
        vp_core_noop_flag(1);
        started = true;
    }
    return new QuellarinAudioProcessor(new kelm::audio::Reverberation());
}
