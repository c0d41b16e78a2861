// Text from outside (preset names in state chunks, preset, settings and translation files) as juce::String.
// JUCE copies invalid UTF-8 into a String unchanged, and its later conversions of such a String (to UTF-32,
// to wide characters) size their buffers for valid text and write past them. Every outside text is therefore
// decoded here first: well-formed UTF-8 stays as it is, anything else becomes U+FFFD.
#pragma once

#include <juce_core/juce_core.h>

namespace kelm::plugin
{

// Decodes `size` bytes of UTF-8 (a leading byte-order mark is dropped). Malformed or overlong sequences,
// surrogates, code points above U+10FFFF and zero bytes each become U+FFFD. `wasValid`, when given, tells
// whether nothing had to be replaced.
juce::String decodeUtf8(const void* data, size_t size, bool* wasValid = nullptr);

// Document text as XML readers take it: UTF-16 when a byte-order mark says so (FF FE little-endian, FE FF
// big-endian; unpaired surrogates, zero units and a lone last byte each become U+FFFD), UTF-8 otherwise as
// decodeUtf8 reads it. Without the mark nothing is guessed.
juce::String decodeDocumentText(const void* data, size_t size, bool* wasValid = nullptr);

// A whole file's bytes; false when it is missing, unreadable or larger than `maxBytes`.
bool loadFileData(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

// A whole file decoded with decodeUtf8; nothing when it is missing, unreadable or larger than `maxBytes`.
bool loadTextFile(const juce::File& file, juce::int64 maxBytes, juce::String& text, bool* wasValid = nullptr);

} // namespace kelm::plugin
