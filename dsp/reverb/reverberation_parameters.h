// The 26 parameters of the reverberation processor: index, host name, range, default, kind and unit. One row
// per parameter, so the processor's clamps, the plug-in's host parameters, the editor and the tests read the
// same names and numbers.
#pragma once

#include "dsp/signal/parameter_table.h"

#include <array>

namespace kelm::audio
{

struct ReverbParameters
{
    // Parameter indices; the names are the ones hosts see.
    enum Index : int
    {
        DryLevel = 0,
        ReverbLevel,
        ReverbTime,
        LowBoost,
        CrossOverFreq,
        CutOffFreq,
        PreDelay,
        RoomSize,
        StereoSpread,
        ModulationRate,
        ModulationDepth,
        ERLevel,
        ERType,
        PostHPCutOff,
        PostHPSlope,
        PostLSCutOff,
        PostLSGain,
        PostLSSlope,
        PostHSCutOff,
        PostHSGain,
        PostHSSlope,
        PostLPCutOff,
        PostLPSlope,
        BypassDrySignal,
        BypassLateReverb,
        BypassER,
        NumParameters
    };

    // In index order. The three Bypass switches are on above 0.5; ERType holds whole model numbers.
    static constexpr std::array<ParameterRow, NumParameters> rows = {{
        {"DryLevel", -48.0f, 18.0f, 0.0f, ParameterKind::continuous, "dB"},
        {"ReverbLevel", -48.0f, 18.0f, -15.0f, ParameterKind::continuous, "dB"},
        {"ReverbTime", 0.1f, 32.0f, 2.0f, ParameterKind::continuous, "s"},
        {"LowBoost", 20.0f, 200.0f, 100.0f, ParameterKind::continuous, "%"},
        {"CrossOverFreq", 50.0f, 20000.0f, 250.0f, ParameterKind::continuous, "Hz"},
        {"CutOffFreq", 1000.0f, 20000.0f, 12000.0f, ParameterKind::continuous, "Hz"},
        {"PreDelay", 0.0f, 500.0f, 0.0f, ParameterKind::continuous, "ms"},
        {"RoomSize", 0.0f, 100.0f, 30.0f, ParameterKind::continuous, "%"},
        {"StereoSpread", 0.0f, 100.0f, 100.0f, ParameterKind::continuous, "%"},
        {"ModulationRate", 0.1f, 5.0f, 1.0f, ParameterKind::continuous, "Hz"},
        {"ModulationDepth", 0.0f, 100.0f, 20.0f, ParameterKind::continuous, "%"},
        {"ERLevel", -48.0f, 18.0f, 0.0f, ParameterKind::continuous, "dB"},
        {"ERType", 0.0f, 10.0f, 2.0f, ParameterKind::roundHalfUp, "model index"},
        {"PostHPCutOff", 1.0f, 5000.0f, 10.0f, ParameterKind::continuous, "Hz"},
        {"PostHPSlope", 3.0f, 24.0f, 24.0f, ParameterKind::continuous, "dB per octave"},
        {"PostLSCutOff", 20.0f, 20000.0f, 200.0f, ParameterKind::continuous, "Hz"},
        {"PostLSGain", -12.0f, 12.0f, 0.0f, ParameterKind::continuous, "dB"},
        {"PostLSSlope", 3.0f, 24.0f, 12.0f, ParameterKind::continuous, "dB per octave"},
        {"PostHSCutOff", 20.0f, 20000.0f, 2000.0f, ParameterKind::continuous, "Hz"},
        {"PostHSGain", -12.0f, 12.0f, 0.0f, ParameterKind::continuous, "dB"},
        {"PostHSSlope", 3.0f, 24.0f, 12.0f, ParameterKind::continuous, "dB per octave"},
        {"PostLPCutOff", 200.0f, 25000.0f, 8000.0f, ParameterKind::continuous, "Hz"},
        {"PostLPSlope", 3.0f, 24.0f, 6.0f, ParameterKind::continuous, "dB per octave"},
        {"BypassDrySignal", 0.0f, 1.0f, 0.0f, ParameterKind::toggle, "switch"},
        {"BypassLateReverb", 0.0f, 1.0f, 0.0f, ParameterKind::toggle, "switch"},
        {"BypassER", 0.0f, 1.0f, 0.0f, ParameterKind::toggle, "switch"},
    }};

    // Values are clamped to the range; a value equal to the current one changes nothing.
    static constexpr ParameterPolicy policy{.clampToRange = true, .ignoreUnchanged = true};

    // The factor RoomSize scales the delay lines and the early reflections by: 1 at 0 % to 5 at 100 %.
    static constexpr float roomFactor(float roomSizePercent)
    {
        return roomSizePercent / 100.0f * 4.0f + 1.0f;
    }
};

} // namespace kelm::audio
