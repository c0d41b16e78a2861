/*
 * Defines the reverberation parameters' table out of line: each row gives a name, lowest value,
 * highest value, default and unit, with the same values as the header's rows but without their
 * kind.
 */
#include "dsp/reverb/reverberation_parameters.h"

namespace kelm::audio
{

// A row's position is its parameter index, so rows must stay in the enum's order: ERType, the
// thirteenth row, is index 12, with range 0 to 10 and default 2. A surplus row does not compile,
// but a forgotten one shifts those after it.
const std::array<ReverbParameters::Spec, ReverbParameters::NumParameters> ReverbParameters::specs = {{
    {"DryLevel", -48.0f, 18.0f, 0.0f, "dB"},
    {"ReverbLevel", -48.0f, 18.0f, -15.0f, "dB"},
    {"ReverbTime", 0.1f, 32.0f, 2.0f, "s"},
    {"LowBoost", 20.0f, 200.0f, 100.0f, "%"},
    {"CrossOverFreq", 50.0f, 20000.0f, 250.0f, "Hz"},
    {"CutOffFreq", 1000.0f, 20000.0f, 12000.0f, "Hz"},
    {"PreDelay", 0.0f, 500.0f, 0.0f, "ms"},
    {"RoomSize", 0.0f, 100.0f, 30.0f, "%"},
    {"StereoSpread", 0.0f, 100.0f, 100.0f, "%"},
    {"ModulationRate", 0.1f, 5.0f, 1.0f, "Hz"},
    {"ModulationDepth", 0.0f, 100.0f, 20.0f, "%"},
    {"ERLevel", -48.0f, 18.0f, 0.0f, "dB"},
    {"ERType", 0.0f, 10.0f, 2.0f, "model index"},
    {"PostHPCutOff", 1.0f, 5000.0f, 10.0f, "Hz"},
    {"PostHPSlope", 3.0f, 24.0f, 24.0f, "dB per octave"},
    {"PostLSCutOff", 20.0f, 20000.0f, 200.0f, "Hz"},
    {"PostLSGain", -12.0f, 12.0f, 0.0f, "dB"},
    {"PostLSSlope", 3.0f, 24.0f, 12.0f, "dB per octave"},
    {"PostHSCutOff", 20.0f, 20000.0f, 2000.0f, "Hz"},
    {"PostHSGain", -12.0f, 12.0f, 0.0f, "dB"},
    {"PostHSSlope", 3.0f, 24.0f, 12.0f, "dB per octave"},
    {"PostLPCutOff", 200.0f, 25000.0f, 8000.0f, "Hz"},
    {"PostLPSlope", 3.0f, 24.0f, 6.0f, "dB per octave"},
    {"BypassDrySignal", 0.0f, 1.0f, 0.0f, "switch"},
    {"BypassLateReverb", 0.0f, 1.0f, 0.0f, "switch"},
    {"BypassER", 0.0f, 1.0f, 0.0f, "switch"},
}};

} // namespace kelm::audio
