#include "dsp/convolver/convolution_partition.h"

#include <algorithm>
#include "dsp/signal/numeric_helpers.h"

namespace kelm::audio
{

ConvolutionPartition::ConvolutionPartition(int numInputs_, int numOutputs_, int offset_, int size)
    : numInputs(numInputs_), numOutputs(numOutputs_), offset(offset_), fftSize(2 * size), numBins(size + 1)
{
    const int order = floorLog2(fftSize);
    vp_fft_real_create_f32(&fftSpec, order, VP_FFT_SCALE_INVERSE, 1);
    int32_t bytes = 0;
    vp_fft_real_get_buffer_size_f32(fftSpec, &bytes);
    workBuffer.allocate(static_cast<std::size_t>(std::max(bytes, 0)));

    // Room for the longest stream that can wait (silence or history of size + offset samples, then one chunk
    // of at most size samples), and slack so that moving the stream to the front is rare.
    inputCapacity = offset + 4 * size;
    inputSamples.allocate(static_cast<std::size_t>(numInputs) * inputCapacity);

    const std::size_t pairs = static_cast<std::size_t>(numOutputs) * numInputs;
    irSpectra.allocate(pairs * numBins);
    vp_zero_bytes(irSpectra.data(), static_cast<int32_t>(irSpectra.size() * sizeof(VpComplexF32)));
    silentPair.assign(pairs, 1);
    silentInput.assign(static_cast<std::size_t>(numInputs), 0);
    inputSpectrum.allocate(static_cast<std::size_t>(numInputs) * numBins);
    accumulator.allocate(numBins);
    timeBuffer.allocate(fftSize);
    reset();
}

ConvolutionPartition::~ConvolutionPartition()
{
    if (fftSpec != nullptr)
        vp_fft_real_free_f32(fftSpec);
}

void ConvolutionPartition::setImpulseResponse(int output, int input, const float* response, int length)
{
    const int size = getSize();
    const int count = std::min(length - offset, size);
    const std::size_t pair = static_cast<std::size_t>(output) * numInputs + input;
    VpComplexF32* spectrum = irSpectra.data() + pair * numBins;
    const bool silent = count <= 0 || std::all_of(response + offset, response + offset + count,
                                                  [](float tap) { return tap == 0.0f; });
    silentPair[pair] = silent ? 1 : 0;
    if (silent)
    {
        vp_zero_bytes(spectrum, static_cast<int32_t>(numBins * sizeof(VpComplexF32)));
        return;
    }
    vp_zero_f32(timeBuffer.data(), fftSize);
    vp_copy_f32(response + offset, timeBuffer.data(), count);
    vp_fft_real_forward_f32(timeBuffer.data(), reinterpret_cast<float*>(spectrum), fftSpec,
                            workBuffer.data());
}

void ConvolutionPartition::reset()
{
    const int waiting = getSize() + offset;
    for (int k = 0; k < numInputs; ++k)
        vp_zero_f32(inputChannel(k), waiting);
    inputHead = 0;
    inputCount = waiting;
    matrixRing.read = matrixRing.written;
    parallelRing.read = parallelRing.written;
}

void ConvolutionPartition::setHistory(const float* const* history, int length)
{
    const int waiting = getSize() + offset;
    const int taken = std::clamp(length, 0, waiting);
    for (int k = 0; k < numInputs; ++k)
    {
        float* dst = inputChannel(k);
        if (taken < waiting)
            vp_zero_f32(dst, waiting - taken);
        if (taken > 0)
            vp_copy_f32(history[k] + (length - taken), dst + (waiting - taken), taken);
    }
    inputHead = 0;
    inputCount = waiting;
    matrixRing.read = matrixRing.written;
    parallelRing.read = parallelRing.written;
}

void ConvolutionPartition::processMatrix(const float* const* input, int n, float* const* output,
                                         bool accumulate)
{
    prepareRing(matrixRing, numOutputs);
    process<true>(input, n, output, accumulate);
}

void ConvolutionPartition::processParallel(const float* const* input, int n, float* const* outputs,
                                           bool accumulate)
{
    prepareRing(parallelRing, numOutputs * numInputs);
    process<false>(input, n, outputs, accumulate);
}

template <bool matrix>
void ConvolutionPartition::process(const float* const* input, int n, float* const* output, bool accumulate)
{
    OutputRing& ring = matrix ? matrixRing : parallelRing;
    // Chunks of at most one partition size complete at most one frame beyond the waiting stream, which bounds
    // the output ring; the frames themselves depend only on the stream, not on the chunking.
    const int size = getSize();
    for (int start = 0; start < n;)
    {
        const int count = std::min(n - start, size);
        pushInput(input, start, count);
        runFrames<matrix>();
        readRing(ring, output, start, count, accumulate);
        start += count;
    }
}

void ConvolutionPartition::pushInput(const float* const* input, int start, int count)
{
    if (inputHead + inputCount + count > inputCapacity)
    {
        for (int k = 0; k < numInputs; ++k)
            vp_move_f32(inputChannel(k) + inputHead, inputChannel(k), inputCount);
        inputHead = 0;
    }
    for (int k = 0; k < numInputs; ++k)
        vp_copy_f32(input[k] + start, inputChannel(k) + inputHead + inputCount, count);
    inputCount += count;
}

bool ConvolutionPartition::frameIsSilent(int input)
{
    const float* frame = inputChannel(input) + inputHead;
    return std::all_of(frame, frame + fftSize, [](float x) { return x == 0.0f; });
}

template <bool matrix> void ConvolutionPartition::runFrames()
{
    OutputRing& ring = matrix ? matrixRing : parallelRing;
    const int size = getSize();
    while (inputCount >= fftSize)
    {
        // Each input is transformed once per frame and its spectrum serves every output. An input that feeds
        // no pair, or whose frame is silent, contributes only zero products: it is left out, and an output
        // left with no product at all is silence.
        for (int k = 0; k < numInputs; ++k)
        {
            bool feeds = false;
            for (int o = 0; o < numOutputs && !feeds; ++o)
                feeds = silentPair[static_cast<std::size_t>(o) * numInputs + k] == 0;
            silentInput[static_cast<std::size_t>(k)] = !feeds || frameIsSilent(k) ? 1 : 0;
            if (silentInput[static_cast<std::size_t>(k)] == 0)
                vp_fft_real_forward_f32(inputChannel(k) + inputHead,
                                        reinterpret_cast<float*>(inputSpectrum.data() + k * numBins), fftSpec,
                                        workBuffer.data());
        }
        // A ring that was not read (paths mixed against the contract) drops its oldest samples.
        ring.read = std::max(ring.read, ring.written + size - ring.capacity);
        for (int o = 0; o < numOutputs; ++o)
        {
            const VpComplexF32* spectra =
                irSpectra.data() + static_cast<std::size_t>(o) * numInputs * numBins;
            const unsigned char* silent = silentPair.data() + static_cast<std::size_t>(o) * numInputs;
            if constexpr (matrix)
            {
                bool any = false;
                for (int k = 0; k < numInputs; ++k)
                {
                    if (silent[k] != 0 || silentInput[static_cast<std::size_t>(k)] != 0)
                        continue;
                    if (any)
                        vp_mul_acc_c32(spectra + k * numBins, inputSpectrum.data() + k * numBins,
                                       accumulator.data(), numBins);
                    else
                        vp_mul_c32(spectra + k * numBins, inputSpectrum.data() + k * numBins,
                                   accumulator.data(), numBins);
                    any = true;
                }
                if (!any)
                {
                    writeRingSilence(ring, o);
                    continue;
                }
                vp_fft_real_inverse_f32(reinterpret_cast<const float*>(accumulator.data()), timeBuffer.data(),
                                        fftSpec, workBuffer.data());
                // The second half of the circular convolution equals the linear one.
                writeRing(ring, o, timeBuffer.data() + size);
            }
            else
            {
                for (int k = 0; k < numInputs; ++k)
                {
                    if (silent[k] != 0 || silentInput[static_cast<std::size_t>(k)] != 0)
                    {
                        writeRingSilence(ring, o * numInputs + k);
                        continue;
                    }
                    vp_mul_c32(spectra + k * numBins, inputSpectrum.data() + k * numBins, accumulator.data(),
                               numBins);
                    vp_fft_real_inverse_f32(reinterpret_cast<const float*>(accumulator.data()),
                                            timeBuffer.data(), fftSpec, workBuffer.data());
                    writeRing(ring, o * numInputs + k, timeBuffer.data() + size);
                }
            }
        }
        ring.written += size;
        inputHead += size;
        inputCount -= size;
    }
}

void ConvolutionPartition::prepareRing(OutputRing& ring, int numChannels)
{
    if (ring.numChannels == numChannels)
        return;
    // The frames still waiting in the input stream plus one chunk.
    ring.capacity = offset + getSize();
    ring.samples.allocate(static_cast<std::size_t>(numChannels) * ring.capacity);
    ring.numChannels = numChannels;
    ring.written = 0;
    ring.read = 0;
}

void ConvolutionPartition::writeRing(OutputRing& ring, int channel, const float* src)
{
    const int size = getSize();
    float* base = ring.samples.data() + static_cast<std::size_t>(channel) * ring.capacity;
    const int at = static_cast<int>(ring.written % ring.capacity);
    const int first = std::min(size, ring.capacity - at);
    vp_copy_f32(src, base + at, first);
    if (first < size)
        vp_copy_f32(src + first, base, size - first);
}

void ConvolutionPartition::writeRingSilence(OutputRing& ring, int channel)
{
    const int size = getSize();
    float* base = ring.samples.data() + static_cast<std::size_t>(channel) * ring.capacity;
    const int at = static_cast<int>(ring.written % ring.capacity);
    const int first = std::min(size, ring.capacity - at);
    vp_zero_f32(base + at, first);
    if (first < size)
        vp_zero_f32(base, size - first);
}

void ConvolutionPartition::readRing(OutputRing& ring, float* const* dst, int start, int count,
                                    bool accumulate)
{
    // Fewer samples than asked are there only when a call breaks the block contract; the rest reads as
    // silence.
    const int available = static_cast<int>(std::min<int64_t>(ring.written - ring.read, count));
    const int at = static_cast<int>(ring.read % ring.capacity);
    const int first = std::min(available, ring.capacity - at);
    for (int c = 0; c < ring.numChannels; ++c)
    {
        const float* base = ring.samples.data() + static_cast<std::size_t>(c) * ring.capacity;
        float* out = dst[c] + start;
        if (accumulate)
        {
            if (first > 0)
                vp_add_inplace_f32(base + at, out, first);
            if (available > first)
                vp_add_inplace_f32(base, out + first, available - first);
        }
        else
        {
            if (first > 0)
                vp_copy_f32(base + at, out, first);
            if (available > first)
                vp_copy_f32(base, out + first, available - first);
            if (available < count)
                vp_zero_f32(out + available, count - available);
        }
    }
    ring.read += available;
}

} // namespace kelm::audio
