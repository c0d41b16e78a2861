// Little helpers to write state chunks field by field, valid or damaged.
#pragma once

#include "plugin/state_chunk.h"

#include <juce_core/juce_core.h>

#include <string>

// Builds state chunks as raw bytes, either decoded from a hex string or written field by field
// into one growing memory stream. Each ChunkBuilder method appends at the end and returns the
// builder, so the order of calls is the order of the bytes: header, pairs, marker and name.
// Nothing checks that order, and a call left out or repeated gives a damaged chunk.
inline juce::MemoryBlock fromHex(const std::string& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString(juce::String(hex));
    return block;
}

// The chunk of the default setting with the preset name "Default hall".
inline const std::string kDefaultHallChunk =
    "4D4C454B5253514B020601001A000000000000000000000001000000000070C1"
    "0200000000000040030000000000C8420400000000007A430500000000803B46"
    "0600000000000000070000000000F041080000000000C842090000000000803F"
    "0A0000000000A0410B000000000000000C000000000000400D00000000002041"
    "0E0000000000C0410F0000000000484310000000000000001100000000004041"
    "120000000000FA4413000000000000001400000000004041150000000000FA45"
    "160000000000C040170000000000000018000000000000001900000000000000"
    "3E4743094AAF048744656661756C742068616C6C00";

struct ChunkBuilder
{
    ChunkBuilder& header(juce::int32 count, juce::int32 code = kelm::plugin::fourCharacterCode("KQSR"),
                         juce::int32 version = 0x10602, juce::int32 magic = kelm::plugin::kStateMagic)
    {
        // Integers go out little-endian, so version 0x10602 becomes the bytes 02 06 01 00. The
        // count is written as given, whatever number of pairs follows.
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
        // Writes the UTF-8 bytes and a terminating zero.
        out.writeString(text);
        return *this;
    }
    ChunkBuilder& bytes(std::initializer_list<juce::uint8> values)
    {
        for (auto v : values)
            out.writeByte(static_cast<char>(v));
        return *this;
    }
    // Returns a copy, so the builder can go on appending afterwards.
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};
