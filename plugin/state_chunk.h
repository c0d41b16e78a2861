// The state chunk: the processor's whole setting as one little-endian byte block, for the host's project
// files and for undo, redo and the A/B slot.
//
//   int32 magic 'KELM' | int32 plug-in code | int32 version | int32 n | n x (int32 index, float32 value)
//   | uint64 trailer marker | preset name in UTF-8 with a terminating zero
//
// Four-character codes are integers whose most significant byte is the first character. Chunks come from
// outside (project files): the reader never trusts a count or a value it has not checked.
#pragma once

#include "dsp/signal/base_audio_processor.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace kelm::plugin
{

constexpr juce::int32 fourCharacterCode(const char (&code)[5])
{
    return static_cast<juce::int32>((static_cast<juce::uint32>(static_cast<unsigned char>(code[0])) << 24) |
                                    (static_cast<juce::uint32>(static_cast<unsigned char>(code[1])) << 16) |
                                    (static_cast<juce::uint32>(static_cast<unsigned char>(code[2])) << 8) |
                                    static_cast<juce::uint32>(static_cast<unsigned char>(code[3])));
}

constexpr juce::int32 kStateMagic = fourCharacterCode("KELM");
constexpr juce::int64 kStateTrailerMarker = static_cast<juce::int64>(0x8704AF4A0943473EULL);
constexpr int kStateHeaderBytes = 16;

// Writes the chunk: one pair per entry of `dspIndices` (host order) with the DSP object's current value.
// Returns the stream's result for the last field, the preset name.
bool writeStateChunk(juce::OutputStream& out, juce::int32 plugInCode, juce::int32 versionNumber,
                     kelm::audio::BaseAudioProcessor& dsp, const juce::Array<int>& dspIndices,
                     const juce::String& presetName);

// Reads a chunk and applies it to `dsp`. Refused (false, nothing changed): shorter than the header, foreign
// magic or plug-in code. Pairs are read only when the data can hold the count; a pair that is cut short ends
// them; a value that is not a finite number is not applied. An index the DSP object does not have ends
// reading with false (earlier pairs stay applied, no update, no notification). Otherwise the DSP object is
// updated once, `stateChanged` is called, and a trailer marker followed by at least one byte sets
// `presetName`. Versions are not examined: every version is read alike.
bool readStateChunk(juce::InputStream& in, juce::int32 plugInCode, kelm::audio::BaseAudioProcessor& dsp,
                    const std::function<void()>& stateChanged, juce::String& presetName);

} // namespace kelm::plugin
