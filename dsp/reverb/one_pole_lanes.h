// The one-pole low-passes of the delay network, four lines side by side. Each filter computes exactly what
// the IIR primitive's first-order filter computes for the same taps (blocks of at most 1024 samples; in a
// block of more than four samples the first output by the direct step, the rest four at a time from the
// look-ahead table, the filter memory rebuilt from the block's input and output tails; shorter blocks by the
// step alone), with the same products and the same grouping of every sum, so the results are equal bit for
// bit. The primitive runs one filter at a time along the samples; here four filters share each operation,
// which the serial recursion of a single filter cannot.
#pragma once

#include <array>

#include "dsp/filters/filter_coefficients.h"

namespace kelm::audio
{

class OnePoleLanes
{
  public:
    static constexpr int maxFilters = 64;

    // Taps of filter `index` from first-order coefficients b0, b1 / a0, a1 (converted to float as the filter
    // banks do); the filter memory is kept.
    void setCoefficients(int index, const FilterCoefficients& coefficients);
    // The same from raw float taps b0, b1 / a0, a1, without a heap call (a ramp between designs runs through
    // it).
    void setTaps(int index, float b0, float b1, float a0, float a1);
    // Silences the memory of filter `index`.
    void clearMemory(int index) { memory[static_cast<std::size_t>(index)] = 0.0f; }
    // Every filter's memory from another set of lanes (a set that takes over continues where it ran).
    void copyMemory(const OnePoleLanes& other) { memory = other.memory; }

    // Filters n samples of each of the count channels in place; channel c runs filter first + c. count is a
    // multiple of 4.
    void process(float* const* channels, int first, int count, int n);
    // As process, with channel c's input read from sources[c] and scaled by gains[c] on the way in (the
    // product source x gain, as a scaling pass before the filter forms it); the outputs go to channels[c].
    void process(const float* const* sources, const float* gains, float* const* channels, int first,
                 int count, int n);

  private:
    struct Taps
    {
        float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
        float power[4] = {}; // p, p^2, p^3, p^4 as the look-ahead table forms them
    };

    template <bool scaled>
    void processLanes(const float* const* sources, const float* gains, float* const* channels, int first,
                      int n);

    std::array<Taps, maxFilters> taps{};
    std::array<float, maxFilters> memory{};
};

} // namespace kelm::audio
