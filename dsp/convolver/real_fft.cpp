/*
 * Runs real transforms channel by channel through one plan and one work buffer, which both
 * directions share, so calls on one object must not overlap. The overloads that return a signal
 * size it and pass it to the others, which plan on demand.
 */
#include "dsp/convolver/real_fft.h"

#include "dsp/signal/numeric_helpers.h"

namespace kelm::audio
{

void RealFft::create(int size)
{
    release();
    fftSize = size;
    // The length goes in as an exponent: 512 points give 9.
    vp_fft_real_create_f32(&spec, floorLog2(size), VP_FFT_SCALE_NONE, 1);
    int32_t bytes = 0;
    vp_fft_real_get_buffer_size_f32(spec, &bytes);
    workBuffer = vp_malloc(bytes);
    ++planCount;
}

void RealFft::release()
{
    if (spec != nullptr)
        vp_fft_real_free_f32(spec);
    vp_free(workBuffer);
    // Cleared so that a second release frees nothing twice and the next transform plans again.
    spec = nullptr;
    workBuffer = nullptr;
    fftSize = 0;
}

void RealFft::forward(const Signal<float>& input, Signal<complex32>& output)
{
    if (spec == nullptr || fftSize != input.numSamples)
        create(input.numSamples);
    for (int c = 0; c < input.numChannels; ++c)
        vp_fft_real_forward_f32(input[c], reinterpret_cast<float*>(output[c]), spec, workBuffer);
}

void RealFft::inverse(const Signal<complex32>& input, Signal<float>& output)
{
    // The length follows from the bins: 257 bins fit a 512-point plan, since 512 / 2 + 1 = 257;
    // otherwise 2 x 257 - 2 = 512 is planned.
    if (spec == nullptr || input.numSamples != fftSize / 2 + 1)
        create(2 * input.numSamples - 2);
    for (int c = 0; c < input.numChannels; ++c)
        vp_fft_real_inverse_f32(reinterpret_cast<const float*>(input[c]), output[c], spec, workBuffer);
}

Signal<complex32> RealFft::forward(const Signal<float>& input)
{
    Signal<complex32> output(input.numChannels, input.numSamples / 2 + 1);
    forward(input, output);
    return output;
}

Signal<float> RealFft::inverse(const Signal<complex32>& input)
{
    Signal<float> output(input.numChannels, 2 * input.numSamples - 2);
    inverse(input, output);
    return output;
}

} // namespace kelm::audio
