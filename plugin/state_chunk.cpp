/*
 * Gathers the raw bytes before decoding them, because a multi-byte UTF-8 character can only be
 * decoded from all its bytes together.
 */
#include "plugin/state_chunk.h"

#include "plugin/safe_text.h"

namespace kelm::plugin
{

juce::String readStateChunkName(juce::InputStream& in)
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

} // namespace kelm::plugin
