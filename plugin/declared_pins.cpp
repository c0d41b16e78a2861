#include "declared_pins.h"

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace kelm::plugin
{
namespace
{

// Where the host's buffers start for one piece of a call: a pointer per pin, null where the host's is null.
// Sized for the declared pins when the layer takes over the record, so no call allocates.
template <typename Sample> struct PiecePointers
{
    std::vector<Sample*> inputs;
    std::vector<Sample*> outputs;

    PiecePointers(int numInputs, int numOutputs)
        : inputs(static_cast<size_t>(std::max(numInputs, 0))),
          outputs(static_cast<size_t>(std::max(numOutputs, 0)))
    {
    }

    static void offset(Sample* const* from, std::vector<Sample*>& to, int pins, Vst2::VstInt32 start)
    {
        for (int c = 0; c < pins; ++c)
            to[static_cast<size_t>(c)] = from[c] != nullptr ? from[c] + start : nullptr;
    }

    // The input pointers of one piece where a null input pin reads `silence` (as long as any piece): the
    // wrapper copies every input it is given.
    static void offsetInputs(Sample* const* from, std::vector<Sample*>& to, int pins, Vst2::VstInt32 start,
                             Sample* silence)
    {
        for (int c = 0; c < pins; ++c)
            to[static_cast<size_t>(c)] = from[c] != nullptr ? from[c] + start : silence;
    }
};

// The processing calls inside the wrapper and the host calls that change what they work with (suspend and
// resume, the rate, the block length, the arrangement), as one value. A host outside the VST rules makes such
// a call on another thread while it processes: the call waits for the processing calls inside to end (a
// block's time at most), and a processing call that comes meanwhile answers silence. A processing call never
// waits. Not for a host call made from inside a processing call (it would wait for itself).
class CallGate
{
  public:
    // The processing thread: false while a host call changes the stream (the call then answers silence).
    bool enter()
    {
        std::uint32_t value = gate.load();
        do
        {
            if (value >= closedUnit)
                return false;
        } while (!gate.compare_exchange_weak(value, value + 1));
        return true;
    }
    void leave() { gate.fetch_sub(1); }
    // The host's thread: no processing call enters from here on, and those inside have ended on return.
    void close()
    {
        gate.fetch_add(closedUnit);
        while ((gate.load() & insideMask) != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    void open() { gate.fetch_sub(closedUnit); }

  private:
    // Processing calls inside in the low bits, host calls under way above them.
    static constexpr std::uint32_t closedUnit = 1u << 16;
    static constexpr std::uint32_t insideMask = closedUnit - 1;
    std::atomic<std::uint32_t> gate{0};
};

// What the record's instance field points at once this layer owns the record: the processor, a copy of the
// record as JUCE's wrapper made it, and what the layer follows of the host's calls. JUCE's callbacks find
// their wrapper through the instance field of the record they are given, so handing them the copy reaches
// the wrapper unchanged.
struct DeclaredPins
{
    DeclaredPins(juce::AudioProcessor& owner, const Vst2::AEffect& record)
        : processor(owner), wrapperRecord(record), floatPieces(record.numInputs, record.numOutputs),
          doublePieces(record.numInputs, record.numOutputs)
    {
    }

    enum class Activity
    {
        neverResumed, // the host has sent no effMainsChanged yet
        resumed,
        suspended,
    };

    juce::AudioProcessor& processor;
    Vst2::AEffect wrapperRecord;
    // Set by the host's thread, read by the audio thread's calls.
    std::atomic<Activity> activity{Activity::neverResumed};
    CallGate gate;
    // An arrangement the processor accepted: from then on the host may hand over only its pins.
    std::atomic<bool> negotiated{false};
    // The longest piece handed to the wrapper: the block length the processor was prepared for, or a shorter
    // one the host announced since. The wrapper sizes the channels it substitutes for shared and null output
    // pins by the block length in force when it makes them, and the processor its storage by the prepared
    // one.
    std::atomic<int> pieceLength{0};
    PiecePointers<float> floatPieces;
    PiecePointers<double> doublePieces;
    // What a null input pin reads, one piece long; sized at resume, never written.
    std::vector<float> floatSilence;
    std::vector<double> doubleSilence;

    template <typename Sample> PiecePointers<Sample>& pieces()
    {
        if constexpr (std::is_same_v<Sample, float>)
            return floatPieces;
        else
            return doublePieces;
    }
    template <typename Sample> Sample* silentInput()
    {
        if constexpr (std::is_same_v<Sample, float>)
            return floatSilence.data();
        else
            return doubleSilence.data();
    }

    // The pins a call may read and write: every declared pin until an arrangement is accepted, then those of
    // the arrangement (the processor's channels, which the wrapper also reads and writes).
    int inputPins() const
    {
        const int declared = wrapperRecord.numInputs;
        return negotiated.load(std::memory_order_relaxed)
                   ? std::clamp(processor.getTotalNumInputChannels(), 0, declared)
                   : declared;
    }
    int outputPins() const
    {
        const int declared = wrapperRecord.numOutputs;
        return negotiated.load(std::memory_order_relaxed)
                   ? std::clamp(processor.getTotalNumOutputChannels(), 0, declared)
                   : declared;
    }
};

DeclaredPins& pinsOf(Vst2::AEffect* effect)
{
    return *static_cast<DeclaredPins*>(effect->object);
}

template <typename Sample> void silence(Sample* const* outputs, int pins, Vst2::VstInt32 samples)
{
    for (int c = 0; c < pins; ++c)
        if (outputs[c] != nullptr)
            std::fill_n(outputs[c], samples, Sample{});
}

// Silence on the outputs from `processed` to `pins`. A host may hand one buffer to several pins (pins it does
// not use, typically); a buffer that also serves a processed output holds that output's result and is left
// alone.
template <typename Sample>
void silenceUnprocessedOutputs(Sample* const* outputs, int pins, int processed, Vst2::VstInt32 samples)
{
    processed = std::clamp(processed, 0, pins);
    for (int c = processed; c < pins; ++c)
    {
        Sample* const channel = outputs[c];
        if (channel != nullptr && std::find(outputs, outputs + processed, channel) == outputs + processed)
            std::fill_n(channel, samples, Sample{});
    }
}

Vst2::VstIntPtr VSTCALLBACK dispatch(Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index,
                                     Vst2::VstIntPtr value, void* ptr, float opt)
{
    using Activity = DeclaredPins::Activity;
    constexpr auto relaxed = std::memory_order_relaxed;
    auto* pins = &pinsOf(effect);
    const bool changesStream = opcode == Vst2::effMainsChanged || opcode == Vst2::effSetSampleRate ||
                               opcode == Vst2::effSetBlockSize || opcode == Vst2::effSetSpeakerArrangement;
    struct Exclusive
    {
        CallGate* gate;
        explicit Exclusive(CallGate* g) : gate(g)
        {
            if (gate != nullptr)
                gate->close();
        }
        ~Exclusive()
        {
            if (gate != nullptr)
                gate->open();
        }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;
    } exclusive(changesStream ? &pins->gate : nullptr);
    // No processing call may reach the wrapper once it starts to release its channels.
    if (opcode == Vst2::effMainsChanged && value == 0)
        pins->activity.store(Activity::suspended, relaxed);

    const auto result = pins->wrapperRecord.dispatcher(&pins->wrapperRecord, opcode, index, value, ptr, opt);

    switch (opcode)
    {
    case Vst2::effClose:
        // The wrapper has deleted itself, the processor and the host's record with it.
        delete pins;
        break;
    case Vst2::effMainsChanged:
        if (value != 0)
        {
            const int blockSize = std::max(pins->processor.getBlockSize(), 0);
            pins->floatSilence.assign(static_cast<size_t>(blockSize), 0.0f);
            pins->doubleSilence.assign(static_cast<size_t>(blockSize), 0.0);
            pins->pieceLength.store(blockSize, relaxed);
            pins->activity.store(Activity::resumed, relaxed);
        }
        break;
    case Vst2::effSetBlockSize:
        // Outside the protocol while resumed, but a shorter block is what the wrapper's next channels get.
        if (pins->activity.load(relaxed) == Activity::resumed)
            pins->pieceLength.store(std::min(pins->pieceLength.load(relaxed), static_cast<int>(value)),
                                    relaxed);
        break;
    case Vst2::effSetSpeakerArrangement:
        if (result != 0)
            pins->negotiated.store(true, relaxed);
        break;
    default:
        break;
    }
    return result;
}

void VSTCALLBACK setParameter(Vst2::AEffect* effect, Vst2::VstInt32 index, float value)
{
    auto& pins = pinsOf(effect);
    pins.wrapperRecord.setParameter(&pins.wrapperRecord, index, value);
}

float VSTCALLBACK getParameter(Vst2::AEffect* effect, Vst2::VstInt32 index)
{
    auto& pins = pinsOf(effect);
    return pins.wrapperRecord.getParameter(&pins.wrapperRecord, index);
}

// One processing call (`wrapperProcess`: the record's single or double precision entry). The wrapper gets
// the call in pieces no longer than the block it was prepared for, and writes the outputs of the processor's
// layout; the other outputs the call may write get silence.
template <typename Sample, auto wrapperProcess>
void VSTCALLBACK process(Vst2::AEffect* effect, Sample** inputs, Sample** outputs, Vst2::VstInt32 samples)
{
    using Activity = DeclaredPins::Activity;
    auto& pins = pinsOf(effect);
    if (samples <= 0 || outputs == nullptr)
        return;
    // A host that processes without ever resuming gets what the wrapper would do for it: a resume on the
    // first call.
    if (pins.activity.load(std::memory_order_relaxed) == Activity::neverResumed)
        dispatch(effect, Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    if (!pins.gate.enter())
    {
        silence(outputs, pins.outputPins(), samples);
        return;
    }
    struct Inside
    {
        CallGate& gate;
        ~Inside() { gate.leave(); }
    } inside{pins.gate};
    const int inputPins = pins.inputPins();
    const int outputPins = pins.outputPins();
    const int pieceLength = pins.pieceLength.load(std::memory_order_relaxed);
    // Suspended, the wrapper has released its channels; prepared for no samples, it has none to process in.
    if (pins.activity.load(std::memory_order_relaxed) != Activity::resumed || pieceLength <= 0 ||
        (inputs == nullptr && inputPins > 0))
    {
        silence(outputs, outputPins, samples);
        return;
    }

    // A null input pin is outside the protocol; it reads as silence rather than crashing the wrapper.
    const bool nullInput = std::find(inputs, inputs + inputPins, nullptr) != inputs + inputPins;
    if (samples <= pieceLength && !nullInput)
        (pins.wrapperRecord.*wrapperProcess)(&pins.wrapperRecord, inputs, outputs, samples);
    else
    {
        auto& piece = pins.template pieces<Sample>();
        for (Vst2::VstInt32 start = 0; start < samples; start += pieceLength)
        {
            PiecePointers<Sample>::offsetInputs(inputs, piece.inputs, inputPins, start,
                                                pins.template silentInput<Sample>());
            PiecePointers<Sample>::offset(outputs, piece.outputs, outputPins, start);
            (pins.wrapperRecord.*wrapperProcess)(&pins.wrapperRecord, piece.inputs.data(),
                                                 piece.outputs.data(),
                                                 std::min(pieceLength, samples - start));
        }
    }
    silenceUnprocessedOutputs(outputs, outputPins, pins.processor.getTotalNumOutputChannels(), samples);
}

} // namespace

void processEveryDeclaredPin(juce::AudioProcessor& processor, Vst2::AEffect& effect)
{
    // The layout a host that announces nothing gets: every declared pin, no speaker names. A processor that
    // does not take it keeps its own, and the outputs beyond that are silenced below.
    auto layout = processor.getBusesLayout();
    if (layout.inputBuses.size() == 1 && layout.outputBuses.size() == 1)
    {
        layout.inputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(effect.numInputs);
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(effect.numOutputs);
        processor.setBusesLayout(layout);
    }

    auto* pins = new DeclaredPins(processor, effect);
    effect.object = pins;
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    if (effect.processReplacing != nullptr)
        effect.processReplacing = process<float, &Vst2::AEffect::processReplacing>;
    if (effect.processDoubleReplacing != nullptr)
        effect.processDoubleReplacing = process<double, &Vst2::AEffect::processDoubleReplacing>;
}

} // namespace kelm::plugin
