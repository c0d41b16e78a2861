// Multichannel sample blocks of the signal library: Signal<T> is a small value handle (channel count, sample
// count, shared pointer) over SignalData<T>, which owns one 32-byte aligned buffer per channel.
//
// Sharing: copying or assigning a Signal shares its storage. The in-place operators and the copying members
// (assign, setSamples, copyFrom, setChannels, getChannels) write into that shared storage, so every handle
// that shares it sees the change; every other operation returns a signal with fresh storage. clone() is the
// deep copy.
//
// Each operation makes one vector-primitive call per channel. Statuses are not examined: a refused call (null
// buffer of a 0-sample signal, non-positive length) leaves its destination as it was. Operand shapes are not
// checked: the driving shape (usually *this) sets the channel loop and the length, and every other operand
// must have at least that many channels and samples.
//
// Note for code inside namespace kelm::audio: the free functions sqrt, abs, log, square and reverse below
// hide the standard ones of the same name; call std::sqrt and friends explicitly on scalars.
#pragma once

#include "primitives/vp.h"

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace kelm::audio
{

// One complex sample, real part first: the primitives' complex float32 element, so complex channel buffers go
// to the complex primitives unchanged.
using complex32 = VpComplexF32;

template <typename T> class SignalData
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, complex32>,
                  "SignalData holds float, double or complex32 samples");

  public:
    // numChannels buffers of numSamples samples each, not initialised. A buffer the aligned allocator cannot
    // supply (0 samples, or no memory) stays null, and the primitives then refuse to touch it.
    SignalData(int numChannels, int numSamples) : length(numSamples), capacity(numSamples)
    {
        channels.assign(numChannels > 0 ? static_cast<size_t>(numChannels) : 0u, nullptr);
        const int64_t bytes = static_cast<int64_t>(numSamples) * static_cast<int64_t>(sizeof(T));
        if (bytes <= 0 || bytes > INT32_MAX)
            return;
        for (auto& buffer : channels)
            buffer = static_cast<T*>(vp_core_malloc(static_cast<int32_t>(bytes)));
    }

    ~SignalData()
    {
        for (T* buffer : channels)
            vp_core_free(buffer);
    }

    SignalData(const SignalData&) = delete;
    SignalData& operator=(const SignalData&) = delete;

    int length;   // samples per channel at allocation
    int capacity; // equal to length; never changes after allocation
    std::vector<T*> channels;
};

