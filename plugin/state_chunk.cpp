#include "plugin/state_chunk.h"

#include "plugin/safe_text.h"

#include <cmath>
#include <stdexcept>

namespace kelm::plugin
{

namespace
{

// The bytes up to the first zero byte or the end, decoded as UTF-8 (malformed bytes replaced: the name is
// shown and converted later).
juce::String readName(juce::InputStream& in)
{
    juce::MemoryOutputStream bytes;
    while (!in.isExhausted())
    {
        const auto c = in.readByte();
        if (c == 0)
            break;
        bytes.writeByte(c);
    }
    return decodeUtf8(bytes.getData(), bytes.getDataSize());
}

} // namespace

bool writeStateChunk(juce::OutputStream& out, juce::int32 plugInCode, juce::int32 versionNumber,
                     kelm::audio::BaseAudioProcessor& dsp, const juce::Array<int>& dspIndices,
                     const juce::String& presetName)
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

bool readStateChunk(juce::InputStream& in, juce::int32 plugInCode, kelm::audio::BaseAudioProcessor& dsp,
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
            if (!std::isfinite(value))
                continue;
            try
            {
                dsp.setParameter(index, value, false);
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
        presetName = readName(in);
    else
        in.setPosition(in.getPosition() - 8);
    return true;
}

} // namespace kelm::plugin
