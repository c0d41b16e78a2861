#include "base_plug_in_processor.h"

#include "channel_configurations.h"
#include "speaker_names.h"

#include "primitives/vp.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace
{

std::atomic<BasePlugInProcessor::WrapperCompletion> wrapperCompletion{nullptr};

} // namespace

// The host sees each record through one framework parameter object; every call goes back to the
// processor's own operations, so the framework and the processor's own API cannot disagree.
class BasePlugInProcessor::HostParameter : public juce::AudioProcessorParameter
{
  public:
    HostParameter(BasePlugInProcessor& owner, int hostIndex) : processor(owner), index(hostIndex) {}

    float getValue() const override { return processor.getParameter(index); }
    void setValue(float newValue) override { processor.setParameter(index, newValue); }
    float getDefaultValue() const override { return processor.getParameterDefaultValue(index); }
    juce::String getName(int maximumStringLength) const override
    {
        return processor.getParameterName(index).substring(0, maximumStringLength);
    }
    // The unit is part of the value text.
    juce::String getLabel() const override { return {}; }
    juce::String getCurrentValueAsText() const override { return processor.getParameterText(index); }
    juce::String getText(float normalised, int maximumStringLength) const override
    {
        const auto& record = *processor.parameters[index];
        const float x = std::isfinite(normalised) ? std::clamp(normalised, 0.0f, 1.0f) : 0.0f;
        return record.valueText(record.toDspValue(x)).substring(0, maximumStringLength);
    }
    float getValueForText(const juce::String& text) const override
    {
        const auto& record = *processor.parameters[index];
        const auto trimmed = text.trim();
        if (record.isSwitch())
            return trimmed.startsWithIgnoreCase("on") || trimmed.getFloatValue() > 0.5f ? 1.0f : 0.0f;
        float min = 0.0f, max = 0.0f;
        record.dsp->getParameterRange(record.dspIndex, min, max);
        const float v = std::clamp(trimmed.getFloatValue(), min, max);
        if (record.mappingMode == logarithmicMapping)
            return std::log(v / min) / std::log(max / min);
        return (v - min) / (max - min);
    }

  private:
    BasePlugInProcessor& processor;
    const int index;
};

BasePlugInProcessor::BasePlugInProcessor(kelm::audio::BaseAudioProcessor* dspObject,
                                         const juce::String& baseName, const juce::String& name,
                                         const juce::String& version)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      plugInCode(kPlugInCode), dsp(dspObject)
{
    fileBaseName = baseName;
    plugInName = name;
    versionString = version;
    lastStateRestoreTime = 0;
    resetProgram = 0;
    currentProgram = 0;
    settingsFile.reset(createPropertiesFile());
    outputDelayInForce = 0;
    latencyInForce = 0;
    loadTranslations();
    initialisePresets();
}

BasePlugInProcessor::~BasePlugInProcessor()
{
    stream.suspend();
    stopRebuilds();
    // The settings file writes itself from a timer on the message thread, and deleting it writes what is
    // still pending. A timer may only be destroyed by a thread that holds the message thread's lock: hosts
    // delete the processor on their own thread, and even the wrapper's lock is lost when closing the
    // editor hands the message loop back to the framework's own thread. So the file goes first, under a
    // lock of our own (taking it again costs nothing when this thread already holds it).
    if (settingsFile != nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        const juce::MessageManagerLock lock;
        settingsFile.reset();
    }
}

//==============================================================================
// Host queries

const juce::String BasePlugInProcessor::getName() const
{
    return juce::String(kMakerName) + " " + plugInName;
}

bool BasePlugInProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (layouts.inputBuses.size() != 1 || layouts.outputBuses.size() != 1)
        return false;
    return kelm::plugin::isSupportedChannelPair(layouts.getMainInputChannels(),
                                                layouts.getMainOutputChannels());
}

const juce::String BasePlugInProcessor::getInputChannelName(int index) const
{
    return juce::String(index + 1);
}

const juce::String BasePlugInProcessor::getOutputChannelName(int index) const
{
    return juce::String(index + 1);
}

bool BasePlugInProcessor::isInputChannelStereoPair(int) const
{
    return true;
}

bool BasePlugInProcessor::isOutputChannelStereoPair(int) const
{
    return true;
}

bool BasePlugInProcessor::silenceInProducesSilenceOut() const
{
    return false;
}

double BasePlugInProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool BasePlugInProcessor::acceptsMidi() const
{
    return false;
}

bool BasePlugInProcessor::producesMidi() const
{
    return false;
}