template <typename T> class Signal
{
    static constexpr bool isFloat = std::is_same_v<T, float>;
    static constexpr bool isDouble = std::is_same_v<T, double>;
    static constexpr bool isComplex = std::is_same_v<T, complex32>;

  public:
    // The empty signal: no channels, no samples, no storage.
    Signal() = default;

    // Fresh storage of numChannels x numSamples, samples not initialised.
    Signal(int channels, int samples)
        : numChannels(channels), numSamples(samples), data(std::make_shared<SignalData<T>>(channels, samples))
    {
    }

    // Fresh storage with every sample set to value.
    Signal(int channels, int samples, T value) requires(isFloat || isComplex) : Signal(channels, samples)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if constexpr (isFloat)
                vp_fill_f32(value, (*this)[ch], numSamples);
            else
                vp_fill_c32(value, (*this)[ch], numSamples);
        }
    }

    // Buffer of channel ch. The handle does not own the samples exclusively, so a const handle still hands
    // out a writable pointer, as a const shared pointer does.
    T* operator[](int ch) const
    {
        assert(data != nullptr && ch >= 0 && static_cast<size_t>(ch) < data->channels.size());
        return data->channels[static_cast<size_t>(ch)];
    }

    bool hasStorage() const { return data != nullptr; }

    // Deep copy into fresh storage of exactly numChannels x numSamples; a handle without storage clones to
    // the empty signal.
    Signal clone() const
    {
        if (!data)
            return Signal();
        Signal result(numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if constexpr (isFloat)
                vp_copy_f32((*this)[ch], result[ch], numSamples);
            else
                vp_copy_bytes((*this)[ch], result[ch], numSamples * static_cast<int>(sizeof(T)));
        }
        return result;
    }

    // Changes the shape of this handle. Within the storage's capacity and channel count the storage (and its
    // samples, and its sharing) stays; beyond it this handle gets fresh, uninitialised storage while other
    // handles keep the old one. Samples are never cleared.
    void resize(int channels, int samples)
    {
        if (!data || data->capacity < samples ||
            data->channels.size() < static_cast<size_t>(std::max(channels, 0)))
            data = std::make_shared<SignalData<T>>(channels, samples);
        numChannels = channels;
        numSamples = samples;
    }

    // ---- In place: write into this handle's storage, allocate nothing
    // -----------------------------------------

    Signal& operator+=(const Signal& other) requires isFloat
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_add_inplace_f32(other[ch], (*this)[ch], numSamples);
        return *this;
    }

    Signal& operator-=(const Signal& other) requires isFloat
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_sub_inplace_f32(other[ch], (*this)[ch], numSamples);
        return *this;
    }

    Signal& operator*=(const Signal& other) requires(isFloat || isComplex)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if constexpr (isFloat)
                vp_mul_inplace_f32(other[ch], (*this)[ch], numSamples);
            else
                vp_mul_inplace_c32(other[ch], (*this)[ch], numSamples);
        }
        return *this;
    }

    // A value of 0 writes exact zeros (NaN and infinite samples included); 1 leaves the samples untouched.
    Signal& operator*=(float value) requires isFloat
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_mul_scalar_inplace_f32(value, (*this)[ch], numSamples);
        return *this;
    }

    // Multiplies by the reciprocal; a value of 0 is refused and the samples stay as they were.
    Signal& operator/=(float value) requires isFloat
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_div_scalar_inplace_f32(value, (*this)[ch], numSamples);
        return *this;
    }

    // Copies source into this handle's storage (this handle's shape) without reallocating.
    void assign(Signal source) requires isFloat
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(source[ch], (*this)[ch], numSamples);
    }

    // Writes all of source into every channel of this handle, starting at sample offset.
    void setSamples(int offset, const Signal& source) requires isFloat
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(source[ch], (*this)[ch] + offset, source.numSamples);
    }

    // Writes source samples [srcStart, srcEnd) into every channel of this handle, starting at dstOffset.
    void copyFrom(int dstOffset, const Signal& source, int srcStart, int srcEnd) requires isFloat
    {
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32(source[ch] + srcStart, (*this)[ch] + dstOffset, srcEnd - srcStart);
    }

    // Writes the channels of source into channels firstChannel.. of this handle.
    void setChannels(int firstChannel, const Signal& source) requires isFloat
    {
        for (int c = 0; c < source.numChannels; ++c)
            vp_copy_f32(source[c], (*this)[firstChannel + c], source.numSamples);
    }

    // Writes this handle's channels firstChannel.. into the destination's storage (this->numSamples samples
    // each, whatever the destination's numSamples).
    void getChannels(int firstChannel, Signal& destination) const requires isFloat
    {
        for (int c = 0; c < destination.numChannels; ++c)
            vp_copy_f32((*this)[firstChannel + c], destination[c], numSamples);
    }

    // ---- Returning a new signal
    // -----------------------------------------------------------------------------

    Signal operator+(const Signal& other) const requires isFloat
    {
        Signal result = clone();
        result += other;
        return result;
    }

    Signal operator*(const Signal& other) const requires(isFloat || isComplex)
    {
        Signal result = clone();
        result *= other;
        return result;
    }

    // Element-wise quotient; a zero divisor gives +inf, -inf or NaN in that element.
    Signal operator/(const Signal& other) const requires isFloat
    {
        Signal result = clone();
        for (int ch = 0; ch < result.numChannels; ++ch)
            vp_div_inplace_f32(other[ch], result[ch], numSamples);
        return result;
    }

    Signal operator*(float value) const requires isFloat
    {
        Signal result = clone();
        result *= value;
        return result;
    }

    Signal operator/(float value) const requires isFloat
    {
        Signal result = clone();
        result /= value;
        return result;
    }

    Signal operator-(Signal other) const requires isComplex
    {
        Signal result = clone();
        for (int ch = 0; ch < result.numChannels; ++ch)
            vp_sub_inplace_c32(other[ch], result[ch], numSamples);
        return result;
    }

    // numChannels x count, from sample start.
    Signal getSamples(int start, int count) const requires isFloat
    {
        Signal result(numChannels, count);
        for (int ch = 0; ch < numChannels; ++ch)
            vp_copy_f32((*this)[ch] + start, result[ch], count);
        return result;
    }

    // 1 x numSamples copy of channel index.
    Signal getChannel(int index) const requires isFloat
    {
        if (numChannels <= 0)
            return Signal();
        Signal result(1, numSamples);
        vp_copy_f32((*this)[index], result[0], numSamples);
        return result;
    }

    // count x numSamples, every channel a copy of channel 0.
    Signal replicate(int count) const requires isFloat
    {
        if (numChannels <= 0)
            return Signal();
        Signal result(count, numSamples);
        for (int ch = 0; ch < result.numChannels; ++ch)
            vp_copy_f32((*this)[0], result[ch], numSamples);
        return result;
    }

    // 1 x numSamples: channel 0, then channels 1.. added in order.
    Signal sumChannels() const requires isFloat
    {
        if (numChannels <= 0)
            return Signal();
        Signal result(1, numSamples);
        vp_copy_f32((*this)[0], result[0], numSamples);
        for (int ch = 1; ch < numChannels; ++ch)
            vp_add_inplace_f32((*this)[ch], result[0], numSamples);
        return result;
    }

    // 20 log10 x per sample (0 gives -inf, negative samples NaN).
    Signal toDecibels() const requires isFloat;

    // Signal<complex32> with the samples as real parts and zero imaginary parts.
    Signal<complex32> toComplex() const requires isFloat;

    Signal<float> magnitude() const requires isComplex;

    Signal<float> phase() const requires isComplex;

    Signal<double> toDouble() const requires isFloat;

    Signal<float> toFloat() const requires isDouble;

    // ---- Reductions: one entry per channel, in channel order
    // ------------------------------------------------

    std::vector<float> sum() const requires isFloat
    {
        std::vector<float> result(static_cast<size_t>(std::max(numChannels, 0)), 0.0f);
        for (int ch = 0; ch < numChannels; ++ch)
            vp_sum_f32((*this)[ch], numSamples, &result[static_cast<size_t>(ch)], 1);
        return result;
    }

    std::vector<float> max() const requires isFloat
    {
        std::vector<float> result(static_cast<size_t>(std::max(numChannels, 0)), 0.0f);
        for (int ch = 0; ch < numChannels; ++ch)
            vp_max_f32((*this)[ch], numSamples, &result[static_cast<size_t>(ch)]);
        return result;
    }

    std::vector<float> rms() const requires isFloat;

    // numChannels identical channels of magnitude * cos(2 pi (frequency / sampleRate) n + *phase). *phase is
    // advanced past the block (wrapped into [0, 2 pi)), so passing the same variable to consecutive calls
    // continues the tone without a jump.
    static Signal makeTone(int numChannels, int numSamples, float sampleRate, float magnitude,
                           float frequency, float* phase) requires isFloat;

    int numChannels = 0;
    int numSamples = 0;
    std::shared_ptr<SignalData<T>> data;
};

