// Seeded mutations of valid inputs, for the fuzz loops of the normal suite: byte flips, interesting
// integers and floats written over fields, insertions, deletions, truncations and duplicated slices.
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>
#include <random>

// Turns a valid input into a damaged one by applying one to four random edits to a copy, each
// acting on the result of the one before. All random choices, those of mutateXml included, come
// from one seeded generator, so a result depends on the seed and on every earlier call. An edit
// may leave the block empty, and the next one has to cope with that.
class Mutator
{
  public:
    explicit Mutator(unsigned seed) : random(seed) {}

    juce::MemoryBlock mutate(const juce::MemoryBlock& original)
    {
        juce::MemoryBlock data(original);
        const int rounds = 1 + pick(4);
        for (int r = 0; r < rounds; ++r)
            mutateOnce(data);
        return data;
    }

    // Gives 0 to n - 1. For n <= 0 it returns 0, as the distribution needs ordered bounds; that 0
    // is no valid index into an empty block, hence the size tests in the cases below.
    int pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random); }

  private:
    void mutateOnce(juce::MemoryBlock& data)
    {
        // Size and pointer are fetched anew for each edit, because resizing and inserting can move
        // the storage.
        const auto size = static_cast<int>(data.getSize());
        auto* bytes = static_cast<juce::uint8*>(data.getData());
        switch (pick(7))
        {
        case 0: // flip a bit
            if (size > 0)
                bytes[pick(size)] ^= static_cast<juce::uint8>(1u << pick(8));
            break;
        case 1: // an interesting 32-bit value over four bytes
            if (size >= 4)
            {
                // Read as floats, 0x7fc00000 is a NaN, 0x7f800000 and 0xff800000 are the
                // infinities and 0x7f7fffff is the largest finite value.
                static const juce::uint32 values[] = {0u,          1u,          0x7fffffffu, 0x80000000u,
                                                      0xffffffffu, 0x20000000u, 0x7fc00000u, 0x7f800000u,
                                                      0xff800000u, 0x00000001u, 0x7f7fffffu, 26u,
                                                      25u,         0xfffffffeu};
                const auto v = values[pick(static_cast<int>(std::size(values)))];
                // The last possible start is size - 4, so a block of four bytes is overwritten
                // from 0. memcpy allows unaligned positions.
                std::memcpy(bytes + pick(size - 3), &v, 4);
            }
            break;
        case 2: // truncate
            // The new length runs from 0 to size, so the block may end up empty or unchanged.
            data.setSize(static_cast<size_t>(pick(size + 1)));
            break;
        case 3: // insert random bytes
        {
            juce::uint8 extra[16];
            const int n = 1 + pick(16);
            for (int i = 0; i < n; ++i)
                extra[i] = static_cast<juce::uint8>(pick(256));
            // Position size is allowed and appends at the end.
            data.insert(extra, static_cast<size_t>(n), static_cast<size_t>(pick(size + 1)));
            break;
        }
        case 4: // delete a slice
            if (size > 0)
            {
                const int at = pick(size);
                // The limit keeps the slice inside the block: at the last byte, size - at is 1 and
                // exactly one byte goes.
                data.removeSection(static_cast<size_t>(at),
                                   static_cast<size_t>(1 + pick(std::min(16, size - at))));
            }
            break;
        case 5: // duplicate a slice elsewhere
            if (size > 0)
            {
                const int at = pick(size);
                const int n = 1 + pick(std::min(64, size - at));
                // The slice is copied first, since insert can move the bytes it would be reading
                // from.
                juce::MemoryBlock slice(bytes + at, static_cast<size_t>(n));
                data.insert(slice.getData(), slice.getSize(), static_cast<size_t>(pick(size + 1)));
            }
            break;
        default: // a random byte
            if (size > 0)
                bytes[pick(size)] = static_cast<juce::uint8>(pick(256));
            break;
        }
    }

    std::mt19937 random;
};

// Text mutations for XML: the byte mutations plus insertions of markup fragments that parsers meet.
inline juce::MemoryBlock mutateXml(Mutator& mutator, const juce::MemoryBlock& original)
{
    // Two fragments are not valid UTF-8: a lead byte without its continuation, and the pair ff fe.
    static const char* fragments[] = {"<",      ">",     "/>",           "</Parameter>",  "<Parameter id=\"",
                                      "\"",     "&amp;", "&#0;",         "&#x110000;",    "<![CDATA[",
                                      "<!--",   "-->",   "<!DOCTYPE a>", "value=\"nan\"", "value=\"1e999\"",
                                      "id=\"-", "\xc3",  "\xff\xfe",     "<a><a><a>",     "value=\"-inf\""};
    auto data = mutator.mutate(original);
    // Half of the results carry byte mutations only.
    if (mutator.pick(2) == 0)
    {
        const char* fragment = fragments[mutator.pick(static_cast<int>(std::size(fragments)))];
        // strlen leaves out the terminating zero, and the position is drawn from the size after
        // mutation, the end included.
        data.insert(fragment, std::strlen(fragment),
                    static_cast<size_t>(mutator.pick(static_cast<int>(data.getSize()) + 1)));
    }
    return data;
}
