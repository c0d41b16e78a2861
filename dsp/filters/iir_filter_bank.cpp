/*
 * Holds one primitive filter state per channel and gives all of them the same taps.
 * setCoefficients picks the path: an unchanged order and channel count goes through loadTaps into
 * the existing states, anything else through release and then design. process runs each channel
 * through its own state, which carries the filter memory from block to block, so the blocks of a
 * stream must arrive in order. The states are raw pointers owned by the bank, so moves empty the
 * source and release is where they are freed.
 */
#include "dsp/filters/iir_filter_bank.h"

#include <utility>

namespace kelm::audio
{

namespace
{
// The float and double primitives differ only in their element type; these overloads let one bank body serve
// both.
VpStatus iirCreate(VpIirState** state, const float* taps, int order)
{
    return vp_iir_create_f32(state, taps, order, nullptr);
}
VpStatus iirCreate(VpIirState** state, const double* taps, int order)
{
    return vp_iir_create_f64(state, taps, order, nullptr);
}
VpStatus iirSetTaps(const float* taps, VpIirState* state)
{
    return vp_iir_set_taps_f32(taps, state);
}
VpStatus iirSetTaps(const double* taps, VpIirState* state)
{
    return vp_iir_set_taps_f64(taps, state);
}
// reset passes a null pointer cast to const T*, since a bare nullptr would fit both overloads
// equally.
VpStatus iirSetDelayLine(VpIirState* state, const float* values)
{
    return vp_iir_set_delay_line_f32(state, values);
}
VpStatus iirSetDelayLine(VpIirState* state, const double* values)
{
    return vp_iir_set_delay_line_f64(state, values);
}
VpStatus iirFilter(const float* src, float* dst, int n, VpIirState* state)
{
    return vp_iir_filter_f32(src, dst, n, state);
}
VpStatus iirFilter(const double* src, double* dst, int n, VpIirState* state)
{
    return vp_iir_filter_f64(src, dst, n, state);
}
// Both precisions share the VpIirState type, so no argument can select the overload here; the
// caller has to name T.
template <typename T> void iirFree(VpIirState* state)
{
    if constexpr (std::is_same_v<T, float>)
        vp_iir_free_f32(state);
    else
        vp_iir_free_f64(state);
}
} // namespace

template <typename T> BasicIirFilterBank<T>::~BasicIirFilterBank()
{
    release();
}

template <typename T>
BasicIirFilterBank<T>::BasicIirFilterBank(BasicIirFilterBank&& other) noexcept
    : coefficients(std::move(other.coefficients)), states(std::move(other.states)), order(other.order),
      numChannels(other.numChannels)
{
    // The source is left with no states and zero counts, so its destructor frees nothing and its
    // process loops over no channel.
    other.states.clear();
    other.order = 0;
    other.numChannels = 0;
}

template <typename T>
BasicIirFilterBank<T>& BasicIirFilterBank<T>::operator=(BasicIirFilterBank&& other) noexcept
{
    if (this != &other)
    {
        // The bank's own states go first, as overwriting the vector would lose the only pointers
        // to them. The self-assignment test above keeps this from freeing the states about to be
        // moved.
        release();
        coefficients = std::move(other.coefficients);
        states = std::move(other.states);
        order = std::exchange(other.order, 0);
        numChannels = std::exchange(other.numChannels, 0);
        other.states.clear();
    }
    return *this;
}

template <typename T> std::vector<T> BasicIirFilterBank<T>::makeTaps(const FilterCoefficients& source) const
{
    // b0 .. bN then a0 .. aN; the primitives divide by a0 themselves.
    std::vector<T> taps;
    taps.reserve(source.b.size() + source.a.size());
    for (double value : source.b)
        taps.push_back(static_cast<T>(value));
    for (double value : source.a)
        taps.push_back(static_cast<T>(value));
    return taps;
}

template <typename T>
void BasicIirFilterBank<T>::setCoefficients(int newNumChannels, const FilterCoefficients& newCoefficients)
{
    if (newCoefficients.getOrder() == order && newNumChannels == numChannels)
    {
        // A retune on the audio thread stays off the heap for the usual orders (the copy into coefficients
        // of equal sizes reuses their storage).
        constexpr size_t kFixedTaps = 16;
        // An order N needs 2(N + 1) taps: order 2 takes 6 and order 7 exactly fills the 16, while
        // order 8 needs 18 and goes through the heap vector.
        const size_t count = newCoefficients.b.size() + newCoefficients.a.size();
        if (count <= kFixedTaps)
        {
            T taps[kFixedTaps];
            size_t k = 0;
            for (double value : newCoefficients.b)
                taps[k++] = static_cast<T>(value);
            for (double value : newCoefficients.a)
                taps[k++] = static_cast<T>(value);
            loadTaps(taps);
        }
        else
            loadTaps(makeTaps(newCoefficients).data());
        // loadTaps leaves this member alone, so it is updated here for getCoefficients and getTaps
        // to answer the new design.
        coefficients = newCoefficients;
        return;
    }
    release();
    design(newNumChannels, newCoefficients);
}

template <typename T>
void BasicIirFilterBank<T>::design(int newNumChannels, const FilterCoefficients& newCoefficients)
{
    coefficients = newCoefficients;
    // A negative count becomes 0, which keeps the conversion to size_t below from turning it into
    // a huge size.
    numChannels = newNumChannels > 0 ? newNumChannels : 0;
    order = newCoefficients.getOrder();
    // Every slot starts null because create fills it through its address, and release tells by
    // null which slots hold nothing to free.
    states.assign(static_cast<size_t>(numChannels), nullptr);
    const std::vector<T> taps = makeTaps(newCoefficients);
    // A refused create (order 0, a0 = 0) leaves the channel's state null; filtering then refuses that
    // channel.
    for (VpIirState*& state : states)
        iirCreate(&state, taps.data(), order);
}

template <typename T> void BasicIirFilterBank<T>::loadTaps(const T* taps)
{
    for (VpIirState* state : states)
        iirSetTaps(taps, state);
}

template <typename T> void BasicIirFilterBank<T>::process(const Signal<T>& source, Signal<T> destination)
{
    // The bank's channel count drives the loop, so source and destination each need at least that
    // many channels, and destination room for source.numSamples samples.
    for (int ch = 0; ch < numChannels; ++ch)
        iirFilter(source[ch], destination[ch], source.numSamples, states[ch]);
}

template <typename T>
Signal<T> BasicIirFilterBank<T>::process(const Signal<T>& source) requires std::is_same_v<T, double>
{
    Signal<T> result(numChannels, source.numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        iirFilter(source[ch], result[ch], source.numSamples, states[ch]);
    return result;
}

template <typename T> void BasicIirFilterBank<T>::reset()
{
    // The primitives silence the memory when given no values.
    for (VpIirState* state : states)
        iirSetDelayLine(state, static_cast<const T*>(nullptr));
}

template <typename T> void BasicIirFilterBank<T>::release()
{
    for (VpIirState* state : states)
        if (state != nullptr)
            iirFree<T>(state);
    // Clearing the freed pointers makes a second release harmless, as when the destructor follows
    // an explicit call. The coefficients member is not touched.
    states.clear();
    order = 0;
    numChannels = 0;
}

// The member bodies live in this source file and the header declares both instantiations extern,
// so these two lines supply the code that users of the bank link against.
template class BasicIirFilterBank<float>;
template class BasicIirFilterBank<double>;

} // namespace kelm::audio