//==============================================================================
// VST 2.4 wrapper calls

juce::pointer_sized_int
BasePlugInProcessor::handleVstManufacturerSpecific(juce::int32, juce::pointer_sized_int, void*, float)
{
    return 0;
}

void BasePlugInProcessor::handleVstHostCallbackAvailable(std::function<VstHostCallbackType>&&)
{
    if (const auto completion = wrapperCompletion.load())
        completion(*this);
}

void BasePlugInProcessor::setWrapperCompletion(WrapperCompletion completion)
{
    wrapperCompletion.store(completion);
}

//==============================================================================
// Programs

int BasePlugInProcessor::getNumPrograms()
{
    const juce::ScopedLock lock(stateLock);
    return programList.size();
}

int BasePlugInProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String BasePlugInProcessor::getProgramName(int index)
{
    const juce::ScopedLock lock(stateLock);
    if (!juce::isPositiveAndBelow(index, programList.size()))
        return {};
    return programList.getReference(index).name;
}

void BasePlugInProcessor::changeProgramName(int index, const juce::String& newName)
{
    const juce::ScopedLock lock(stateLock);
    if (juce::isPositiveAndBelow(index, programList.size()))
        programList.getReference(index).name = newName;
}

//==============================================================================
// Own operations

juce::String BasePlugInProcessor::getPlugInName() const
{
    return plugInName;
}

int BasePlugInProcessor::versionNumberOf(const juce::String& version)
{
    juce::StringArray parts;
    if (version.isNotEmpty())
        parts.addTokens(version, ".", "");
    const auto part = [&](int i) -> juce::uint32
    { return i < parts.size() ? static_cast<juce::uint32>(std::atol(parts[i].toRawUTF8())) : 0u; };
    return static_cast<int>((part(0) << 16) + (part(1) << 8) + part(2));
}

int BasePlugInProcessor::getVersionNumber() const
{
    return versionNumberOf(versionString);
}

kelm::audio::BaseAudioProcessor* BasePlugInProcessor::getDspProcessor() const
{
    return dsp.get();
}

void BasePlugInProcessor::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    const juce::ScopedLock lock(listenerLock);
    listeners.addIfNotAlreadyThere(listener);
}

void BasePlugInProcessor::removeListener(Listener* listener)
{
    const juce::ScopedLock lock(listenerLock);
    listeners.removeFirstMatchingValue(listener);
}

void BasePlugInProcessor::notifyListeners(int index)
{
    const juce::ScopedLock lock(listenerLock);
    for (int i = listeners.size() - 1; i >= 0; --i)
    {
        i = juce::jmin(i, listeners.size() - 1);
        if (i < 0)
            break;
        listeners.getUnchecked(i)->processorStateChanged(index);
    }
}

juce::String BasePlugInProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock(stateLock);
    return currentPresetName;
}

void BasePlugInProcessor::setCurrentPresetName(const juce::String& name)
{
    const juce::ScopedLock lock(stateLock);
    currentPresetName = name;
}

juce::ValueTree BasePlugInProcessor::getPresetTree() const
{
    return presetTree;
}

juce::File BasePlugInProcessor::getUserPresetDirectory() const
{
    return userPresetFolder;
}

//==============================================================================
// Host parameters

void BasePlugInProcessor::addPlugInParameter(const PlugInParameterRow& row)
{
    addPlugInParameter(std::make_unique<PlugInParameter>(dsp.get(), row));
}

void BasePlugInProcessor::addPlugInParameter(int dspIndex, const juce::String& name, const juce::String& unit,
                                             float interval)
{
    addPlugInParameter(std::make_unique<PlugInParameter>(dsp.get(), dspIndex, name, unit, interval));
}

void BasePlugInProcessor::addPlugInParameter(std::unique_ptr<PlugInParameter> record)
{
    parameters.add(record.release());
    addParameter(new HostParameter(*this, parameters.size() - 1));
}

int BasePlugInProcessor::getNumParameters()
{
    return parameters.size();
}

const juce::String BasePlugInProcessor::getParameterName(int index)
{
    if (auto* record = parameters[index])
        return record->name;
    return {};
}

float BasePlugInProcessor::getParameter(int index)
{
    if (auto* record = parameters[index])
        return record->getNormalisedValue();
    return -1.0f;
}

const juce::String BasePlugInProcessor::getParameterText(int index)
{
    if (auto* record = parameters[index])
        return record->currentValueText();
    return {};
}

float BasePlugInProcessor::getParameterDefaultValue(int index)
{
    if (auto* record = parameters[index])
        return record->defaultNormalisedValue;
    return 0.0f;
}

