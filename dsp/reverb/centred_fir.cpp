#include "dsp/reverb/centred_fir.h"

#include "dsp/convolver/zero_scan.h"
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

namespace
{

// [first, last] around every nonzero sample; first > last when there is none. The tails of the responses
// are long runs of zeros, and every frame there would otherwise be scanned in full.
void nonzeroRange(const float* signal, int count, int& first, int& last)
{
    first = firstNonzero(signal, count);
    last = first < count ? lastNonzero(signal, count) : first - 1;
}

} // namespace

const float* CentredFir::loadFrame(const float* signal, int count, int index, int first, int last)
{
    // Stream sample s is signal[s - block]; frame f covers the stream from f x block on, 2 x block samples.
    const int fftSize = 2 * block;
    const int start = index * block - block;
    const int from = std::max(start, 0);
    const int to = std::min(start + fftSize, count);
    const int scanFrom = std::max(from, first);
    const int scanTo = std::min(to, last + 1);
    if (scanTo <= scanFrom || allZero(signal + scanFrom, scanTo - scanFrom))
        return nullptr;
    // A frame inside the signal is transformed where it stands; only the ends need zeros around them.
    if (from == start && to == start + fftSize)
        return signal + start;
    float* frame = frameBuffer.data();
    if (from > start)
        vp_zero_f32(frame, from - start);
    vp_copy_f32(signal + from, frame + (from - start), to - from);
    if (start + fftSize > to)
        vp_zero_f32(frame + (to - start), start + fftSize - to);
    return frame;
}

// Output sample t is stream output delay + t, and frame f yields the stream outputs f x block ..
// (f + 1) x block - 1.
void CentredFir::zeroFrame(int index, int count, float* output, float gain) const
{
    const int delay = (firLength - 1) / 2;
    const int first = std::max(index * block, delay);
    const int end = std::min((index + 1) * block, delay + count);
    // Zeros times the gain as vp_mul_scalar_inplace_f32 gives them (+0 for a gain of 0 or 1), written once.
    if (gain == 0.0f || gain == 1.0f)
        vp_zero_f32(output + (first - delay), end - first);
    else
        vp_fill_f32(0.0f * gain, output + (first - delay), end - first);
}

void CentredFir::writeFrame(const VpComplexF32* spectrum, int index, int count, float* output, float gain)
{
    if (silentTaps)
    {
        zeroFrame(index, count, output, gain);
        return;
    }
    const int delay = (firLength - 1) / 2;
    const int first = std::max(index * block, delay);
    const int end = std::min((index + 1) * block, delay + count);
    vp_mul_c32(tapSpectrum.data(), spectrum, product.data(), block + 1);
    vp_fft_real_inverse_f32(reinterpret_cast<const float*>(product.data()), frameBuffer.data(), spec,
                            workBuffer.data());
    // The second half of the circular convolution is the linear one; the gain is applied in the frame buffer,
    // still in the cache, so the output is written once.
    float* stretch = frameBuffer.data() + block + (first - index * block);
    if (gain != 1.0f)
        vp_mul_scalar_inplace_f32(gain, stretch, end - first);
    vp_copy_f32(stretch, output + (first - delay), end - first);
}

void CentredFir::filter(const float* signal, int count, float* output, float gain)
{
    if (count <= 0)
        return;
    int first = 0;
    int last = -1;
    if (!silentTaps)
        nonzeroRange(signal, count, first, last);
    for (int frame = firstFrameOf(); frame <= lastFrameOf(count); ++frame)
    {
        const float* samples = silentTaps ? nullptr : loadFrame(signal, count, frame, first, last);
        if (samples == nullptr)
        {
            zeroFrame(frame, count, output, gain);
            continue;
        }
        vp_fft_real_forward_f32(samples, reinterpret_cast<float*>(frameSpectrum.data()), spec,
                                workBuffer.data());
        writeFrame(frameSpectrum.data(), frame, count, output, gain);
    }
}

bool CentredFir::Frames::fit(const CentredFir& fir, int signalCount) const
{
    return block == fir.block && firLength == fir.firLength && count == signalCount;
}

void CentredFir::transform(const float* signal, int count, Frames& frames)
{
    frames.block = block;
    frames.firLength = firLength;
    frames.count = count;
    frames.firstFrame = firstFrameOf();
    if (count <= 0)
    {
        frames.loaded.clear();
        return;
    }
    const int numFrames = lastFrameOf(count) - frames.firstFrame + 1;
    const std::size_t bins = static_cast<std::size_t>(block) + 1;
    frames.loaded.assign(static_cast<std::size_t>(numFrames), 0);
    frames.spectra.reserve(bins * static_cast<std::size_t>(numFrames));
    int first = 0;
    int last = -1;
    nonzeroRange(signal, count, first, last);
    for (int i = 0; i < numFrames; ++i)
    {
        const float* samples = loadFrame(signal, count, frames.firstFrame + i, first, last);
        if (samples == nullptr)
            continue;
        frames.loaded[static_cast<std::size_t>(i)] = 1;
        vp_fft_real_forward_f32(
            samples,
            reinterpret_cast<float*>(frames.spectra.data() + bins * static_cast<std::size_t>(i)), spec,
            workBuffer.data());
    }
}

void CentredFir::filter(const Frames& frames, float* output, float gain)
{
    const std::size_t bins = static_cast<std::size_t>(block) + 1;
    for (std::size_t i = 0; i < frames.loaded.size(); ++i)
    {
        const int frame = frames.firstFrame + static_cast<int>(i);
        if (frames.loaded[i] != 0)
            writeFrame(frames.spectra.data() + bins * i, frame, frames.count, output, gain);
        else
            zeroFrame(frame, frames.count, output, gain);
    }
}

} // namespace kelm::audio
