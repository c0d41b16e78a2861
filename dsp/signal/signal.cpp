#include "dsp/signal/signal.h"

#include <cmath>

namespace kelm::audio
{

namespace
{

// A fresh signal of x's shape with fn(source channel, result channel, numSamples) run on every channel.
template <typename Fn> Signal<float> mapChannels(const Signal<float>& x, Fn fn)
{
    Signal<float> result(x.numChannels, x.numSamples);
    for (int ch = 0; ch < x.numChannels; ++ch)
        fn(x[ch], result[ch], x.numSamples);
    return result;
}

} // namespace

template <> Signal<float> Signal<float>::toDecibels() const
{
    Signal<float> result = mapChannels(*this, vp_ln_f32);
    result *= 20.0f / logf(10.0f);
    return result;
}

template <> Signal<complex32> Signal<float>::toComplex() const
{
    Signal<complex32> result(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_real_imag_to_complex_f32((*this)[ch], nullptr, result[ch], numSamples);
    return result;
}

template <> Signal<float> Signal<complex32>::magnitude() const
{
    Signal<float> result(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_magnitude_c32((*this)[ch], result[ch], numSamples);
    return result;
}

template <> Signal<float> Signal<complex32>::phase() const
{
    Signal<float> result(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_phase_c32((*this)[ch], result[ch], numSamples);
    return result;
}

template <> Signal<double> Signal<float>::toDouble() const
{
    Signal<double> result(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_convert_f32_to_f64((*this)[ch], result[ch], numSamples);
    return result;
}

template <> Signal<float> Signal<double>::toFloat() const
{
    Signal<float> result(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_convert_f64_to_f32((*this)[ch], result[ch], numSamples);
    return result;
}

template <> std::vector<float> Signal<float>::rms() const
{
    std::vector<float> result(static_cast<size_t>(std::max(numChannels, 0)), 0.0f);
    // A channel without samples has no mean square; it reports 0 rather than the 0/0 NaN that the division
    // would give, so an empty block cannot poison a level meter or a gain computed from it.
    if (numSamples <= 0)
        return result;
    const float root = sqrtf(static_cast<float>(numSamples));
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float norm = 0.0f;
        vp_norm_l2_f32((*this)[ch], numSamples, &norm);
        result[static_cast<size_t>(ch)] = norm / root;
    }
    return result;
}

template <>
Signal<float> Signal<float>::makeTone(int numChannels, int numSamples, float sampleRate, float magnitude,
                                      float frequency, float* phase)
{
    Signal<float> result(numChannels, numSamples);
    if (numChannels <= 0)
        return result;
    // A refused tone (magnitude not above 0, frequency outside [0, sampleRate / 2), phase outside [0, 2 pi))
    // leaves the phase where it was; the block is silent rather than uninitialised.
    if (vp_tone_f32(result[0], numSamples, magnitude, frequency / sampleRate, phase, 1) < 0)
        vp_zero_f32(result[0], numSamples);
    for (int ch = 1; ch < numChannels; ++ch)
        vp_copy_f32(result[0], result[ch], numSamples);
    return result;
}

Signal<float> operator-(const Signal<float>& a, Signal<float> b)
{
    Signal<float> result = a.clone();
    result -= b;
    return result;
}

Signal<float> operator*(float value, const Signal<float>& signal)
{
    Signal<float> result = signal.clone();
    result *= value;
    return result;
}

Signal<float> concatenate(const Signal<float>& first, const Signal<float>& second)
{
    Signal<float> result(first.numChannels, first.numSamples + second.numSamples);
    result.setSamples(0, first);
    result.setSamples(first.numSamples, second);
    return result;
}

Signal<float> sqrt(const Signal<float>& x)
{
    return mapChannels(x, vp_sqrt_f32);
}

Signal<float> abs(const Signal<float>& x)
{
    return mapChannels(x, vp_abs_f32);
}

Signal<float> square(const Signal<float>& x)
{
    return mapChannels(x, vp_square_f32);
}

Signal<float> reverse(const Signal<float>& x)
{
    return mapChannels(x, vp_reverse_f32);
}

Signal<float> log(const Signal<float>& x)
{
    return mapChannels(x, vp_ln_f32);
}

Signal<float> clipBelow(const Signal<float>& x, float level)
{
    return mapChannels(x, [level](const float* s, float* d, int n) { vp_clamp_below_f32(s, d, n, level); });
}

Signal<float> clipAbove(const Signal<float>& x, float level)
{
    return mapChannels(x, [level](const float* s, float* d, int n) { vp_clamp_above_f32(s, d, n, level); });
}

Signal<float> clip(const Signal<float>& x, float low, float high)
{
    return mapChannels(x,
                       [low, high](const float* s, float* d, int n)
                       {
                           vp_clamp_below_f32(s, d, n, low);
                           vp_clamp_above_inplace_f32(d, n, high);
                       });
}

Signal<float> fromDecibels(const Signal<float>& x)
{
    const Signal<float> scaled = x * (logf(10.0f) / 20.0f);
    return mapChannels(scaled, vp_exp_f32);
}

Signal<complex32> polarToComplex(const Signal<float>& magnitude, const Signal<float>& phase)
{
    Signal<complex32> result(magnitude.numChannels, magnitude.numSamples);
    for (int ch = 0; ch < magnitude.numChannels; ++ch)
        vp_polar_to_complex_f32(magnitude[ch], phase[ch], result[ch], magnitude.numSamples);
    return result;
}

namespace
{

// One channel of makeRamp's ramp into ramp[0, n); tone is a work buffer of n samples.
void writeRamp(float* ramp, float* tone, int n, float from, float to)
{
    const float half = (to - from) * 0.5f;
    const float mid = half + from;

    // The half cosine as a tone: |half| cos(2 pi (0.5 / N) n + pi), which starts at -|half|.
    float tonePhase = 3.1415927f;
    const VpStatus status =
        n > 0 ? vp_tone_f32(tone, n, static_cast<float>(std::fabs(static_cast<double>(half))),
                            static_cast<float>(0.5 / n), &tonePhase, 1)
              : VP_ERR_SIZE;
    // The primitive refuses a flat ramp (magnitude 0) and a one-sample ramp (relative frequency 0.5): both
    // are `from` throughout.
    if (status < 0)
    {
        vp_fill_f32(from, ramp, n);
        return;
    }
    // Adding the tone rises from mid - |half| = from; for a falling ramp subtracting it starts at
    // mid + |half| = from.
    vp_fill_f32(mid, ramp, n);
    if (half > 0.0f)
        vp_add_inplace_f32(tone, ramp, n);
    else
        vp_sub_inplace_f32(tone, ramp, n);
}

} // namespace

Signal<float> makeRamp(int numChannels, int numSamples, float from, float to)
{
    if (numChannels <= 0)
        return Signal<float>();
    if (numSamples <= 0)
        return Signal<float>(numChannels, numSamples, from);
    Signal<float> tone(1, numSamples);
    Signal<float> result(numChannels, numSamples);
    writeRamp(result[0], tone[0], numSamples, from, to);
    for (int ch = 1; ch < numChannels; ++ch)
        vp_copy_f32(result[0], result[ch], numSamples);
    return result;
}

void multiplyByRamp(Signal<float>& x, float from, float to, Signal<float>& work)
{
    const int n = x.numSamples;
    if (x.numChannels <= 0 || n <= 0)
        return;
    work.resize(2, n);
    writeRamp(work[0], work[1], n, from, to);
    for (int ch = 0; ch < x.numChannels; ++ch)
        vp_mul_inplace_f32(work[0], x[ch], n);
}

void acquire(Signal<float>& result, int numChannels, int numSamples)
{
    const bool reusable = result.data != nullptr && result.data.use_count() == 1 &&
                          result.data->capacity >= numSamples &&
                          result.data->channels.size() >= static_cast<std::size_t>(numChannels);
    if (reusable)
        result.resize(numChannels, numSamples);
    else
        result = Signal<float>(numChannels, numSamples);
}

} // namespace kelm::audio
