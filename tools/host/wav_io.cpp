/*
 * Moves whole WAV files between disk and float buffers through JUCE's reader and writer. Failures
 * return false with a message naming the file or the channel count.
 */
#include "wav_io.h"

#include <memory>
#include <limits>

namespace kelm::host
{

bool readWav(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read WAV file: " + file.getFullPathName();
        return false;
    }
    // Buffers count samples in an int, so the 64-bit length is checked before it is narrowed.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "WAV file too long: " + file.getFullPathName();
        return false;
    }
    const int samples = static_cast<int>(reader->lengthInSamples);
    audio.setSize(static_cast<int>(reader->numChannels), samples);
    reader->read(&audio, 0, samples, 0, true, true);
    // The caller's rate is replaced only once the file has been opened and its length accepted.
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
              juce::String& error)
{
    // JUCE's output stream appends to an existing file, so the old one is removed first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write file: " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    // The writer takes the stream only when creation succeeds; on failure the unique_ptr still
    // owns and closes it.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV with " + juce::String(audio.getNumChannels()) + " channels";
        return false;
    }
    stream.release(); // the writer owns the stream now
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
    {
        error = "write failed: " + file.getFullPathName();
        return false;
    }
    return true;
}

} // namespace kelm::host
