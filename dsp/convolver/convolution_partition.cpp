#include "dsp/convolver/convolution_partition.h"

#include "dsp/convolver/zero_scan.h"

#include <algorithm>
#include "dsp/signal/numeric_helpers.h"

namespace kelm::audio
{

ConvolutionPartition::ConvolutionPartition(int numInputs_, int numOutputs_, int offset_, int size)
    : numInputs(numInputs_), numOutputs(numOutputs_), offset(offset_), fftSize(2 * size), numBins(size + 1)
{
    const int order = floorLog2(fftSize);
    vp_fft_real_create_f32(&fftSpec, order, VP_FFT_SCALE_NONE, 1);
    int32_t bytes = 0;
    vp_fft_real_get_buffer_size_f32(fftSpec, &bytes);
    workBuffer.allocate(static_cast<std::size_t>(std::max(bytes, 0)));

    // Room for the longest stream that can wait (silence or history of size + offset samples, then one chunk
    // of at most size samples), and slack so that moving the stream to the front is rare.
    inputCapacity = offset + 4 * size;
    inputSamples.allocate(static_cast<std::size_t>(numInputs) * inputCapacity);
    inputFeeds.assign(static_cast<std::size_t>(numInputs), 0);
    accumulator.allocate(numBins);
    timeBuffer.allocate(fftSize);
    setSegments({offset});
    reset();
}

ConvolutionPartition::~ConvolutionPartition()
{
    if (fftSpec != nullptr)
        vp_fft_real_free_f32(fftSpec);
}

void ConvolutionPartition::setSegments(const std::vector<int>& offsets)
{
    const int size = getSize();
    std::vector<int> delays;
    for (int segmentOffset : offsets)
        delays.push_back((segmentOffset - offset) / size);
    const int slots = delays.empty() ? 1 : delays.back() + 1;

    if (slots != numSlots || spectra.size() == 0)
    {
        // The frames kept so far move to the new ring at the same age; older ages start silent (a silent
        // frame's spectrum is never read). The ring alternates between two buffers that only grow, so that
        // reloads of other lengths (a rebuild of another room or model) find storage they have.
        const std::size_t needed = static_cast<std::size_t>(slots) * numInputs * numBins;
        if (spareSpectra.size() < needed)
            spareSpectra.allocate(needed);
        AlignedBuffer<VpComplexF32>& kept = spareSpectra;
        std::vector<unsigned char> keptState(static_cast<std::size_t>(slots) * numInputs, silentFrame);
        if (spectra.size() != 0)
            for (int age = 1; age < std::min(slots, numSlots); ++age)
            {
                const int from = slotOf(age);
                const int to = slots - age;
                vp_copy_f32(reinterpret_cast<const float*>(slotSpectrum(from, 0)),
                            reinterpret_cast<float*>(kept.data() +
                                                     static_cast<std::size_t>(to) * numInputs * numBins),
                            2 * numInputs * numBins);
                std::copy_n(frameState.begin() + static_cast<std::ptrdiff_t>(from) * numInputs, numInputs,
                            keptState.begin() + static_cast<std::ptrdiff_t>(to) * numInputs);
            }
        std::swap(spectra, spareSpectra);
        frameState = std::move(keptState);
        numSlots = slots;
        nextSlot = 0;
    }

    // A frame in progress starts again with the new segments and responses.
    frameUnitsDone = 0;
    segmentDelays = delays;
    const std::size_t pairs = static_cast<std::size_t>(numOutputs) * delays.size() * numInputs;
    // Every pair starts silent, and the spectrum of a silent pair is never read: a reload of the same shape
    // keeps the storage and writes only the spectra of pairs that have taps.
    if (irSpectra.size() < pairs * numBins)
        irSpectra.allocate(pairs * numBins);
    silentPair.assign(pairs, 1);
    std::fill(inputFeeds.begin(), inputFeeds.end(), 0);
}

void ConvolutionPartition::setImpulseResponse(int output, int input, const float* response, int length)
{
    const int size = getSize();
    const int segments = getNumSegments();
    bool feeds = false;
    // timeBuffer[zeroFrom, fftSize) holds zeros the transforms left in place: each segment clears only what
    // the one before it wrote beyond its own samples.
    int zeroFrom = fftSize;
    for (int s = 0; s < segments; ++s)
    {
        const int first = offset + segmentDelays[static_cast<std::size_t>(s)] * size;
        const int count = std::min(length - first, size);
        const std::size_t pair = (static_cast<std::size_t>(output) * segments + s) * numInputs + input;
        VpComplexF32* spectrum = irSpectra.data() + pair * numBins;
        const bool silent = count <= 0 || allZero(response + first, count);
        silentPair[pair] = silent ? 1 : 0;
        if (silent)
            continue;
        feeds = true;
        vp_copy_f32(response + first, timeBuffer.data(), count);
        if (count < zeroFrom)
            vp_zero_f32(timeBuffer.data() + count, zeroFrom - count);
        zeroFrom = count;
        vp_fft_real_forward_f32(timeBuffer.data(), reinterpret_cast<float*>(spectrum), fftSpec,
                                workBuffer.data());
        vp_mul_scalar_inplace_f32(1.0f / static_cast<float>(fftSize), reinterpret_cast<float*>(spectrum),
                                  2 * numBins);
    }
    if (feeds)
    {
        inputFeeds[static_cast<std::size_t>(input)] = 1;
        transformHeldFrames(input);
    }
}

void ConvolutionPartition::transformHeldFrames(int input)
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (frameState[static_cast<std::size_t>(slot) * numInputs + input] == heldFrame)
        {
            vp_copy_f32(reinterpret_cast<const float*>(slotSpectrum(slot, input)), timeBuffer.data(),
                        fftSize);
            transformFrame(slot, input, timeBuffer.data());
        }
}

