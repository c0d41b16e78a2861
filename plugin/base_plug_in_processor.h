// The reusable plug-in processor: owns one DSP object and adapts the host's calls to it (parameters by
// index, channel layouts, blocks), independently of the product.
//
// Threads: the host calls parameter and state operations on any thread, prepareToPlay on its own thread
// and processBlock on its audio thread (never both at once); the editor works on the message thread (the
// whole table: docs/ARCHITECTURE.md, "Threads and locks"). The stream's state is one value whose transitions
// the audio entry points make (stream_state.h); everything else asks it where a change is rebuilt. The
// DSP object guards its own state; the processor guards its listener list, and one lock serialises every
// change of the whole state (state restores, undo, redo, A/B, preset loads, program changes) and the
// program list against each other.
#pragma once

#include "plug_in_parameter.h"
#include "preset_entry.h"
#include "product_files.h"
#include "state_history.h"
#include "stream_state.h"

#include "platform/environment.h"

#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/rebuild_worker.h"
#include "dsp/signal/signal_fifo.h"
#include "dsp/signal/stream_pace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

class BasePlugInProcessor : public juce::AudioProcessor, public juce::VSTCallbackHandler
{
  public:
    class Listener
    {
      public:
        virtual ~Listener() = default;
        // index: the host parameter index after a host change to one parameter; -1 after a change of the
        // whole state. Called synchronously on the notifying thread.
        virtual void processorStateChanged(int index) = 0;
    };

    // Takes ownership of `dspObject`.
    BasePlugInProcessor(kelm::audio::BaseAudioProcessor* dspObject, const juce::String& fileBaseName,
                        const juce::String& plugInName, const juce::String& versionString);
    ~BasePlugInProcessor() override;

    // Host queries.
    const juce::String getName() const override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    const juce::String getInputChannelName(int index) const override;
    const juce::String getOutputChannelName(int index) const override;
    bool isInputChannelStereoPair(int index) const override;
    bool isOutputChannelStereoPair(int index) const override;
    bool silenceInProducesSilenceOut() const;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    // Programs.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    // State: the state chunk (see state_chunk.h), for whole projects and single programs alike.
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation(juce::MemoryBlock& destination) override;
    void setCurrentProgramStateInformation(const void* data, int sizeInBytes) override;
    bool writeState(juce::OutputStream& stream);
    // True when the chunk was accepted.
    bool readState(juce::InputStream& stream);
    // Remembers when the host last restored a state: a program change right after it is ignored.
    void markStateRestored();

    // Undo, redo and the A/B slot (message thread; the editor calls pushUndoState before each edit).
    void pushUndoState();
    void undo();
    void redo();
    void swapABSettings();
    void copyABSettings();
    const kelm::plugin::StateHistory& getStateHistory() const { return history; }

    // Presets.
    void rebuildPresetTree();
    // True when the file held parameter settings (then applied).
    bool loadPresetFile(const juce::File& file);
    // True when the file was written.
    bool savePresetFile(const juce::File& file);

    // Settings, translation and help. The settings file is shared with the editor (message thread).
    juce::PropertiesFile* getSettingsFile() const;
    juce::String getHelpFilePath(const juce::String& language) const;
    void showHelp();

    // Audio.
    void prepareToPlay(double sampleRate, int estimatedSamplesPerBlock) override;
    void releaseResources() override;
    // Offline renders rebuild at once (deterministic exports); real time rebuilds on the worker.
    void setNonRealtime(bool isNonRealtime) noexcept override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // VST 2.4 wrapper calls. No vendor-specific call is understood (0). Once the wrapper is complete, before
    // the host sees its effect record, the module's VST 2.4 layer registered below adapts the record.
    juce::pointer_sized_int handleVstManufacturerSpecific(juce::int32 index, juce::pointer_sized_int value,
                                                          void* ptr, float opt) override;
    void handleVstHostCallbackAvailable(std::function<VstHostCallbackType>&& callback) override;
    using WrapperCompletion = void (*)(juce::AudioProcessor& processor);
    // Set by the module's VST 2.4 layer when the module loads; where the processor runs in process (tests,
    // other wrappers) nothing is set and the wrapper's call does nothing.
    static void setWrapperCompletion(WrapperCompletion completion);

    // Host parameters (index = host index).
    int getNumParameters() override;
    const juce::String getParameterName(int index) override;
    float getParameter(int index) override;
    const juce::String getParameterText(int index) override;
    float getParameterDefaultValue(int index) override;
    void setParameter(int index, float normalised) override;

    // Own operations.
    virtual juce::String getPlugInName() const;
    virtual void resetParameterToDefault(int index, bool notifyHost);

    int getVersionNumber() const;
    kelm::audio::BaseAudioProcessor* getDspProcessor() const;
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    // The framework's listeners (the wrappers, hosts) stay reachable beside ours.
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName(const juce::String& name);
    juce::ValueTree getPresetTree() const;
    juce::File getUserPresetDirectory() const;

