// The 26 parameters of the reverberation processor: index, host name, range, default and unit. One row per
// parameter, so the processor's clamps, the plug-in's host parameters and the tests read the same numbers.
#pragma once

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

    struct Spec
    {
        const char* name;
        float minimum;
        float maximum;
        float defaultValue;
        const char* unit;
    };

    // In index order. ERType holds whole model numbers; the three Bypass switches are on above 0.5.
    static const std::array<Spec, NumParameters> specs;
};

} // namespace kelm::audio
