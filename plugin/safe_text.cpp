/*
 * Decodes bytes from files or memory into a juce::String that holds well-formed text whatever the
 * input was. Both decoders collect code points in a zero-terminated UTF-32 buffer, put U+FFFD
 * where the input is malformed, and build the String from that buffer. decodeDocumentText looks
 * for a UTF-16 mark and hands everything else to decodeUtf8. The file loaders check the size
 * before reading, and loadTextFile decodes with decodeUtf8 alone, so a UTF-16 file comes out as
 * invalid there.
 */
#include "plugin/safe_text.h"

#include <vector>

namespace kelm::plugin
{

juce::String decodeUtf8(const void* data, size_t size, bool* wasValid)
{
    const auto* bytes = static_cast<const juce::uint8*>(data);
    size_t i = 0;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;

    constexpr juce::juce_wchar replacement = 0xFFFD;
    std::vector<juce::juce_wchar> codePoints;
    // Each byte yields at most one code point, plus one place for the closing zero.
    codePoints.reserve(size - i + 1);
    bool valid = true;
    while (i < size)
    {
        const juce::uint32 lead = bytes[i];
        int extra = 0;
        // The smallest value that needs this sequence length; anything below it is an overlong
        // form.
        juce::uint32 minimum = 0;
        juce::uint32 value = 0;
        if (lead < 0x80)
            value = lead;
        else if ((lead & 0xE0) == 0xC0)
            extra = 1, minimum = 0x80, value = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, minimum = 0x800, value = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, minimum = 0x10000, value = lead & 0x07;
        else
            extra = -1;

        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k)
        {
            const auto at = i + static_cast<size_t>(k);
            if (at >= size || (bytes[at] & 0xC0) != 0x80)
                ok = false;
            else
                value = (value << 6) | (bytes[at] & 0x3F);
        }
        if (ok && extra > 0)
            ok = value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        // A zero would end the UTF-32 text early and cut off the rest.
        if (ok && value == 0)
            ok = false;

        if (ok)
        {
            codePoints.push_back(static_cast<juce::juce_wchar>(value));
            i += static_cast<size_t>(extra) + 1;
        }
        else
        {
            // One replacement per offending byte keeps the scan simple and always advancing.
            codePoints.push_back(replacement);
            valid = false;
            // Stepping one byte, not the announced length, keeps a good character that follows: C3
            // 41 gives U+FFFD and then "A". The overlong C0 80 gives two replacements.
            ++i;
        }
    }
    codePoints.push_back(0);
    if (wasValid != nullptr)
        *wasValid = valid;
    return juce::String(juce::CharPointer_UTF32(codePoints.data()));
}

juce::String decodeDocumentText(const void* data, size_t size, bool* wasValid)
{
    const auto* bytes = static_cast<const juce::uint8*>(data);
    const bool littleEndian = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool bigEndian = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!littleEndian && !bigEndian)
        return decodeUtf8(data, size, wasValid);

    // Reads two bytes, so callers must ensure at + 1 < size.
    const auto unitAt = [&](size_t at)
    {
        return littleEndian ? static_cast<juce::uint32>(bytes[at] | (bytes[at + 1] << 8))
                            : static_cast<juce::uint32>((bytes[at] << 8) | bytes[at + 1]);
    };
    constexpr juce::juce_wchar replacement = 0xFFFD;
    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve(size / 2 + 2);
    bool valid = true;
    size_t i = 2;
    for (; i + 1 < size; i += 2)
    {
        const auto unit = unitAt(i);
        juce::uint32 value = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size && unitAt(i + 2) >= 0xDC00 &&
            unitAt(i + 2) <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step below skips the
            // second unit, which the loop would otherwise replace as unpaired.
            value = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            i += 2;
        }
        else if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0)
        {
            value = replacement;
            valid = false;
        }
        codePoints.push_back(static_cast<juce::juce_wchar>(value));
    }
    // True when the size is odd, with one byte left over.
    if (i < size)
    {
        codePoints.push_back(replacement);
        valid = false;
    }
    codePoints.push_back(0);
    if (wasValid != nullptr)
        *wasValid = valid;
    return juce::String(juce::CharPointer_UTF32(codePoints.data()));
}

bool loadFileData(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    // The size test comes before the load, so an oversized file is not brought into memory.
    return file.existsAsFile() && file.getSize() <= maxBytes && file.loadFileAsData(data);
}

bool loadTextFile(const juce::File& file, juce::int64 maxBytes, juce::String& text, bool* wasValid)
{
    juce::MemoryBlock data;
    // On failure text and wasValid keep their former values, so callers should initialise them.
    if (!loadFileData(file, maxBytes, data))
        return false;
    text = decodeUtf8(data.getData(), data.getSize(), wasValid);
    return true;
}

} // namespace kelm::plugin
