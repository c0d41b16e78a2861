/*
 * Loads impulse responses into a layered convolver and runs blocks of audio through it. A load
 * builds a direct head for the earliest taps and FFT partitions for the planned spans, and gives
 * the kept input to what it builds anew. Each block binds its channel pointers, runs one of the
 * two heads, adds the later partitions and finally appends the input to the history. That last
 * step must follow the heads, because selectHead primes the second head with the input that came
 * before the block.
 */
#include "dsp/convolver/convolver.h"

#include <algorithm>

namespace kelm::audio
{

Convolver::Convolver(const Signal<float>& response, int blockSize_)
{
    setImpulseResponse(response, blockSize_);
}

Convolver::~Convolver() = default;

void Convolver::enableHalfPartitions()
{
    insertHalfPartitions = true;
    insertPeriod = 4;
}

void Convolver::setImpulseResponse(const Signal<float>& response, int blockSize_)
{
    setImpulseResponses({response}, blockSize_);
}

void Convolver::setImpulseResponses(const std::vector<Signal<float>>& responses, int newBlockSize)
{
    if (responses.empty())
        return;
    // The set may be our own stored one (a block-size change).
    std::vector<Signal<float>> set = responses;
    // Counts and length come from the first response alone, so the others must match its shape.
    const int outputs = static_cast<int>(set.size());
    const int inputs = set.front().numChannels;
    const int length = set.front().numSamples;
    const bool sameCounts = outputs == numOutputs && inputs == numInputs;

    impulseResponses = set;
    // Old partitions were built for the old numbers of inputs and outputs and cannot continue
    // under new ones. The comparison has to come before the members are overwritten here.
    if (!sameCounts)
    {
        clearPartitions();
        numOutputs = outputs;
        numInputs = inputs;
        matrixResult = Signal<float>();
        parallelResults.assign(static_cast<std::size_t>(outputs), Signal<float>());
        inputPointers.assign(static_cast<std::size_t>(inputs), nullptr);
        outputPointers.assign(static_cast<std::size_t>(outputs) * inputs, nullptr);
    }
    // Every tap reaches back at most length - 1 samples (new counts start from silence). Allocates only for
    // a new length or input count.
    inputHistory.setShape(inputs, length);
    // setShape keeps the samples when only the number of outputs changed, so silence has to be
    // written explicitly.
    if (!sameCounts)
        inputHistory.clear();
    const float* const* past = inputHistory.channels();

    if (isValidBlockSize(newBlockSize))
    {
        // A different size empties the list, so no group below counts as kept and all are built
        // from the kept input.
        if (newBlockSize != blockSize)
            clearPartitions();
        blockSize = newBlockSize;
    }
    else
    {
        // A blockSize of -1 means the direct-head layout already stands and its groups may be
        // kept; 0 is the value before the first load.
        if (blockSize >= 0)
            clearPartitions();
        blockSize = -1;
    }
    // Both layouts have the direct head: the direct-head layout runs it on every block, the block layout in
    // its second head.
    const int headLength = std::min(length, directHeadLength);
    std::vector<Signal<float>> heads;
    heads.reserve(set.size());
    for (const auto& response : set)
        heads.push_back(response.getSamples(0, headLength));
    // The new filters start silent, so the past has to be given after this call and not before it.
    directHead.setImpulseResponses(heads);
    directHead.setHistory(past, length);

    // Groups that the new plan keeps at their index (same first segment and size) keep their streams and
    // their past spectra; the rest are built from the kept input.
    plan = planPartitions(blockSize, length, insertHalfPartitions, insertPeriod);
    const std::vector<SegmentGroup> groups = groupPartitions(plan, inputs, outputs, spreadBlock());
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        const SegmentGroup& group = groups[i];
        const bool keep = i < partitions.size() && partitions[i]->getOffset() == group.offsets.front() &&
                          partitions[i]->getSize() == group.size;
        if (!keep)
        {
            auto fresh =
                std::make_unique<ConvolutionPartition>(inputs, outputs, group.offsets.front(), group.size);
            if (i < partitions.size())
                partitions[i] = std::move(fresh);
            else
                partitions.push_back(std::move(fresh));
        }
        partitions[i]->setSegments(group.offsets);
        if (!keep)
            partitions[i]->setHistory(past, length);
    }
    while (partitions.size() > groups.size())
        partitions.pop_back();