void BasePlugInProcessor::setParameter(int index, float normalised)
{
    auto* record = parameters[index];
    if (record == nullptr || !std::isfinite(normalised))
        return;
    if (!stream.get().rebuildsAtOnce())
    {
        record->setNormalisedValue(normalised, false);
        requestUpdate();
        notifyListeners(index);
        return;
    }
    // An open editor runs the expensive rebuilds on its timer (and once more when it closes).
    const bool updateNow = getActiveEditor() == nullptr;
    record->setNormalisedValue(normalised, updateNow);
    // The editor may have closed on its own thread since the test above, after its last rebuild.
    if (!updateNow && getActiveEditor() == nullptr)
        dsp->update();
    notifyListeners(index);
}

void BasePlugInProcessor::resetParameterToDefault(int index, bool notifyHost)
{
    const bool deferred = !stream.get().rebuildsAtOnce();
    resetToDefault(index, notifyHost, !deferred && getActiveEditor() == nullptr);
    if (deferred)
        requestUpdate();
}

void BasePlugInProcessor::requestUpdate()
{
    const kelm::plugin::StreamValue now = stream.get();
    if (now.rebuildsOnWorker())
        rebuildWorker.wake();
    else if (now.rebuildsAtOnce())
        dsp->update();
}

// Called once the stream's value says the worker runs.
void BasePlugInProcessor::startRebuilds()
{
    dsp->setRealtime(true);
    rebuildWorker.start();
    // A build a stop abandoned, or a change made while rebuilds were off, is the worker's now (nothing to do
    // when everything is in force).
    rebuildWorker.wake();
}

// Called once the stream's value says changes are no longer the worker's.
void BasePlugInProcessor::stopRebuilds()
{
    dsp->stopUpdating();
    rebuildWorker.stop();
}

void BasePlugInProcessor::setNonRealtime(bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime(isNonRealtime);
    // The host says what the stream's pace would have told.
    const kelm::plugin::StreamChange change = stream.setHostOffline(isNonRealtime);
    if (!change.changed())
        return;
    if (isNonRealtime)
    {
        // From now on rebuilds run at once, on the caller's thread; the worker's last one finishes first.
        stopRebuilds();
        dsp->setRealtime(false);
    }
    else if (change.after.keepsWorker())
        startRebuilds();
}

void BasePlugInProcessor::resetToDefault(int index, bool notifyHost, bool updateNow)
{
    auto* record = parameters[index];
    if (record == nullptr)
        return;
    record->dsp->setParameter(record->dspIndex, record->defaultValue, updateNow);
    if (notifyHost)
        notifyHostOfParameter(record->dspIndex);
}

void BasePlugInProcessor::notifyHostOfParameter(int dspIndex)
{
    const int index = findParameterIndex(dspIndex);
    if (index >= 0)
        sendParamChangeMessageToListeners(index, parameters.getUnchecked(index)->getNormalisedValue());
}

int BasePlugInProcessor::findParameterIndex(int dspIndex) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters.getUnchecked(i)->dspIndex == dspIndex)
            return i;
    return -1;
}

PlugInParameter* BasePlugInProcessor::findParameterForDspIndex(int dspIndex) const
{
    const int index = findParameterIndex(dspIndex);
    return index >= 0 ? parameters.getUnchecked(index) : nullptr;
}

int BasePlugInProcessor::getDspParameterIndex(int index) const
{
    // Outside the list there is no binding; -1 is no DSP index.
    if (auto* record = parameters[index])
        return record->dspIndex;
    return -1;
}

void BasePlugInProcessor::setPresetProtectedParameters(const juce::Array<int>& dspIndices)
{
    // A preset load on the host's thread reads the list under the same lock.
    const juce::ScopedLock lock(stateLock);
    presetProtectedParameters = dspIndices;
}

juce::Array<int> BasePlugInProcessor::getPresetProtectedParameters() const
{
    const juce::ScopedLock lock(stateLock);
    return presetProtectedParameters;
}

//==============================================================================
// Audio

