// The state chunk: the processor's whole setting as one little-endian byte block, for the host's project
// files and for undo, redo and the A/B slot.
//
//   int32 magic 'KELM' | int32 plug-in code | int32 version | int32 n | n x (int32 index, float32 value)
//   | uint64 trailer marker | preset name in UTF-8 with a terminating zero
//
// Four-character codes are integers whose most significant byte is the first character. Chunks come from
// outside (project files): the reader never trusts a count or a value it has not checked.
//
// Both work on any parameter holder with the DSP processors' calls (getParameter, setParameter that clamps
// and throws std::out_of_range for an unknown index, update): kelm::audio::BaseAudioProcessor in the plug-in.
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <stdexcept>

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
template <typename Dsp>
bool writeStateChunk(juce::OutputStream& out, juce::int32 plugInCode, juce::int32 versionNumber, Dsp& dsp,
                     const juce::Array<int>& dspIndices, const juce::String& presetName)
{
    out.writeInt(kStateMagic);
    out.writeInt(plugInCode);
    out.writeInt(versionNumber);
    out.writeInt(dspIndices.size());
    for (const auto index : dspIndices)
    {
        out.writeInt(index);
        out.writeFloat(dsp.getParameter(index));
    }
    out.writeInt64(kStateTrailerMarker);
    return out.writeString(presetName);
}

// The preset name after the trailer marker: the bytes up to the first zero byte or the end, decoded with
// decodeUtf8 (the name is shown and converted later, so malformed bytes are replaced).
juce::String readStateChunkName(juce::InputStream& in);

// Reads a chunk and applies it to `dsp`. Refused (false, nothing changed): shorter than the header, foreign
// magic or plug-in code. Pairs are read only when the data can hold the count; a pair that is cut short ends
// them; a value that is not a finite number is not applied. An index the DSP object does not have, whatever
// the value beside it, ends reading with false (earlier pairs stay applied, no update, no notification).
// Otherwise the DSP object is updated once, `stateChanged` is called, and a trailer marker followed by at
// least one byte sets `presetName`. Versions are not examined: every version is read alike.
template <typename Dsp>
bool readStateChunk(juce::InputStream& in, juce::int32 plugInCode, Dsp& dsp,
                    const std::function<void()>& stateChanged, juce::String& presetName)
{
    const juce::int64 total = in.getTotalLength();
    if (total < kStateHeaderBytes)
        return false;

    const auto magic = in.readInt();
    const auto code = in.readInt();
    in.readInt(); // version: every version is read alike
    if (magic != kStateMagic || code != plugInCode)
        return false;

    const juce::int64 count = in.readInt();
    // The test is against the whole length, as chunks have always been checked; it keeps a count from a
    // damaged chunk from driving a long loop, and the per-pair test below catches a cut-off pair.
    if (total >= 8 * count + 4)
    {
        for (juce::int64 i = 0; i < count; ++i)
        {
            if (in.getNumBytesRemaining() < 8)
                break;
            const auto index = in.readInt();
            const auto value = in.readFloat();
            try
            {
                // The index is checked first, so a value that is skipped never hides an unknown index.
                if (std::isfinite(value))
                    dsp.setParameter(index, value, false);
                else
                    dsp.getParameter(index);
            }
            catch (const std::out_of_range&)
            {
                return false;
            }
        }
    }

    dsp.update();
    if (stateChanged)
        stateChanged();

    // The trailer is read only when more than its marker follows the pairs.
    if (in.getPosition() + 8 >= total)
        return true;
    if (in.readInt64() == kStateTrailerMarker)
        presetName = readStateChunkName(in);
    else
        in.setPosition(in.getPosition() - 8);
    return true;
}

} // namespace kelm::plugin