    for (auto& partition : partitions)
        for (int o = 0; o < outputs; ++o)
            for (int k = 0; k < inputs; ++k)
                partition->setImpulseResponse(o, k, set[static_cast<std::size_t>(o)][k], length);
    if (blockSize > 0)
    {
        loadShortHead(set, length);
        // shortHead survives a reload with the same counts and block size, so the first group is
        // told again which head is in use.
        partitions.front()->setLeading(shortHead);
    }
    reserveResults();
}

void Convolver::loadShortHead(const std::vector<Signal<float>>& set, int length)
{
    // Sizes 128, 256 .. B/2 cover [128, B); only those with taps are built. Kept ones continue their streams.
    std::size_t count = 0;
    // With B = 1024 and 300 taps this counts 128 and 256 and stops at 512, which would start
    // behind the last tap.
    for (int size = directHeadLength; size < blockSize && size < length; size *= 2)
        ++count;
    while (headPartitions.size() > count)
        headPartitions.pop_back();
    const float* const* past = inputHistory.channels();
    for (std::size_t i = 0; i < count; ++i)
    {
        // Index 0 gives 128 and index 1 gives 256. Offset and length are equal, so each partition
        // ends where the next begins.
        const int size = directHeadLength << i;
        if (i < headPartitions.size())
            headPartitions[i]->setSegments({size});
        else
        {
            headPartitions.push_back(
                std::make_unique<ConvolutionPartition>(numInputs, numOutputs, size, size));
            headPartitions.back()->setHistory(past, length);
        }
        for (int o = 0; o < numOutputs; ++o)
            for (int k = 0; k < numInputs; ++k)
                headPartitions[i]->setImpulseResponse(o, k, set[static_cast<std::size_t>(o)][k], length);
    }
}

void Convolver::reserve(int maxBlockLength, bool matrix)
{
    reservedLength = std::max(maxBlockLength, 0);
    mode = matrix ? Mode::matrix : Mode::parallel;
    reserveResults();
}

void Convolver::reserveResults()
{
    if (mode != Mode::none)
    {
        for (auto& partition : partitions)
            partition->prepareOutput(mode == Mode::matrix);
        for (auto& partition : headPartitions)
            partition->prepareOutput(mode == Mode::matrix);
    }
    if (reservedLength <= 0)
        return;
    directHead.reserve(reservedLength);
    // Only storage that nobody else holds is replaced; the shapes are set again by the next block.
    const auto grow = [this](Signal<float>& result, int numChannels)
    {
        const int samples = result.numSamples;
        const int channels = result.numChannels;
        acquire(result, numChannels, reservedLength);
        result.resize(channels, samples);
    };
    if (numOutputs > 0)
        grow(matrixResult, numOutputs);
    for (auto& result : parallelResults)
        grow(result, numInputs);
}

int Convolver::blockSizeFor(int hostBlockLength) const
{
    // A blockSize of 0 or -1 means no block layout, and testing it first also keeps the modulo
    // from dividing by zero. With 256, a block of 768 keeps 256, while 300 goes to
    // convolverBlockSize.
    if (blockSize > 0 && hostBlockLength > 0 && hostBlockLength % blockSize == 0)
        return blockSize;
    return convolverBlockSize(hostBlockLength);
}

bool Convolver::setBlockSize(int hostBlockLength)
{
    const int newBlockSize = blockSizeFor(hostBlockLength);
    if (!loaded() || newBlockSize == blockSize)
        return false;
    setImpulseResponses(impulseResponses, newBlockSize);
    return true;
}

bool Convolver::selectHead(int n)
{
    ConvolutionPartition& first = *partitions.front();
    // The block head needs both a whole multiple and a start on the frame grid. With B = 256, a
    // block of 100 selects the second head. If 256 follows, it starts inside a frame and the
    // second head stays; if 156 follows, the frame is completed and the next 256 can return to the
    // block head.
    const bool useShort = n % blockSize != 0 || !first.isBetweenFrames();
    if (useShort != shortHead)
    {
        // Only the way in needs priming: the second head stood still while the block head ran. The
        // kept input ends right before the current block, as rememberInput has not run yet.
        if (useShort)
        {
            const float* const* past = inputHistory.channels();
            const int length = inputHistory.getLength();
            directHead.setHistory(past, length);
            for (auto& partition : headPartitions)
                partition->setHistory(past, length);
        }
        first.setLeading(useShort);
        shortHead = useShort;
    }
    return shortHead;
}

