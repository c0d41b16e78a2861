// The product processor built inside a scripted environment: every folder under one temporary root, a
// recording help launcher, the real sorted listing and a clock the test moves.
#pragma once

#include "base_plug_in_processor.h"
#include "quellarin_audio_processor.h"

#include "platform/environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

// The factory function that JUCE's plug-in wrappers call, so tests obtain the processor the way a
// host's wrapper does.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

class ProductFixture : public ::testing::Test
{
  protected:
    ProductFixture()
    {
        paths->moduleFile = root.getChildFile("lib/Quellarin.so");
        paths->commonApplicationData = root.getChildFile("opt");
        paths->userApplicationData = root.getChildFile("config");
        paths->settingsParent = root.getChildFile("config");
        paths->moduleFile.getParentDirectory().createDirectory();
    }
    ~ProductFixture() override
    {
        // Mappings are process-wide, so a translation installed during one test would carry over
        // into the next.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        root.deleteRecursively();
    }

    std::unique_ptr<QuellarinAudioProcessor> makeProcessor()
    {
        // The scripted environment stays in place until createPluginFilter has returned. The clock
        // lambda captures this fixture, so processors must be gone before the fixture is; as
        // locals of a test body they are.
        kelm::platform::ScopedEnvironment scoped({paths, launcher,
                                                  std::make_shared<kelm::platform::SortedDirectoryLister>(),
                                                  [this] { return now.load(); }});
        return std::unique_ptr<QuellarinAudioProcessor>(
            dynamic_cast<QuellarinAudioProcessor*>(createPluginFilter()));
    }

    juce::File factoryFolder() const { return root.getChildFile("opt/Kelm/Quellarin/Presets"); }
    juce::File userFolder() const { return root.getChildFile("config/Kelm/Quellarin/Presets"); }

    // A preset file with the given Parameter elements inside ParameterSettings.
    static void writePreset(const juce::File& file, const juce::String& parameters)
    {
        // The preset folders do not exist at first, and the file cannot be written without its
        // parent.
        file.getParentDirectory().createDirectory();
        file.replaceWithText("<Preset><ParameterSettings>" + parameters + "</ParameterSettings></Preset>");
    }

    juce::File root = juce::File::createTempFile("product");
    std::shared_ptr<kelm::platform::FixedSystemPaths> paths =
        std::make_shared<kelm::platform::FixedSystemPaths>();
    std::shared_ptr<kelm::platform::RecordingHelpLauncher> launcher =
        std::make_shared<kelm::platform::RecordingHelpLauncher>();
    // Atomic because ProcessorThreads advances it on the host thread while the processor may read
    // it from the other one.
    std::atomic<juce::uint32> now{1000000};
};

// Keeps the reported indices in call order, so a test can check which notifications came as well
// as how many.
struct CountingListener : BasePlugInProcessor::Listener
{
    void processorStateChanged(int index) override { calls.push_back(index); }
    std::vector<int> calls;
};

// Host notifications of parameter changes (what the wrapper forwards to the host).
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        // The value is dropped; only which parameter was reported, and in what order, is kept.
        indices.push_back(index);
    }
    // Pure virtual in AudioProcessorListener, so it needs a body even when nothing is recorded.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> indices;
};
