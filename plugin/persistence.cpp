// The processor's persistence: the state chunk with undo, redo and A/B, presets and programs, and the
// settings, translation and help files. The formats and file rules live in the kelm::plugin helpers; this
// file binds them to the processor's fields under the whole-state lock.
#include "base_plug_in_processor.h"

#include "preset_file.h"
#include "preset_tree.h"
#include "state_chunk.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace
{

// A host program change this soon after a state restore is the host replaying its program list over the
// state it has just restored; it is ignored.
constexpr juce::uint32 kProgramChangeGuardMs = 200;

} // namespace

// Built afresh from the processor's three name fields on each call, so path lookups for presets,
// settings, translation and help all start from the same names.
kelm::plugin::ProductNames BasePlugInProcessor::productNames() const
{
    return {fileBaseName, plugInName, versionString};
}

// Passed to the lookups of the factory presets, translation file and help, whose location can
// depend on the plug-in format; the user preset folder and the settings file are found without it.
bool BasePlugInProcessor::isAaxWrapper() const
{
    return wrapperType == wrapperType_AAX;
}

//==============================================================================
// State chunk

void BasePlugInProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    getCurrentProgramStateInformation(destination);
}

void BasePlugInProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    setCurrentProgramStateInformation(data, sizeInBytes);
}

void BasePlugInProcessor::getCurrentProgramStateInformation(juce::MemoryBlock& destination)
{
    // Not appending: the block ends up holding exactly the chunk.
    juce::MemoryOutputStream out(destination, false);
    // The stream grows the block in larger steps than it needs and trims it to the bytes written
    // when it is destroyed at the end of this scope.
    writeState(out);
}

void BasePlugInProcessor::setCurrentProgramStateInformation(const void* data, int sizeInBytes)
{
    // Held from the first byte read to the time stamp, so a program change on another thread
    // cannot slip in between. readState and markStateRestored take the lock again, which works
    // because a JUCE critical section is re-entrant.
    const juce::ScopedLock lock(stateLock);
    // A null pointer or a size of zero or less becomes an empty stream. Without the test a size of
    // -1 would turn into the largest size_t and the stream would run far past the data.
    const auto size = data != nullptr && sizeInBytes > 0 ? static_cast<size_t>(sizeInBytes) : size_t{0};
    juce::MemoryInputStream in(size > 0 ? data : "", size, false);
    readState(in);
    // Stamped after the read, whatever its result, so the guard time in setCurrentProgram counts
    // from the end of the restore.
    markStateRestored();
}

bool BasePlugInProcessor::writeState(juce::OutputStream& stream)
{
    const juce::ScopedLock lock(stateLock);
    // The indices follow the order of the parameter records. They are gathered under the same lock
    // as the write, so the values and the preset name in one chunk belong together.
    juce::Array<int> dspIndices;
    for (const auto* record : parameters)
        dspIndices.add(record->dspIndex);
    return kelm::plugin::writeStateChunk(stream, plugInCode, getVersionNumber(), *dsp, dspIndices,
                                         currentPresetName);
}

namespace
{

// The DSP object as a state restore drives it, with its rebuild sent where the processor sends rebuilds (a
// host may restore a state on its audio thread).
struct RestoreTarget
{
    kelm::audio::BaseAudioProcessor& dsp;
    // Stands in for the DSP object's own rebuild; readState binds it to requestUpdate.
    std::function<void()> update;
    void setParameter(int index, float value, bool updateNow) { dsp.setParameter(index, value, updateNow); }
    float getParameter(int index) { return dsp.getParameter(index); }
};

} // namespace

bool BasePlugInProcessor::readState(juce::InputStream& stream)
{
    const juce::ScopedLock lock(stateLock);
    RestoreTarget target{*dsp, [this] { requestUpdate(); }};
    return kelm::plugin::readStateChunk(
        stream, plugInCode, target, [this] { notifyListeners(-1); }, currentPresetName);
}

void BasePlugInProcessor::markStateRestored()
{
    // Starts the interval during which setCurrentProgram ignores the host.
    const juce::ScopedLock lock(stateLock);
    lastStateRestoreTime = environment.millisecondCounter();
}

