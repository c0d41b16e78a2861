// Parsing XML that comes from outside (preset files, the settings file). JUCE's parser and XmlElement's
// destructor recurse once per nesting level, so a small hostile file of nested tags could exhaust the
// stack of the host's thread; and the parser expands entities of a document type declaration recursively
// (an entity that names itself never ends, nested ones grow exponentially), and it loops forever on a
// processing instruction followed by text inside an element. Documents are checked before they are parsed:
// bounded size, bounded number of tags and depth, no document type declaration and no processing instruction
// but the XML declaration (the plug-in writes neither).
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kelm::plugin
{

// Far above anything the plug-in writes (a few kilobytes, three levels).
constexpr juce::int64 kMaxXmlFileBytes = 4 * 1024 * 1024;
constexpr int kMaxXmlDepth = 64;
// Bounds the parser's recursion whatever it makes of the text (a preset file holds about 30 tags).
constexpr size_t kMaxXmlTags = 1024;

// True when `text` has at most kMaxXmlTags '<' characters, no document type declaration, no processing
// instruction but a leading XML declaration, and no element nested deeper than `maxDepth`.
// Comments, CDATA sections, processing instructions and quoted attribute values are skipped; an
// unterminated construct ends the scan (the parser refuses it as well).
bool isAcceptableXmlText(const juce::String& text, int maxDepth = kMaxXmlDepth);

// The document element of `text` (which must hold well-formed UTF-8, see safe_text.h), or null when the text
// is malformed or too deeply nested.
std::unique_ptr<juce::XmlElement> parseXmlSafely(const juce::String& text);

// The same for a file, decoded with decodeDocumentText (UTF-8, or UTF-16 with a byte-order mark); null also
// when it is missing, unreadable or larger than kMaxXmlFileBytes.
std::unique_ptr<juce::XmlElement> parseXmlFileSafely(const juce::File& file);

// True when `file` is missing, or holds well-formed UTF-8 XML text that parseXmlFileSafely accepts.
bool isSafeXmlFileOrMissing(const juce::File& file);

} // namespace kelm::plugin
