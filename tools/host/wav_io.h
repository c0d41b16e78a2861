// WAV files in and out of the host.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kelm::host
{

// Reads a whole WAV file. False (with `error` set) when it cannot be read.
bool readWav(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate,
             juce::String& error);

// Writes 32-bit float WAV, so the plug-in's output reaches the file bit for bit.
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
              juce::String& error);

} // namespace kelm::host