void BasePlugInProcessor::writeStateInto(juce::MemoryBlock& block)
{
    juce::MemoryOutputStream out(block, false);
    writeState(out);
}

// Unlike a restore by the host, this leaves the restore time alone, so a program change right
// after it still takes effect. The stream reads the block in place without a copy, so the block
// must stay unchanged until the call returns.
void BasePlugInProcessor::readStateFrom(const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in(block, false);
    readState(in);
}

void BasePlugInProcessor::pushUndoState()
{
    // Covers the whole history step, as in the four methods below, so a save or restore on another
    // thread falls entirely before or after it.
    const juce::ScopedLock lock(stateLock);
    history.pushUndoState();
}

void BasePlugInProcessor::undo()
{
    const juce::ScopedLock lock(stateLock);
    history.undo();
}

void BasePlugInProcessor::redo()
{
    const juce::ScopedLock lock(stateLock);
    history.redo();
}

void BasePlugInProcessor::swapABSettings()
{
    const juce::ScopedLock lock(stateLock);
    history.swapABSettings();
}

void BasePlugInProcessor::copyABSettings()
{
    const juce::ScopedLock lock(stateLock);
    history.copyABSettings();
}

//==============================================================================
// Presets and programs

void BasePlugInProcessor::initialisePresets()
{
    // The order matters here: the settings file must already be open for the configured folder to
    // be found, both folders must be set before the tree is rebuilt from them, and the program
    // list is consulted only after that.
    const juce::ScopedLock lock(stateLock);
    const auto& paths = *environment.paths;
    factoryPresetFolder = kelm::plugin::getFactoryPresetFolder(paths, productNames(), isAaxWrapper());

    userPresetFolder = kelm::plugin::getDefaultUserPresetFolder(paths, productNames());
    const auto configured =
        settingsFile != nullptr ? settingsFile->getValue("UserPresetDirectory") : juce::String();
    // A relative setting is resolved against the working directory, so "Presets" under /work gives
    // /work/Presets. Only the default folder is created when absent; a configured one is taken as
    // it stands.
    if (configured.isNotEmpty())
        userPresetFolder = juce::File::isAbsolutePath(configured)
                               ? juce::File(configured)
                               : juce::File::getCurrentWorkingDirectory().getChildFile(configured);
    else
        userPresetFolder.createDirectory();

    presetTree = juce::ValueTree(kelm::plugin::presetTree::root);
    rebuildPresetTree();

    // Selects the reset program by number and name only. No preset is loaded, so the DSP object
    // keeps its current values. With an empty list and reset program 0 the test 0 < 0 fails and
    // the name stays as it was.
    currentProgram = resetProgram;
    if (resetProgram < programList.size())
        currentPresetName = programList.getReference(resetProgram).name;
}

void BasePlugInProcessor::rebuildPresetTree()
{
    const juce::ScopedLock lock(stateLock);
    kelm::plugin::PresetTreeBuilder(*environment.directoryLister, programList, resetProgram)
        .rebuild(presetTree, factoryPresetFolder, userPresetFolder);
}

void BasePlugInProcessor::addPresetFolder(juce::ValueTree& folderNode, const juce::File& folder, int& counter)
{
    kelm::plugin::PresetTreeBuilder(*environment.directoryLister, programList, resetProgram)
        .addPresetFolder(folderNode, folder, counter);
}

void BasePlugInProcessor::addPresetFiles(const juce::File& folder, juce::ValueTree& folderNode, int& counter)
{
    kelm::plugin::PresetTreeBuilder(*environment.directoryLister, programList, resetProgram)
        .addPresetFiles(folder, folderNode, counter);
}