void ConvolutionPartition::clearSpectra()
{
    std::fill(frameState.begin(), frameState.end(), silentFrame);
    nextSlot = 0;
    frameUnitsDone = 0;
}

void ConvolutionPartition::reset()
{
    const int waiting = getSize() + offset;
    for (int k = 0; k < numInputs; ++k)
        vp_zero_f32(inputChannel(k), waiting);
    inputHead = 0;
    inputCount = waiting;
    clearSpectra();
    matrixRing.read = matrixRing.written;
    parallelRing.read = parallelRing.written;
    leadPending = leading;
}

void ConvolutionPartition::setHistory(const float* const* history, int length)
{
    const int size = getSize();
    const int waiting = size + offset;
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
    clearSpectra();
    matrixRing.read = matrixRing.written;
    parallelRing.read = parallelRing.written;
    leadPending = leading;
    // The frames before the stream's first one, for the segments behind the first: frame `age` ago covered
    // the history from length - waiting - age x size on.
    for (int age = 1; age < numSlots; ++age)
    {
        const int start = length - waiting - age * size;
        const int from = std::max(start, 0);
        const int to = std::min(start + fftSize, length);
        for (int k = 0; k < numInputs; ++k)
        {
            if (to <= from)
                continue;
            vp_zero_f32(timeBuffer.data(), fftSize);
            vp_copy_f32(history[k] + from, timeBuffer.data() + (from - start), to - from);
            transformFrame(slotOf(age), k, timeBuffer.data());
        }
    }
}

void ConvolutionPartition::prepareOutput(bool matrix)
{
    if (matrix)
        prepareRing(matrixRing, numOutputs);
    else
        prepareRing(parallelRing, numOutputs * numInputs);
}

void ConvolutionPartition::processMatrix(const float* const* input, int n, float* const* output,
                                         bool accumulate)
{
    prepareOutput(true);
    process<true>(input, n, output, accumulate);
}

void ConvolutionPartition::processParallel(const float* const* input, int n, float* const* outputs,
                                           bool accumulate)
{
    prepareOutput(false);
    process<false>(input, n, outputs, accumulate);
}

