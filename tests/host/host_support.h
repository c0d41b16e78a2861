// Shared pieces of the host tests: the JUCE runtime, plug-in loading and test signals.
#pragma once

#include "plugin_loader.h"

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

} // namespace kelm::hosttest
