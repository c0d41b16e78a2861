// A stand-in for the reverberation processor: the 26 parameters with their ranges and defaults, clamping,
// non-finite values ignored, unknown indices thrown, and counters of what the persistence code calls.
#pragma once

#include "dsp/reverb/reverberation_parameters.h"
#include "dsp/signal/base_audio_processor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

// Keeps one float per row of the shared parameter table, filled with the row's default on
// construction and held within its minimum and maximum by setParameter. Range queries, reads and
// writes first pass one index check, so a bad index throws before anything is changed or counted.
// A write is stored at once and update() only counts, while process() hands its input back
// unchanged.
class FakeDsp : public kelm::audio::BaseAudioProcessor
{
  public:
    using Specs = kelm::audio::ReverbParameters;
    static constexpr int kCount = Specs::NumParameters;

    FakeDsp()
    {
        for (int i = 0; i < kCount; ++i)
            values[static_cast<size_t>(i)] = Specs::rows[static_cast<size_t>(i)].defaultValue;
    }

    void getParameterRange(int index, float& minimum, float& maximum) override
    {
        const auto& spec = Specs::rows.at(checked(index));
        minimum = spec.minimum;
        maximum = spec.maximum;
    }
    float getParameter(int index) override { return values.at(checked(index)); }
    void setParameter(int index, float value, bool updateNow) override
    {
        const auto& spec = Specs::rows.at(checked(index));
        // Counted before the value is looked at, so a call with an ignored NaN counts as well.
        ++setCalls;
        // std::clamp would let a NaN through, because both of its comparisons are false.
        // Infinities are dropped here too instead of landing on a bound.
        if (std::isfinite(value))
            values[static_cast<size_t>(index)] = std::clamp(value, spec.minimum, spec.maximum);
        if (updateNow)
            update();
    }
    void update() override { ++updates; }
    kelm::audio::Signal<float> process(const kelm::audio::Signal<float>& input) override { return input; }

    bool allFiniteAndInRange() const
    {
        for (int i = 0; i < kCount; ++i)
        {
            const auto v = values[static_cast<size_t>(i)];
            const auto& spec = Specs::rows[static_cast<size_t>(i)];
            // A NaN passes both range comparisons, so it needs the separate finite test.
            if (!std::isfinite(v) || v < spec.minimum || v > spec.maximum)
                return false;
        }
        return true;
    }

    std::array<float, kCount> values{};
    int updates = 0;
    int setCalls = 0;

  private:
    static size_t checked(int index)
    {
        // Tested while the index is still signed; the unchecked array write in setParameter relies
        // on it.
        if (index < 0 || index >= kCount)
            throw std::out_of_range("Parameter index");
        return static_cast<size_t>(index);
    }
};
