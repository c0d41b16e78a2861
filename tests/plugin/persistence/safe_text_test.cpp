/*
 * Runs tables of raw bytes through the two text decoders and compares the text and the validity
 * flag with what each row expects. Bad input still yields text: U+FFFD, written in the tables as
 * the bytes ef bf bd, stands where something could not be decoded, and the flag turns false.
 */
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
    // Bytes that form no character are replaced one by one: the overlong pair c0 af gives two
    // U+FFFD, f4 90 80 80 gives four.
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
        // Starts as the opposite of the expected flag, so a decoder that never writes it fails the
        // row.
        bool valid = !c.valid;
        const auto text = kelm::plugin::decodeUtf8(c.bytes.data(), c.bytes.size(), &valid);
        EXPECT_EQ(text, juce::String::fromUTF8(c.expectedUtf8)) << c.bytes;
        EXPECT_EQ(valid, c.valid) << c.bytes;
        // The conversions that overran their buffers on raw bytes are sound now.
        EXPECT_EQ(juce::String(text.toUTF32()), text);
    }
}

// Document text is UTF-16 only when a byte-order mark says so; everything else is UTF-8 as above.
TEST(SafeText, DecodesUtf16OnlyBehindAByteOrderMark)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expectedUtf8;
        bool valid;
    };
    // Rows with zero bytes give their length, since a plain literal would end at the first zero.
    // In the surrogate pair, units D83C and DFB5 combine to U+1F3B5, which is f0 9f 8e b5 in
    // UTF-8. A lone high surrogate costs one U+FFFD and the H after it survives.
    const Case cases[] = {
        {"little-endian", std::string("\xff\xfeH\0\xfc\0", 6), "H\xc3\xbc", true},
        {"big-endian", std::string("\xfe\xff\0H\0\xfc", 6), "H\xc3\xbc", true},
        {"surrogate pair", std::string("\xff\xfe\x3c\xd8\xb5\xdf", 6), "\xf0\x9f\x8e\xb5", true},
        {"lone high surrogate", std::string("\xff\xfe\x3c\xd8H\0", 6), "\xef\xbf\xbdH", false},
        {"lone low surrogate", std::string("\xff\xfe\xb5\xdf", 4), "\xef\xbf\xbd", false},
        {"zero unit", std::string("\xff\xfeH\0\0\0", 6), "H\xef\xbf\xbd", false},
        {"lone last byte", std::string("\xff\xfeH\0I", 5), "H\xef\xbf\xbd", false},
        {"no mark: read as UTF-8", std::string("H\0I\0", 4), "H\xef\xbf\xbdI\xef\xbf\xbd", false},
        {"UTF-8 with its mark", "\xef\xbb\xbfHalle \xc3\xbc", "Halle \xc3\xbc", true},
    };
    for (const auto& c : cases)
    {
        bool valid = !c.valid;
        const auto text = kelm::plugin::decodeDocumentText(c.bytes.data(), c.bytes.size(), &valid);
        EXPECT_EQ(text, juce::String::fromUTF8(c.expectedUtf8)) << c.what;
        EXPECT_EQ(valid, c.valid) << c.what;
        EXPECT_EQ(juce::String(text.toUTF32()), text) << c.what;
    }
}