void BasePlugInProcessor::prepareToPlay(double sampleRate, int estimatedSamplesPerBlock)
{
    // The prepare below rebuilds everything from the current values; a rebuild still running would only
    // delay it, and changes made meanwhile are the worker's once it starts again (or the next block's
    // offline).
    const bool realtime = !stream.beginPrepare().after.hostOffline;
    stopRebuilds();
    dsp->setRealtime(realtime);
    dsp->blockSize = estimatedSamplesPerBlock;
    streamPace.restart(sampleRate, estimatedSamplesPerBlock);

    const auto inputText = kelm::plugin::speakerArrangementText(getChannelLayoutOfBus(true, 0));
    const auto outputText = kelm::plugin::speakerArrangementText(getChannelLayoutOfBus(false, 0));
    const auto input =
        kelm::plugin::buildChannelConfiguration(inputText, getTotalNumInputChannels(), sampleRate);
    const auto output =
        kelm::plugin::buildChannelConfiguration(outputText, getTotalNumOutputChannels(), sampleRate);

    dsp->prepare(input, output);
    dsp->reset();
    inputBlock.resize(getTotalNumInputChannels(), std::max(estimatedSamplesPerBlock, 0));
    dsp->getLatency(latency);
    setLatencySamples(latency.outputDelay + latency.latency);
    outputDelayInForce = latency.outputDelay;
    latencyInForce = latency.latency;
    primeOutputDelay();

    if (stream.finishPrepare().after.keepsWorker())
        startRebuilds();
}

void BasePlugInProcessor::followStreamPace(int numSamples)
{
    if (!stream.get().keepsWorker())
        return;
    const bool ahead = streamPace.begin(numSamples, paceClock());
    if (!stream.followPace(ahead).changed())
        return;
    // No real-time deadline applies to a stream that runs ahead: changes are built on this thread (or by
    // the DSP object itself at its next block) instead of on the worker, at the block where they are made.
    // Only the mode changes here: the worker thread stays, idle, for when the stream is paced again.
    dsp->setRealtime(!ahead);
    // A change whose part was still fading when the stream slowed down is the worker's now.
    if (!ahead)
        rebuildWorker.wake();
}

void BasePlugInProcessor::setPaceClock(PaceClock clock)
{
    paceClock = clock ? std::move(clock) : PaceClock([] { return kelm::audio::StreamPace::Clock::now(); });
}

void BasePlugInProcessor::primeOutputDelay()
{
    outputDelayLine.clear();
    if (outputDelayInForce > 0)
        outputDelayLine.push(
            kelm::audio::Signal<float>(getTotalNumOutputChannels(), outputDelayInForce, 0.0f));
}

void BasePlugInProcessor::releaseResources()
{
    stream.suspend();
    stopRebuilds();
}

void BasePlugInProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Every audio thread computes with denormals flushed, as the thread that started the library does:
    // otherwise a decaying tail would cost many times more on a host thread that leaves them on.
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    followStreamPace(numSamples);
    // The time this block takes beyond its duration (all of it, when the DSP object built changes in it) is
    // the processor's, not the host's pace.
    struct BlockEnd
    {
        kelm::audio::StreamPace& pace;
        const PaceClock& clock;
        const kelm::audio::BaseAudioProcessor& dsp;
        ~BlockEnd() { pace.end(clock(), dsp.builtInLastBlock()); }
    } blockEnd{streamPace, paceClock, *dsp};
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();

    dsp->getLatency(latency);
    if (latency.latency != latencyInForce)
    {
        setLatencySamples(latency.outputDelay + latency.latency);
        latencyInForce = latency.latency;
    }
    if (latency.outputDelay != outputDelayInForce)
    {
        outputDelayInForce = latency.outputDelay;
        primeOutputDelay();
    }

    // The input block lives in storage sized by prepareToPlay; only a block longer than the host announced
    // needs more.
    inputBlock.resize(numInputs, numSamples);
    for (int c = 0; c < numInputs; ++c)
        vp_copy_f32(buffer.getReadPointer(c), inputBlock[c], numSamples);

    kelm::audio::Signal<float> result = dsp->process(inputBlock);

    kelm::audio::Signal<float> output;
    if (outputDelayInForce < 1)
        output = result;
    else
    {
        outputDelayLine.push(result);
        if (outputDelayLine.totalSamples >= numSamples)
            output = outputDelayLine.read(numSamples);
        else
            output = kelm::audio::Signal<float>(numOutputs, numSamples, 0.0f);
    }

    if (numSamples <= 0)
        return;
    // A DSP object must return the output channel count at the block's length; whatever it lacks is
    // written as silence rather than read from storage it does not have.
    const bool complete = output.numSamples >= numSamples;
    for (int c = 0; c < numOutputs; ++c)
    {
        float* destination = buffer.getWritePointer(c);
        if (complete && c < output.numChannels)
            vp_copy_f32(output[c], destination, numSamples);
        else
            vp_zero_f32(destination, numSamples);
    }
}
