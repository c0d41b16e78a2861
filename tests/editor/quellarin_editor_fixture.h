// The product's processor and editor window in process, for the editor window's tests. Settings go to a
// private home folder, so no test reads or writes the user's real settings.
#pragma once

#include "editor/quellarin_audio_processor_editor.h"
#include "editor_test_support.h"
#include "support/scratch_product.h"

#include "dsp/reverb/reverberation.h"
#include "platform/environment.h"
#include "plugin/quellarin_audio_processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace juce
{
// The framework's own step of its message loop (Linux); the plug-in build forbids modal loops, so the tests
// run pending messages (async updates, timers, menu results) with it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_test
{
// Delivers the messages posted so far and those that arrive within the time.
inline void pumpMessages(int milliseconds = 0)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (milliseconds > 0)
            juce::Thread::sleep(1);
    } while (juce::Time::getMillisecondCounter() < end);
}

using Rv = kelm::audio::ReverbParameters;

// The product processor with a program list of a chosen length that records program changes.
class RecordingProcessor : public QuellarinAudioProcessor
{
  public:
    RecordingProcessor() : QuellarinAudioProcessor(new kelm::audio::Reverberation()) {}

    int getNumPrograms() override
    {
        return numPrograms < 0 ? QuellarinAudioProcessor::getNumPrograms() : numPrograms;
    }
    int getCurrentProgram() override
    {
        return numPrograms < 0 ? QuellarinAudioProcessor::getCurrentProgram() : program;
    }
    void setCurrentProgram(int index) override
    {
        programChanges.add(index);
        if (numPrograms < 0)
            QuellarinAudioProcessor::setCurrentProgram(index);
        else
            program = index;
    }

    kelm::audio::Reverberation& reverb()
    {
        return *dynamic_cast<kelm::audio::Reverberation*>(getDspProcessor());
    }

    int numPrograms = -1; // -1: the processor's own program list
    int program = 0;
    juce::Array<int> programChanges;
};

// Counts whole-state and parameter notifications.
struct CountingListener : BasePlugInProcessor::Listener
{
    void processorStateChanged(int index) override { indices.add(index); }
    juce::Array<int> indices;
};

// Undo snapshots are counted by undoing until nothing is left: every undo of a snapshot notifies with -1.
inline int countUndoSnapshots(BasePlugInProcessor& processor)
{
    CountingListener listener;
    processor.addListener(&listener);
    int count = 0;
    for (; count < 1000; ++count)
    {
        const int before = listener.indices.size();
        processor.undo();
        if (listener.indices.size() == before)
            break;
    }
    processor.removeListener(&listener);
    return count;
}

template <typename T = juce::Component> T& childOf(juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            if (auto* typed = dynamic_cast<T*>(c))
                return *typed;
    throw std::runtime_error(("no child " + name).toStdString());
}

class EditorFixture : public ::testing::Test
{
  protected:
    EditorFixture()
    {
        // Settings, factory and user presets in a fresh folder of this test's own.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("kq_editor_test", "", false);
        folder.createDirectory();
        auto fixedPaths = kqtest::scratchProductPaths(folder);
        paths = fixedPaths;
        auto environment = kelm::platform::systemEnvironment();
        environment.paths = fixedPaths;
        environment.helpLauncher = helpLauncher;
        scopedEnvironment = std::make_unique<kelm::platform::ScopedEnvironment>(environment);
    }
    ~EditorFixture() override { folder.deleteRecursively(); }

    void SetUp() override { processor = std::make_unique<RecordingProcessor>(); }
    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    QuellarinAudioProcessorEditor& openEditor()
    {
        editor.reset();
        editor = std::make_unique<QuellarinAudioProcessorEditor>(*processor);
        return *editor;
    }

    template <typename T = juce::Component> T& child(const juce::String& name)
    {
        return childOf<T>(*editor, name);
    }

    float param(int index) { return processor->reverb().getParameter(index); }

    juce::File folder;
    std::shared_ptr<const kelm::platform::FixedSystemPaths> paths;
    std::shared_ptr<kelm::platform::RecordingHelpLauncher> helpLauncher =
        std::make_shared<kelm::platform::RecordingHelpLauncher>();
    std::unique_ptr<kelm::platform::ScopedEnvironment> scopedEnvironment;
    std::unique_ptr<RecordingProcessor> processor;
    std::unique_ptr<QuellarinAudioProcessorEditor> editor;
};
} // namespace editor_test
