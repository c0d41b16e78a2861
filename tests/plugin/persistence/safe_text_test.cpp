#include "plugin/safe_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(SafeText, DecodesOnlyWellFormedUtf8)
{
    struct Case
    {
        std::string bytes;
        const char* expectedUtf8;
        bool valid;
    };
    const Case cases[] = {
        {"Default hall", "Default hall", true},
        {"\xef\xbb\xbfHalle \xc3\xbc", "Halle \xc3\xbc", true},          // byte-order mark dropped
        {"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5", true},                  // four bytes
        {"a\xc3", "a\xef\xbf\xbd", false},                               // cut short
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", false},                 // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false}, // surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false}, // above U+10FFFF
        {std::string("a\0b", 3),
         "a\xef\xbf\xbd"
         "b",
         false}, // a zero byte
        {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd", false},
    };
    for (const auto& c : cases)
    {
        bool valid = !c.valid;
        const auto text = kelm::plugin::decodeUtf8(c.bytes.data(), c.bytes.size(), &valid);
        EXPECT_EQ(text, juce::String::fromUTF8(c.expectedUtf8)) << c.bytes;
        EXPECT_EQ(valid, c.valid) << c.bytes;
        // The conversions that overran their buffers on raw bytes are sound now.
        EXPECT_EQ(juce::String(text.toUTF32()), text);
    }
}
