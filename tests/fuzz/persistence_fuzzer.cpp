// libFuzzer entry for the persistence readers. The first byte chooses the reader: even, the state chunk
// reader; odd, the preset document reader. Afterwards every parameter must be finite and in its range.
#include "dsp/reverb/reverberation_parameters.h"
#include "plugin/preset_file.h"
#include "plugin/state_chunk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace
{

// The reverberation processor's parameters as far as the readers see them: ranges, clamping, non-finite
// values ignored, unknown indices thrown.
struct Parameters
{
    using Specs = kelm::audio::ReverbParameters;

    Parameters()
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = Specs::rows[i].defaultValue;
    }
    float getParameter(int index) const { return values.at(checked(index)); }
    void setParameter(int index, float value, bool)
    {
        const auto& spec = Specs::rows.at(checked(index));
        if (std::isfinite(value))
            values[static_cast<size_t>(index)] = std::clamp(value, spec.minimum, spec.maximum);
    }
    void update() {}
    bool sound() const
    {
        for (size_t i = 0; i < values.size(); ++i)
            if (!std::isfinite(values[i]) || values[i] < Specs::rows[i].minimum ||
                values[i] > Specs::rows[i].maximum)
                return false;
        return true;
    }
    static size_t checked(int index)
    {
        if (index < 0 || index >= Specs::NumParameters)
            throw std::out_of_range("Parameter index");
        return static_cast<size_t>(index);
    }

    std::array<float, Specs::NumParameters> values{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Parameters parameters;
    if ((data[0] & 1) == 0)
    {
        juce::MemoryInputStream in(data + 1, size - 1, false);
        juce::String name;
        kelm::plugin::readStateChunk(in, kelm::plugin::fourCharacterCode("KQSR"), parameters, {}, name);
        // The name must be text every conversion handles.
        if (juce::String(name.toUTF32()) != name)
            std::abort();
    }
    else
    {
        const auto settings = kelm::plugin::readPresetSettings(juce::MemoryBlock(data + 1, size - 1));
        if (settings)
            for (const auto& s : *settings)
                if (s.id >= 0 && s.id < kelm::audio::ReverbParameters::NumParameters)
                    parameters.setParameter(static_cast<int>(s.id), kelm::plugin::narrowPresetValue(s.value),
                                            false);
    }
    if (!parameters.sound())
        std::abort();
    return 0;
}