// ---- Free operations on Signal<float>
// ---------------------------------------------------------------------------

Signal<float> operator-(const Signal<float>& a, Signal<float> b);
Signal<float> operator*(float value, const Signal<float>& signal);

// first.numChannels x (first.numSamples + second.numSamples), first's samples first.
Signal<float> concatenate(const Signal<float>& first, const Signal<float>& second);

Signal<float> sqrt(const Signal<float>& x);
Signal<float> abs(const Signal<float>& x);
Signal<float> square(const Signal<float>& x);
Signal<float> reverse(const Signal<float>& x);
Signal<float> log(const Signal<float>& x);
Signal<float> clipBelow(const Signal<float>& x, float level);
Signal<float> clipAbove(const Signal<float>& x, float level);
Signal<float> clip(const Signal<float>& x, float low, float high);
Signal<float> fromDecibels(const Signal<float>& x);
Signal<complex32> polarToComplex(const Signal<float>& magnitude, const Signal<float>& phase);

// numChannels channels of the half-cosine ramp from + (to - from) (1 - cos(pi n / numSamples)) / 2: it starts
// at `from` and would reach `to` one sample past the end. Every sample is `from` when from == to or
// numSamples < 2.
Signal<float> makeRamp(int numChannels, int numSamples, float from, float to);

// x multiplied sample by sample by makeRamp(x.numChannels, x.numSamples, from, to), without allocating: the
// ramp is written into work (resized to 2 x x.numSamples; its storage is reused when large enough).
void multiplyByRamp(Signal<float>& x, float from, float to, Signal<float>& work);

// Points result at numChannels x numSamples storage, keeping its storage when nobody else holds it and it is
// large enough; otherwise fresh storage. A caller that still holds the last result keeps its samples, and one
// that let go of it costs no allocation.
void acquire(Signal<float>& result, int numChannels, int numSamples);

// ---- Out-of-line members (defined in signal.cpp)
// ----------------------------------------------------------------

template <> Signal<float> Signal<float>::toDecibels() const;
template <> Signal<complex32> Signal<float>::toComplex() const;
template <> Signal<float> Signal<complex32>::magnitude() const;
template <> Signal<float> Signal<complex32>::phase() const;
template <> Signal<double> Signal<float>::toDouble() const;
template <> Signal<float> Signal<double>::toFloat() const;
template <> std::vector<float> Signal<float>::rms() const;
template <>
Signal<float> Signal<float>::makeTone(int numChannels, int numSamples, float sampleRate, float magnitude,
                                      float frequency, float* phase);

} // namespace kelm::audio
