// Shared pieces of the host tests: the JUCE runtime, plug-in loading and test signals.
#pragma once

#include "plugin_loader.h"
#include "vst2_access.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kelm::hosttest
{

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

// Loads a module through the host; fails the current test when it cannot.
std::unique_ptr<juce::AudioPluginInstance> load(const char* modulePath, int blockSize = kBlockSize);

// Deterministic noise in [-1, 1), the same for every run.
juce::AudioBuffer<float> noise(int channels, int samples, juce::uint32 seed);

bool allFinite(const juce::AudioBuffer<float>& audio);
double energy(const juce::AudioBuffer<float>& audio, int fromSample);
bool sameBits(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// A test fixture holding one module loaded through the host and the VST 2.4 effect behind it.
class LoadedModuleTest : public ::testing::Test
{
  protected:
    explicit LoadedModuleTest(const char* path) : modulePath(path) {}

    void SetUp() override
    {
        plugin = load(modulePath);
        ASSERT_NE(plugin, nullptr);
        effect = host::effectOf(*plugin);
        ASSERT_NE(effect, nullptr);
    }

    const char* modulePath;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Vst2::AEffect* effect = nullptr;
};

} // namespace kelm::hosttest