void Convolver::bindInput(const Signal<float>& input)
{
    for (int k = 0; k < numInputs; ++k)
        inputPointers[static_cast<std::size_t>(k)] = input[k];
}

Signal<float> Convolver::processMatrix(const Signal<float>& input)
{
    if (!loaded())
        return Signal<float>();
    const int n = input.numSamples;
    mode = Mode::matrix;
    acquire(matrixResult, numOutputs, n);
    if (n <= 0)
        return matrixResult;
    bindInput(input);
    for (int o = 0; o < numOutputs; ++o)
        outputPointers[static_cast<std::size_t>(o)] = matrixResult[o];

    // Counts the groups already run. The block head is part of the first group, so the last loop
    // then starts at 1. With the second head it starts at 0, because the first group must still
    // take the input and deliver its segments behind B.
    std::size_t next = 0;
    if (blockSize > 0 && !selectHead(n))
        partitions[next++]->processMatrix(inputPointers.data(), n, outputPointers.data(), false);
    else
    {
        // The direct head overwrites the result, so it has to run before the partitions that add
        // to it.
        directHead.processMatrix(input, matrixResult);
        for (auto& partition : headPartitions)
            partition->processMatrix(inputPointers.data(), n, outputPointers.data(), true);
    }
    for (; next < partitions.size(); ++next)
        partitions[next]->processMatrix(inputPointers.data(), n, outputPointers.data(), true);
    rememberInput(n);
    return matrixResult;
}

void Convolver::runParallel(const Signal<float>& input)
{
    const int n = input.numSamples;
    mode = Mode::parallel;
    for (auto& result : parallelResults)
        acquire(result, numInputs, n);
    if (n <= 0)
        return;
    bindInput(input);
    // Row o holds one pointer per input: with 3 inputs, output 1 and input 2 use entry 5.
    for (int o = 0; o < numOutputs; ++o)
        for (int k = 0; k < numInputs; ++k)
            outputPointers[static_cast<std::size_t>(o * numInputs + k)] =
                parallelResults[static_cast<std::size_t>(o)][k];

    std::size_t next = 0;
    if (blockSize > 0 && !selectHead(n))
        partitions[next++]->processParallel(inputPointers.data(), n, outputPointers.data(), false);
    else
    {
        directHead.processParallel(input, parallelResults);
        for (auto& partition : headPartitions)
            partition->processParallel(inputPointers.data(), n, outputPointers.data(), true);
    }
    for (; next < partitions.size(); ++next)
        partitions[next]->processParallel(inputPointers.data(), n, outputPointers.data(), true);
    rememberInput(n);
}

std::vector<Signal<float>> Convolver::processParallel(const Signal<float>& input)
{
    if (!loaded())
        return {};
    runParallel(input);
    return parallelResults;
}

Signal<float> Convolver::process(const Signal<float>& input)
{
    if (!loaded())
        return Signal<float>();
    // All responses are convolved although only the first result is returned, so every filter's
    // past stays in step.
    runParallel(input);
    return parallelResults.front();
}

void Convolver::rememberInput(int n)
{
    inputHistory.append(inputPointers.data(), n);
}

void Convolver::setHistory(const Signal<float>& history)
{
    std::vector<const float*> channels(static_cast<std::size_t>(numInputs), nullptr);
    for (int k = 0; k < numInputs && history.numSamples > 0; ++k)
        channels[static_cast<std::size_t>(k)] = history[k];
    const int length = std::max(history.numSamples, 0);
    // Clearing first puts silence before a history shorter than the responses; otherwise older
    // input would remain there. An empty history passes null pointers with length 0, and append
    // returns before reading them.
    inputHistory.clear();
    inputHistory.append(channels.data(), length);
    for (auto& partition : partitions)
        partition->setHistory(channels.data(), length);
    for (auto& partition : headPartitions)
        partition->setHistory(channels.data(), length);
    directHead.setHistory(channels.data(), length);
}

void Convolver::reset()
{
    for (auto& partition : partitions)
        partition->reset();
    for (auto& partition : headPartitions)
        partition->reset();
    directHead.reset();
    inputHistory.clear();
}

void Convolver::clearPartitions()
{
    partitions.clear();
    plan.clear();
    headPartitions.clear();
    shortHead = false;
}

std::vector<PartitionSpan> Convolver::getPartitions() const
{
    return plan;
}

} // namespace kelm::audio
