#include "plugin/safe_xml.h"

#include "plugin/safe_text.h"

#include <cstring>
#include <vector>

namespace kelm::plugin
{
namespace
{

// The text as code points, searched without the String's per-call walks from the start (which would make
// a scan of many tags quadratic).
struct Scanner
{
    explicit Scanner(const juce::String& text)
    {
        for (auto p = text.getCharPointer(); !p.isEmpty();)
            chars.push_back(p.getAndAdvance());
    }

    bool at(size_t i, const char* prefix) const
    {
        for (size_t k = 0; prefix[k] != 0; ++k)
            if (i + k >= chars.size() || chars[i + k] != static_cast<juce::juce_wchar>(prefix[k]))
                return false;
        return true;
    }

    // Position just past the next `terminator` at or after `from`, or npos.
    size_t skipPast(size_t from, const char* terminator) const
    {
        for (size_t i = from; i < chars.size(); ++i)
            if (at(i, terminator))
                return i + std::strlen(terminator);
        return npos;
    }

    static constexpr size_t npos = static_cast<size_t>(-1);
    std::vector<juce::juce_wchar> chars;
};

} // namespace

bool isAcceptableXmlText(const juce::String& text, int maxDepth)
{
    const Scanner scanner(text);
    const auto& chars = scanner.chars;
    const auto length = chars.size();

    // Bounds that hold whatever the parser makes of malformed text (its error recovery may read markup
    // differently from the walk below): every level of its recursion starts at a '<', and it loops forever on
    // a processing instruction followed by text inside an element, wherever it meets one.
    size_t tags = 0;
    for (const auto c : chars)
        if (c == '<')
            ++tags;
    if (tags > kMaxXmlTags)
        return false;
    size_t afterProlog = 0;
    while (afterProlog < length && juce::CharacterFunctions::isWhitespace(chars[afterProlog]))
        ++afterProlog;
    if (scanner.at(afterProlog, "<?xml"))
        afterProlog = scanner.skipPast(afterProlog + 2, "?>");
    if (afterProlog == Scanner::npos)
        return false; // unterminated declaration
    for (auto k = afterProlog; k < length; ++k)
        if (scanner.at(k, "<?"))
            return false;

    int depth = 0;
    size_t i = 0;
    while (i < length)
    {
        if (chars[i] != '<')
        {
            ++i;
            continue;
        }
        if (scanner.at(i, "<!--"))
            i = scanner.skipPast(i + 4, "-->");
        else if (scanner.at(i, "<![CDATA["))
            i = scanner.skipPast(i + 9, "]]>");
        else if (scanner.at(i, "<?"))
            i = scanner.skipPast(i + 2, "?>"); // the declaration
        else if (scanner.at(i, "<!"))
            return false; // a document type declaration
        else if (scanner.at(i, "</"))
        {
            depth = std::max(0, depth - 1);
            i = scanner.skipPast(i + 2, ">");
        }
        else
        {
            juce::juce_wchar quote = 0;
            size_t j = i + 1;
            for (; j < length; ++j)
            {
                const auto c = chars[j];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            if (j >= length)
                return true; // unterminated tag: the parser refuses it
            if (chars[j - 1] != '/' && ++depth > maxDepth)
                return false;
            i = j + 1;
        }
        if (i == Scanner::npos)
            return true; // unterminated construct: the parser refuses it
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely(const juce::String& text)
{
    if (!isAcceptableXmlText(text))
        return nullptr;
    return juce::XmlDocument::parse(text);
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!loadFileData(file, kMaxXmlFileBytes, data))
        return nullptr;
    return parseXmlSafely(decodeDocumentText(data.getData(), data.getSize()));
}

bool isSafeXmlFileOrMissing(const juce::File& file)
{
    if (!file.exists())
        return true;
    juce::String text;
    bool wellFormedUtf8 = false;
    if (!loadTextFile(file, kMaxXmlFileBytes, text, &wellFormedUtf8))
        return false;
    // The framework reads this file itself, so its bytes must already be sound text; and only XML: the other
    // format the framework would read (its binary properties) is not ours.
    return wellFormedUtf8 && text.trimStart().startsWithChar('<') && isAcceptableXmlText(text);
}

} // namespace kelm::plugin