    void notifyHostOfParameter(int dspIndex);
    // Runs the DSP object's expensive rebuilds where the stream's value says (stream_state.h): on the rebuild
    // worker while the host processes in real time (the caller may be the audio thread), else at once; while
    // suspended or being prepared not at all (the next prepareToPlay, or the end of the one that runs, hands
    // the values set meanwhile to the worker or the next block).
    void requestUpdate();
    // The clock the stream's pace is measured with (the steady clock unless set). Test seam: a host whose
    // blocks come faster than real time is taken for an export; a test host that plays without waiting sets a
    // clock on which it keeps real time's pace. Set it while no block runs.
    using PaceClock = std::function<kelm::audio::StreamPace::Clock::time_point()>;
    void setPaceClock(PaceClock clock);
    // True while rebuilds run on the worker (real time, paced). Tests wait for it with waitForRebuilds.
    bool isRebuildingOnWorker() const { return stream.get().rebuildsOnWorker(); }
    void waitForRebuilds() { rebuildWorker.waitUntilIdle(); }
    int findParameterIndex(int dspIndex) const;
    PlugInParameter* findParameterForDspIndex(int dspIndex) const;
    int getDspParameterIndex(int index) const;
    // Any thread; the getter answers a copy.
    void setPresetProtectedParameters(const juce::Array<int>& dspIndices);
    juce::Array<int> getPresetProtectedParameters() const;

    // "1.6.2" -> 0x10602: the first three dot-separated parts read as numbers, missing parts 0.
    static int versionNumberOf(const juce::String& version);

    static constexpr const char* kMakerName = "Kelm";
    static constexpr juce::int32 kPlugInCode = ('K' << 24) | ('Q' << 16) | ('S' << 8) | 'R';

  protected:
    // Registers a host parameter at the next host index; the product's constructor calls it once per
    // parameter, in host order.
    void addPlugInParameter(const PlugInParameterRow& row);
    void addPlugInParameter(int dspIndex, const juce::String& name, const juce::String& unit, float interval);

    // Calls processorStateChanged(index) on every listener, last registered first. A listener may remove
    // itself during its call; one added during the walk is not called by it.
    void notifyListeners(int index);

    // Settings, translations and presets, in this order at construction. createPropertiesFile returns a
    // new file object the caller owns.
    juce::PropertiesFile* createPropertiesFile();
    void loadTranslations();
    void initialisePresets();
    void addPresetFolder(juce::ValueTree& folderNode, const juce::File& folder, int& counter);
    void addPresetFiles(const juce::File& folder, juce::ValueTree& folderNode, int& counter);

  private:
    class HostParameter;

    void primeOutputDelay();
    kelm::plugin::ProductNames productNames() const;
    bool isAaxWrapper() const;
    void addPlugInParameter(std::unique_ptr<PlugInParameter> record);
    // resetParameterToDefault with the rebuild decided by the caller.
    void resetToDefault(int index, bool notifyHost, bool updateNow);

    // The system services, as they were when the processor was constructed.
    const kelm::platform::Environment environment = kelm::platform::currentEnvironment();
    // Undo and redo lists and the A/B slot; snapshots are state chunks.
    kelm::plugin::StateHistory history{[this](juce::MemoryBlock& block) { writeStateInto(block); },
                                       [this](const juce::MemoryBlock& block) { readStateFrom(block); }};
    juce::Array<Listener*> listeners;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    juce::String plugInName;
    juce::int32 plugInCode;
    juce::String fileBaseName;
    juce::String versionString;
    juce::uint32 lastStateRestoreTime = 0;
    kelm::audio::LatencyInfo latency;
    int outputDelayInForce = 0;
    int latencyInForce = 0;
    juce::OwnedArray<PlugInParameter> parameters;
    juce::Array<int> presetProtectedParameters;
    std::unique_ptr<kelm::audio::BaseAudioProcessor> dsp;
    // Runs dsp->update() off the thread that changes a parameter; started by prepareToPlay in real time,
    // joined by releaseResources and the destructor (declared after dsp, so it is joined before dsp goes).
    kelm::audio::RebuildWorker rebuildWorker{[this] { dsp->update(); }, [this] { dsp->releaseSpareStorage(); }};
    // Where the host has the stream, its offline word and its pace: what decides where changes are rebuilt
    // (stream_state.h). The entry points below change it; everything else only asks it.
    kelm::plugin::StreamState stream;
    // The worker and the engine's mode follow each change of the stream's value.
    void startRebuilds();
    void stopRebuilds();
    // A host that renders faster than real time without saying so (audio thread): while the stream runs
    // ahead of the wall clock the DSP object works as offline, so its exports are those of a host that says
    // so. The worker stays: it takes over again once the stream is paced.
    kelm::audio::StreamPace streamPace;
    PaceClock paceClock{[] { return kelm::audio::StreamPace::Clock::now(); }};
    void followStreamPace(int numSamples);
    juce::File factoryPresetFolder;
    juce::File userPresetFolder;
    juce::ValueTree presetTree;
    juce::Array<PresetEntry> programList;
    juce::String currentPresetName;
    int resetProgram = 0;
    // Written under stateLock; read without it (hosts ask for the program on any thread, the audio thread
    // included, where waiting for a preset load is not an option).
    std::atomic<int> currentProgram{0};
    kelm::audio::SignalFifo outputDelayLine;
    // The host's input as the DSP object takes it (audio thread; sized by prepareToPlay).
    kelm::audio::Signal<float> inputBlock;

    // Guards `listeners`: the editor registers and unregisters on the message thread while a host thread
    // may be notifying. Held for the whole walk, so an editor that unregisters first thing in its
    // destructor is never called once that removal has returned.
    juce::CriticalSection listenerLock;
    // Serialises whole-state changes and guards the program list, the preset tree, the current preset name,
    // the preset-protected list and the time of the last restore. Taken before listenerLock, never while the
    // DSP object's locks are held. The framework builds the editor under its own editor lock, and the editor
    // reads the preset tree as it opens: so nothing under stateLock may ask for the active editor.
    juce::CriticalSection stateLock;

    void writeStateInto(juce::MemoryBlock& block);
    void readStateFrom(const juce::MemoryBlock& block);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BasePlugInProcessor)
};
