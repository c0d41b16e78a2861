#include "quellarin_audio_processor.h"

#include "kq_version.h"
#include "primitives/vp.h"

#include <stdexcept>

namespace kelm::plugin
{
namespace
{

using Rv = kelm::audio::ReverbParameters;

constexpr PlugInParameterRow row(int dspIndex, const char* unit, float interval)
{
    const kelm::audio::ParameterRow& engine = Rv::rows[static_cast<size_t>(dspIndex)];
    return {dspIndex, engine.name, unit, engine.minimum, engine.maximum, interval, linearMapping};
}

} // namespace

// Units are part of the value text; the equaliser parameters have none (the editor shows them).
const std::array<PlugInParameterRow, Rv::NumParameters> kParameterRows{{
    row(Rv::DryLevel, "dB", 0.1f),       row(Rv::ReverbLevel, "dB", 0.1f),
    row(Rv::ReverbTime, "sec", 0.01f),   row(Rv::LowBoost, "%", 1.0f),
    row(Rv::CrossOverFreq, "Hz", 1.0f),  row(Rv::CutOffFreq, "Hz", 1.0f),
    row(Rv::PreDelay, "ms", 1.0f),       row(Rv::RoomSize, "%", 0.1f),
    row(Rv::StereoSpread, "%", 0.1f),    row(Rv::ModulationRate, "Hz", 0.1f),
    row(Rv::ModulationDepth, "%", 0.1f), row(Rv::ERLevel, "dB", 0.1f),
    row(Rv::ERType, "", 0.1f),           row(Rv::PostHPCutOff, "", 1.0f),
    row(Rv::PostHPSlope, "", 0.1f),      row(Rv::PostLSCutOff, "", 1.0f),
    row(Rv::PostLSGain, "", 0.1f),       row(Rv::PostLSSlope, "", 0.1f),
    row(Rv::PostHSCutOff, "", 1.0f),     row(Rv::PostHSGain, "", 0.1f),
    row(Rv::PostHSSlope, "", 0.1f),      row(Rv::PostLPCutOff, "", 1.0f),
    row(Rv::PostLPSlope, "", 0.1f),      row(Rv::BypassDrySignal, "", 1.0f),
    row(Rv::BypassLateReverb, "", 1.0f), row(Rv::BypassER, "", 1.0f),
}};

const PlugInParameterRow& parameterRowFor(int dspIndex)
{
    for (const PlugInParameterRow& r : kParameterRows)
        if (r.dspIndex == dspIndex)
            return r;
    throw std::out_of_range("Parameter index");
}

} // namespace kelm::plugin

QuellarinAudioProcessor::QuellarinAudioProcessor(kelm::audio::Reverberation* reverberation)
    : BasePlugInProcessor(reverberation, "Quellarin", "Quellarin", kelm::productVersion)
{
    for (const PlugInParameterRow& row : kelm::plugin::kParameterRows)
        addPlugInParameter(row);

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
