#include "dsp/reverb/centred_fir.h"

#include "dsp/signal/numeric_helpers.h"

#include <algorithm>

namespace kelm::audio
{

CentredFir::~CentredFir()
{
    if (spec != nullptr)
        vp_fft_real_free_f32(spec);
}

void CentredFir::setTaps(const float* taps, int length)
{
    const int newBlock = std::max(256, nextPowerOfTwo(length));
    const int fftSize = 2 * newBlock;
    if (newBlock != block || spec == nullptr)
    {
        if (spec != nullptr)
            vp_fft_real_free_f32(spec);
        spec = nullptr;
        vp_fft_real_create_f32(&spec, floorLog2(fftSize), VP_FFT_SCALE_NONE, 1);
        int32_t bytes = 0;
        vp_fft_real_get_buffer_size_f32(spec, &bytes);
        workBuffer.allocate(static_cast<std::size_t>(std::max(bytes, 0)));
        tapSpectrum.allocate(static_cast<std::size_t>(newBlock) + 1);
        product.allocate(static_cast<std::size_t>(newBlock) + 1);
        frameSpectrum.allocate(static_cast<std::size_t>(newBlock) + 1);
        frameBuffer.allocate(static_cast<std::size_t>(fftSize));
        block = newBlock;
    }
    firLength = length;
    silentTaps = std::all_of(taps, taps + length, [](float tap) { return tap == 0.0f; });
    if (silentTaps)
        return;
    vp_zero_f32(frameBuffer.data(), fftSize);
    vp_copy_f32(taps, frameBuffer.data(), length);
    float* spectrum = reinterpret_cast<float*>(tapSpectrum.data());
    vp_fft_real_forward_f32(frameBuffer.data(), spectrum, spec, workBuffer.data());
    // The inverse transform is unscaled: 1 / 2B goes into the spectrum.
    vp_mul_scalar_inplace_f32(1.0f / static_cast<float>(fftSize), spectrum, 2 * (block + 1));
}

bool CentredFir::loadFrame(const float* signal, int count, int index)
{
    // Stream sample s is signal[s - block]; frame f covers the stream from f x block on, 2 x block samples.
    const int fftSize = 2 * block;
    const int start = index * block - block;
    const int from = std::max(start, 0);
    const int to = std::min(start + fftSize, count);
    if (to <= from || std::all_of(signal + from, signal + to, [](float x) { return x == 0.0f; }))
        return false;
    float* frame = frameBuffer.data();
    if (from > start)
        vp_zero_f32(frame, from - start);
    vp_copy_f32(signal + from, frame + (from - start), to - from);
    if (start + fftSize > to)
        vp_zero_f32(frame + (to - start), start + fftSize - to);
    return true;
}

void CentredFir::filter(const float* signal, int count, float* output)
{
    if (count <= 0)
        return;
    // Output sample t is stream output delay + t, and frame f yields the stream outputs f x block ..
    // (f + 1) x block - 1.
    const int delay = (firLength - 1) / 2;
    const int lastFrame = (delay + count - 1) / block;
    for (int frame = delay / block; frame <= lastFrame; ++frame)
    {
        const int first = std::max(frame * block, delay);
        const int end = std::min((frame + 1) * block, delay + count);
        float* destination = output + (first - delay);
        if (silentTaps || !loadFrame(signal, count, frame))
        {
            vp_zero_f32(destination, end - first);
            continue;
        }
        vp_fft_real_forward_f32(frameBuffer.data(), reinterpret_cast<float*>(frameSpectrum.data()), spec,
                                workBuffer.data());
        vp_mul_c32(tapSpectrum.data(), frameSpectrum.data(), product.data(), block + 1);
        vp_fft_real_inverse_f32(reinterpret_cast<const float*>(product.data()), frameBuffer.data(), spec,
                                workBuffer.data());
        // The second half of the circular convolution is the linear one.
        vp_copy_f32(frameBuffer.data() + block + (first - frame * block), destination, end - first);
    }
}

} // namespace kelm::audio
