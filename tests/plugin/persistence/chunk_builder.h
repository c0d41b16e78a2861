// Little helpers to write state chunks field by field, valid or damaged.
#pragma once

#include "plugin/state_chunk.h"

#include <juce_core/juce_core.h>

#include <string>

inline juce::MemoryBlock fromHex(const std::string& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString(juce::String(hex));
    return block;
}

struct ChunkBuilder
{
    ChunkBuilder& header(juce::int32 count, juce::int32 code = kelm::plugin::fourCharacterCode("KQSR"),
                         juce::int32 version = 0x10602, juce::int32 magic = kelm::plugin::kStateMagic)
    {
        out.writeInt(magic);
        out.writeInt(code);
        out.writeInt(version);
        out.writeInt(count);
        return *this;
    }
    ChunkBuilder& pair(juce::int32 index, float value)
    {
        out.writeInt(index);
        out.writeFloat(value);
        return *this;
    }
    ChunkBuilder& marker()
    {
        out.writeInt64(kelm::plugin::kStateTrailerMarker);
        return *this;
    }
    ChunkBuilder& name(const juce::String& text)
    {
        out.writeString(text);
        return *this;
    }
    ChunkBuilder& bytes(std::initializer_list<juce::uint8> values)
    {
        for (auto v : values)
            out.writeByte(static_cast<char>(v));
        return *this;
    }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};