bool BasePlugInProcessor::loadPresetFile(const juce::File& file)
{
    const juce::ScopedLock lock(stateLock);
    // The file is read and parsed before anything is changed, so one that yields no settings
    // leaves the parameters and the preset name untouched.
    const auto settings = kelm::plugin::readPresetSettings(file);
    if (!settings)
        return false;

    // Parameters the file does not name return to their defaults. The rebuilds wait for the one update
    // below (and asking whether an editor is open would take the framework's editor lock under ours).
    for (int i = 0; i < parameters.size(); ++i)
        if (!presetProtectedParameters.contains(parameters.getUnchecked(i)->dspIndex))
            resetToDefault(i, false, false);

    // Settings apply in file order, so when an id occurs twice the later value wins.
    for (const auto& setting : *settings)
    {
        // Checked while the id is still 64 bits wide: 4294967297 cut down to an int would become 1
        // and set the wrong parameter.
        if (setting.id < 0 || setting.id > std::numeric_limits<int>::max())
            continue;
        const auto id = static_cast<int>(setting.id);
        // Protected parameters were left out of the reset above and are left out here too, so
        // loading a preset keeps their values.
        if (findParameterIndex(id) < 0 || presetProtectedParameters.contains(id))
            continue;
        const auto value = kelm::plugin::narrowPresetValue(setting.value);
        // Drops only NaN and infinity, since narrowing has already capped large finite values. The
        // parameter then stays at the default it was just given.
        if (!std::isfinite(value))
            continue;
        try
        {
            dsp->setParameter(id, value, false);
        }
        catch (const std::exception&)
        {
            continue; // a file never takes the host down
        }
        // Reached only once the DSP object has taken the value; a setting that threw is not
        // announced here.
        notifyHostOfParameter(id);
    }

    // One rebuild covers the reset and all the settings, each of which was passed with its own
    // update turned off.
    requestUpdate();
    notifyListeners(-1);
    currentPresetName = file.getFileNameWithoutExtension();
    return true;
}

bool BasePlugInProcessor::savePresetFile(const juce::File& file)
{
    const juce::ScopedLock lock(stateLock);
    std::vector<kelm::plugin::PresetParameterRow> rows;
    // Protected parameters are written as well; it is loading that passes over them.
    for (const auto* record : parameters)
        rows.push_back({record->dspIndex, record->unit,
                        static_cast<double>(dsp->getParameter(record->dspIndex)), record->name});
    if (!kelm::plugin::writePresetFile(file, rows))
        return false;
    // Changed only after a successful write, so a failed save keeps the old name.
    currentPresetName = file.getFileNameWithoutExtension();
    return true;
}

void BasePlugInProcessor::setCurrentProgram(int index)
{
    const juce::ScopedLock lock(stateLock);
    // With a restore at 1000 ms, a change at 1150 ms is 150 ms old and is dropped, while one at
    // 1200 ms gives 200 and goes through.
    if (environment.millisecondCounter() - lastStateRestoreTime < kProgramChangeGuardMs)
        return;
    currentProgram = index;
    const auto path = juce::isPositiveAndBelow(index, programList.size())
                          ? programList.getReference(index).path
                          : juce::String();
    loadPresetFile(path.isEmpty() ? juce::File() : juce::File(path));
    // Sent whether or not a file was loaded, because the program number has changed either way.
    notifyListeners(-1);
}

//==============================================================================
// Settings, translation and help

juce::PropertiesFile* BasePlugInProcessor::createPropertiesFile()
{
    // Ownership passes to the caller, which must delete the object or put it in a smart pointer.
    return kelm::plugin::openSettingsFile(*environment.paths, productNames()).release();
}

juce::PropertiesFile* BasePlugInProcessor::getSettingsFile() const
{
    // Only lent: the processor keeps ownership, and the result is null while no settings file is
    // open.
    return settingsFile.get();
}

void BasePlugInProcessor::loadTranslations()
{
    const auto language = kelm::plugin::languageOfDisplay(environment.paths->getDisplayLanguage());
    kelm::plugin::installTranslationFile(
        kelm::plugin::getTranslationFile(*environment.paths, productNames(), language, isAaxWrapper()));
}

juce::String BasePlugInProcessor::getHelpFilePath(const juce::String& language) const
{
    return kelm::plugin::makeHelpArgument(*environment.paths, productNames(), language, isAaxWrapper());
}

void BasePlugInProcessor::showHelp()
{
    environment.helpLauncher->openHelp(
        getHelpFilePath(kelm::plugin::languageOfDisplay(environment.paths->getDisplayLanguage())));
}
