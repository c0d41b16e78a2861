#pragma once

#include "dsp/filters/filter_coefficients.h"
#include "dsp/signal/signal.h"

#include <type_traits>
#include <vector>

#include "primitives/vp.h"

namespace kelm::audio
{

// One IIR filter of a FilterCoefficients set per channel, each with its own state record of the IIR
// primitives. New coefficients of the same order for the same channel count are loaded in place and keep
// every channel's filter memory, so a filter can be retuned while audio runs without a click from a reset;
// any other change recreates the states with silent memory.
//
// Not thread-safe: the owner serialises design, retuning, reset and processing. Non-copyable (owns its
// states).
template <typename T> class BasicIirFilterBank
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);

  public:
    BasicIirFilterBank() = default;
    ~BasicIirFilterBank();
    BasicIirFilterBank(const BasicIirFilterBank&) = delete;
    BasicIirFilterBank& operator=(const BasicIirFilterBank&) = delete;
    BasicIirFilterBank(BasicIirFilterBank&& other) noexcept;
    BasicIirFilterBank& operator=(BasicIirFilterBank&& other) noexcept;

    // The one entry point for filter settings: reloads the taps in place when the order and the channel count
    // are unchanged, else frees the states and designs anew. A refused reload (a0 = 0) keeps the old taps in
    // force.
    void setCoefficients(int numChannels, const FilterCoefficients& coefficients);
    // Creates one state per channel with silent memory. Does not free earlier states (setCoefficients does).
    void design(int numChannels, const FilterCoefficients& coefficients);
    // Loads raw taps (b0 .. bN then a0 .. aN, N the bank's order, a0 not 1 as the primitives divide by it)
    // into every channel's filter, keeping the memory, without a heap call: a ramp from one design to another
    // runs through these. getCoefficients keeps answering the last design set. A refused load (a0 = 0) keeps
    // the old taps in force.
    void loadTaps(const T* taps);

    // Filters channel by channel into the caller's destination (taken by value: it shares the caller's
    // storage). Source and destination may be the same signal.
    void process(const Signal<T>& source, Signal<T> destination);
    // Returns a new numChannels x source.numSamples signal.
    Signal<T> process(const Signal<T>& source) requires std::is_same_v<T, double>;

    // Silences every channel's filter memory, without a heap call.
    void reset();
    // Frees every state and empties the bank (no channels, order 0); it must be designed again before use.
    void release();

    FilterCoefficients getCoefficients() const { return coefficients; }
    // The taps as the primitives receive them, in the bank's precision: b0 .. bN then a0 .. aN. What the
    // filters realise (after the primitives' division by a0) follows from these, not from the double design.
    std::vector<T> getTaps() const { return makeTaps(coefficients); }
    int getOrder() const { return order; }
    int getNumChannels() const { return numChannels; }

  private:
    std::vector<T> makeTaps(const FilterCoefficients& source) const;

    FilterCoefficients coefficients;
    std::vector<VpIirState*> states;
    int order = 0;
    int numChannels = 0;
};

using IirFilterBank = BasicIirFilterBank<float>;
using IirFilterBank64 = BasicIirFilterBank<double>;

extern template class BasicIirFilterBank<float>;
extern template class BasicIirFilterBank<double>;

} // namespace kelm::audio