template <bool matrix>
void ConvolutionPartition::process(const float* const* input, int n, float* const* output, bool accumulate)
{
    OutputRing& ring = matrix ? matrixRing : parallelRing;
    // Chunks of at most one partition size complete at most one frame beyond the waiting stream, which bounds
    // the output ring; the frames themselves depend only on the stream, not on the chunking.
    const int size = getSize();
    if (frameMatrix != matrix)
    {
        // A frame half done for the other path starts again (only its transforms are shared).
        frameMatrix = matrix;
        frameUnitsDone = 0;
    }
    if (leadPending)
        emitLeadFrame<matrix>();
    for (int start = 0; start < n;)
    {
        const int count = std::min(n - start, size);
        pushInput(input, start, count);
        runFrames<matrix>(count);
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

void ConvolutionPartition::transformFrame(int slot, int input, const float* frame)
{
    unsigned char& state = frameState[static_cast<std::size_t>(slot) * numInputs + input];
    // An input that feeds no pair contributes only zero products, so its frame is not transformed; but a
    // reload may give it taps while segments behind the first still reach back to this frame, so the samples
    // are held in the slot (2S floats fit in S + 1 bins) until then.
    if (inputFeeds[static_cast<std::size_t>(input)] == 0)
    {
        vp_copy_f32(frame, reinterpret_cast<float*>(slotSpectrum(slot, input)), fftSize);
        state = heldFrame;
        return;
    }
    // A silent frame contributes only zero products: it is left out.
    const bool silent = std::all_of(frame, frame + fftSize, [](float x) { return x == 0.0f; });
    state = silent ? silentFrame : transformedFrame;
    if (!silent)
        vp_fft_real_forward_f32(frame, reinterpret_cast<float*>(slotSpectrum(slot, input)), fftSpec,
                                workBuffer.data());
}

template <bool matrix> void ConvolutionPartition::runFrames(int count)
{
    OutputRing& ring = matrix ? matrixRing : parallelRing;
    const int size = getSize();
    const int segments = getNumSegments();
    // A frame is worked off in units: the forward transform of each input, then for each output channel the
    // products of each segment and the inverse transform.
    const int outputChannels = matrix ? numOutputs : numOutputs * numInputs;
    const int units = numInputs + outputChannels * (segments + 1);
    while (inputCount >= fftSize)
    {
        const int current = nextSlot;
        // Samples that stay buffered behind what the reader takes from this chunk: the room before this
        // frame's output is due. The units left are spread evenly over the chunks until then. The room never
        // counts beyond the first segment's own room nor beyond the next frame, so frames keep pace with the
        // input even for a reader that stopped (paths mixed against the contract) and the stream stays
        // bounded.
        const int64_t room =
            std::min<int64_t>({ring.written - (ring.read + count), offset - size, size - count});
        int target = units;
        if (room > 0)
        {
            const int64_t left = units - frameUnitsDone;
            target = frameUnitsDone + static_cast<int>((left * count + room + count - 1) / (room + count));
        }

        for (; frameUnitsDone < target; ++frameUnitsDone)
        {
            const int unit = frameUnitsDone;
            if (unit < numInputs)
            {
                transformFrame(current, unit, inputChannel(unit) + inputHead);
                continue;
            }
            if (unit == numInputs)
                // A ring that was not read (paths mixed against the contract) drops its oldest samples.
                ring.read = std::max(ring.read, ring.written + size - ring.capacity);
            const int channel = (unit - numInputs) / (segments + 1);
            const int step = (unit - numInputs) % (segments + 1);
            if (step == 0)
                accumulatorUsed = false;
            if (step == segments)
                emitChannel(ring, channel);
            else
                accumulateSegment<matrix>(current, channel, step);
        }
        if (frameUnitsDone < units)
            return;
        frameUnitsDone = 0;
        ring.written += size;
        inputHead += size;
        inputCount -= size;
        nextSlot = (current + 1) % numSlots;
    }
}

template <bool matrix> void ConvolutionPartition::accumulateSegment(int current, int channel, int s)
{
    // Adds the products of segment s with its frame to the accumulator of one output channel (matrix: all
    // inputs; parallel: the channel's own input); accumulatorUsed tells whether the accumulator holds a
    // product yet. Leading, the frame is one frame older than the one the output belongs to, and the first
    // segment is left out.
    const int segments = getNumSegments();
    const int delay = segmentDelays[static_cast<std::size_t>(s)];
    const int lead = leading ? 1 : 0;
    if (delay < lead)
        return;
    const int slot = (current + lead - delay + numSlots) % numSlots;
    const int o = matrix ? channel : channel / numInputs;
    const std::size_t row = (static_cast<std::size_t>(o) * segments + s) * numInputs;
    const int first = matrix ? 0 : channel % numInputs;
    const int last = matrix ? numInputs : first + 1;
    for (int k = first; k < last; ++k)
    {
        if (silentPair[row + k] != 0 ||
            frameState[static_cast<std::size_t>(slot) * numInputs + k] != transformedFrame)
            continue;
        const VpComplexF32* response = irSpectra.data() + (row + k) * numBins;
        if (accumulatorUsed)
            vp_mul_acc_c32(response, slotSpectrum(slot, k), accumulator.data(), numBins);
        else
            vp_mul_c32(response, slotSpectrum(slot, k), accumulator.data(), numBins);
        accumulatorUsed = true;
    }
}

void ConvolutionPartition::emitChannel(OutputRing& ring, int channel)
{
    if (!accumulatorUsed)
    {
        writeRingSilence(ring, channel);
        return;
    }
    vp_fft_real_inverse_f32(reinterpret_cast<const float*>(accumulator.data()), timeBuffer.data(), fftSpec,
                            workBuffer.data());
    // The second half of the circular convolution equals the linear one.
    writeRing(ring, channel, timeBuffer.data() + getSize());
}

void ConvolutionPartition::setLeading(bool lead)
{
    if (lead == leading)
        return;
    leading = lead;
    if (!lead && !leadPending)
    {
        // The frame emitted ahead is not due yet: the first segment's share is missing from it.
        OutputRing& ring = leadMatrix ? matrixRing : parallelRing;
        ring.written -= getSize();
        ring.read = std::min(ring.read, ring.written);
    }
    leadPending = lead;
}

template <bool matrix> void ConvolutionPartition::emitLeadFrame()
{
    // The output of the frame after the last completed one (the newest kept spectrum) from the segments
    // behind the first.
    OutputRing& ring = matrix ? matrixRing : parallelRing;
    const int current = slotOf(1);
    const int outputChannels = matrix ? numOutputs : numOutputs * numInputs;
    ring.read = std::max(ring.read, ring.written + getSize() - ring.capacity);
    for (int channel = 0; channel < outputChannels; ++channel)
    {
        accumulatorUsed = false;
        for (int s = 0; s < getNumSegments(); ++s)
            accumulateSegment<matrix>(current, channel, s);
        emitChannel(ring, channel);
    }
    ring.written += getSize();
    leadPending = false;
    leadMatrix = matrix;
}

void ConvolutionPartition::prepareRing(OutputRing& ring, int numChannels)
{
    if (ring.numChannels == numChannels)
        return;
    // The frames still waiting in the input stream plus one chunk; at offset 0 one frame more, which a
    // leading group computes ahead.
    ring.capacity = offset + getSize() + (offset == 0 ? getSize() : 0);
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
