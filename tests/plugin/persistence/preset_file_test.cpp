/*
 * Checks how preset files are written and read, from the text of one number up to whole documents.
 * Most cases turn the reverb parameter table into rows, write them to a temporary file and compare
 * what comes back as id and value pairs. The reader takes a string, a memory block or a file and
 * returns an optional: no value means the document was refused, while an empty list is a valid
 * preset without settings. The remaining cases pin down number conversion and the limits on
 * nesting and file size.
 */
#include "plugin/preset_file.h"
#include "plugin/safe_xml.h"

#include "dsp/reverb/reverberation_parameters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelm::plugin;

namespace
{

// Row i gets id i because the index runs along with the table; the round-trip test relies on this
// when it compares ids with positions.
std::vector<PresetParameterRow> defaultRows()
{
    std::vector<PresetParameterRow> rows;
    int index = 0;
    for (const auto& spec : kelm::audio::ReverbParameters::rows)
        rows.push_back({index++, spec.unit, static_cast<double>(spec.defaultValue), spec.name});
    return rows;
}

// A refused document is recorded as a failure with its text, and the test then continues on an
// empty list instead of reading an empty optional.
std::vector<PresetSetting> settingsOf(const juce::String& xml)
{
    const auto settings = readPresetSettings(xml);
    EXPECT_TRUE(settings.has_value()) << xml;
    return settings.value_or(std::vector<PresetSetting>{});
}

} // namespace

TEST(PresetFile, WriterMatchesTheExpectedFileByteForByte)
{
    juce::TemporaryFile temporary(".xml");
    auto rows = defaultRows();
    rows[1].value = static_cast<double>(0.3f); // 20 digits of a float that is not a short decimal
    ASSERT_TRUE(writePresetFile(temporary.getFile(), rows));
    juce::MemoryBlock written, expected;
    temporary.getFile().loadFileAsData(written);
    juce::File(KQ_PERSISTENCE_TEST_DATA).getChildFile("default_rows_preset.xml").loadFileAsData(expected);
    // The string comparison gives a readable difference on failure; the block comparison below
    // also covers bytes that a string conversion can hide, such as anything after a null.
    EXPECT_EQ(written.toString(), expected.toString());
    EXPECT_EQ(written, expected);
}

TEST(PresetFile, ValueTexts)
{
    // Values are printed with up to 20 significant digits and without trailing zeros. 0.3f widened
    // to double is not 0.3, so its text is 0.30000001192092895508, while 12000.0 stays "12000";
    // 1e-7 is small enough to switch to exponent form.
    const std::vector<std::pair<double, const char*>> cases = {
        {-15.0, "-15"},
        {static_cast<double>(0.3f), "0.30000001192092895508"},
        {12000.0, "12000"},
        {0.0, "0"},
        {static_cast<double>(0.1f), "0.10000000149011611938"},
        {1e-7, "9.9999999999999995475e-08"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatPresetValue(value), text);
}

TEST(PresetFile, WrittenValuesReadBackBitForBit)
{
    juce::TemporaryFile temporary(".xml");
    auto rows = defaultRows();
    // These include the largest finite float, a very small one and fractions without an exact
    // binary form. The modulo below cycles through them so that every row gets one, whatever the
    // table's length.
    const float awkward[] = {0.1f, -47.99999f, 1.0e-30f, 3.4028235e38f, 19999.998f, 0.30000001f};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].value = static_cast<double>(awkward[i % std::size(awkward)]);
    ASSERT_TRUE(writePresetFile(temporary.getFile(), rows));
    const auto settings = readPresetSettings(temporary.getFile());
    ASSERT_TRUE(settings.has_value());
    ASSERT_EQ(settings->size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ((*settings)[i].id, static_cast<juce::int64>(i));
        // The text is read as a double and narrowed back to float. As none of the values is zero
        // or NaN, comparing equal here means having the same bits.
        EXPECT_EQ(narrowPresetValue((*settings)[i].value), static_cast<float>(rows[i].value));
    }
}

// A preset saved again by a text editor as "Unicode" is UTF-16 behind a byte-order mark (its declaration
// still says UTF-8): it reads like the original. UTF-16 without the mark is not guessed at.
TEST(PresetFile, Utf16FilesReadBehindAByteOrderMark)
{
    juce::TemporaryFile original(".xml");
    auto rows = defaultRows();
    rows[3].value = 2.5;
    rows[4].name = juce::String::fromUTF8("H\xc3\xbcgel \xf0\x9f\x8e\xb5"); // a pair in UTF-16
    ASSERT_TRUE(writePresetFile(original.getFile(), rows));
    const auto expected = readPresetSettings(original.getFile());
    ASSERT_TRUE(expected.has_value());

    const auto text = original.getFile().loadFileAsString();
    // Writes the text one 16-bit unit at a time in the chosen byte order. The mark goes through
    // the same path, so 0xFEFF becomes the bytes FF FE in little endian and FE FF in big endian.
    const auto encode = [&](bool bigEndian, bool mark)
    {
        juce::MemoryOutputStream out;
        const auto put = [&](juce::uint16 unit)
        { bigEndian ? out.writeShortBigEndian((short)unit) : out.writeShort((short)unit); };
        if (mark)
            put(0xFEFF);
        for (auto* unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
            put((juce::uint16)*unit);
        return out.getMemoryBlock();
    };
    for (const bool bigEndian : {false, true})
    {
        const auto bytes = encode(bigEndian, true);
        juce::TemporaryFile file(".xml");
        ASSERT_TRUE(file.getFile().replaceWithData(bytes.getData(), bytes.getSize()));
        const auto settings = readPresetSettings(file.getFile());
        ASSERT_TRUE(settings.has_value()) << bigEndian;
        ASSERT_EQ(settings->size(), expected->size());
        for (size_t i = 0; i < settings->size(); ++i)
        {
            EXPECT_EQ((*settings)[i].id, (*expected)[i].id);
            EXPECT_EQ((*settings)[i].value, (*expected)[i].value);
        }
        // The memory block overload must recognise the mark as well, not just the file overload.
        EXPECT_TRUE(readPresetSettings(bytes).has_value());
        EXPECT_FALSE(readPresetSettings(encode(bigEndian, false)).has_value()) << bigEndian;
    }
}

// Leading spaces and a sign are accepted and reading stops at the first character that is not a
// digit: "3abc" gives 3, and "- 4" gives 0 because a space follows the sign. Too large a number
// saturates instead of wrapping.
TEST(PresetFile, IdTextsReadAsAtolReadsThem)
{
    const std::vector<std::pair<const char*, juce::int64>> cases = {
        {"3", 3},   {"3abc", 3}, {"x", 0},
        {"-1", -1}, {"26", 26},  {"  +7", 7},
        {"", 0},    {"- 4", 0},  {"99999999999999999999999", std::numeric_limits<juce::int64>::max()},
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(readPresetId(text), id) << text;
}

TEST(PresetFile, ValuesNarrowToFloatWithoutOverflow)
{
    // Converting a double beyond the float range is undefined in C++, so the result must saturate
    // at the largest float of the same sign.
    EXPECT_EQ(narrowPresetValue(1e300), 3.4028234663852886e38f);
    EXPECT_EQ(narrowPresetValue(-1e300), -3.4028234663852886e38f);
    EXPECT_EQ(narrowPresetValue(0.5), 0.5f);
    // NaN is not replaced by a number here, so callers have to test for a finite result before
    // using it.
    EXPECT_FALSE(std::isfinite(narrowPresetValue(std::nan(""))));
}

TEST(PresetFile, ReaderIsLenientWhereUsersTradeFiles)
{
    // Any root tag; the settings element found ignoring case; every child whatever its tag, in document
    // order, duplicates kept; a child without id dropped; a missing value reads 0.
    const auto settings = settingsOf(R"(<Other><Junk/><parametersettings>
        <Parameter id="3abc" value="1.5"/>
        <Anything id="x" value="-2"/>
        <Parameter value="9"/>
        <Parameter id="-1" value="4"/>
        <Parameter id="26" value="4"/>
        <Parameter id="7"/>
        <Parameter id="2" value="1"/><Parameter id="2" value="3"/>
      </parametersettings><ParameterSettings><Parameter id="5" value="1"/></ParameterSettings></Other>)");
    // Id 5 is absent because only the first matching settings element is read. Id -1 is kept,
    // which leaves rejecting unknown ids to the caller.
    const std::vector<std::pair<juce::int64, double>> expected = {{3, 1.5}, {0, -2}, {-1, 4}, {26, 4},
                                                                  {7, 0},   {2, 1},  {2, 3}};
    ASSERT_EQ(settings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(settings[i].id, expected[i].first);
        EXPECT_EQ(settings[i].value, expected[i].second);
    }
    EXPECT_TRUE(settingsOf("<Preset><ParameterSettings/></Preset>").empty());
}

TEST(PresetFile, RefusedDocuments)
{
    // A parser that recurses per element would need 100000 nested calls for this text and could
    // exhaust the stack.
    const auto deep = juce::String::repeatedString("<a>", 100000) + "<ParameterSettings/>" +
                      juce::String::repeatedString("</a>", 100000);
    const juce::String cases[] = {
        "",
        "not xml",
        "<Preset><Parameter id=\"1\" value=\"2\"/></Preset>", // no settings element
        "<Preset><ParameterSettings><Parameter id=\"1\"",     // cut short
        deep,
        // A document type declaration: its entities would be expanded recursively.
        "<!DOCTYPE P [<!ENTITY e \"&e;\">]><P><ParameterSettings><Parameter id=\"1\" value=\"&e;\"/>"
        "</ParameterSettings></P>",
        // An instruction followed by text inside an element: the parser would never return.
        "<Preset><?pi?>text<ParameterSettings/></Preset>",
    };
    // The message is cut to 80 characters because the deep document alone is 700000 characters
    // long.
    for (const auto& text : cases)
        EXPECT_FALSE(readPresetSettings(text).has_value()) << text.substring(0, 80);
    EXPECT_FALSE(readPresetSettings(juce::File("/nonexistent/preset.xml")).has_value());
}

TEST(PresetFile, NestingCheck)
{
    // The limit counts elements open at the same time, and a self-closing tag opens none: a and b
    // make 2 here, while the written-out c in the next line makes 3.
    EXPECT_TRUE(isAcceptableXmlText("<a><b><c/></b></a>", 2));
    EXPECT_FALSE(isAcceptableXmlText("<a><b><c></c></b></a>", 2));
    // Markup inside comments, CDATA, instructions and attribute values does not count.
    EXPECT_TRUE(isAcceptableXmlText(
        "<?xml version=\"1.0\"?><a x=\"<b><b>\"><!-- <b><b> --><![CDATA[<b><b>]]></a>", 1));
    // A self-closing tag with '>' in an attribute.
    EXPECT_TRUE(isAcceptableXmlText("<a><b x='>'/><b/></a>", 1));
}

TEST(PresetFile, OversizedFilesAreNotRead)
{
    juce::TemporaryFile temporary(".xml");
    juce::String text = "<Preset><ParameterSettings><Parameter id=\"1\" value=\"2\"/></ParameterSettings>";
    // The padding alone reaches the limit, so the markup around it takes the file over. Spaces
    // inside the root keep the document well formed, leaving size as the reason for refusal.
    text << juce::String::repeatedString(" ", static_cast<int>(kMaxXmlFileBytes)) << "</Preset>";
    ASSERT_TRUE(temporary.getFile().replaceWithText(text));
    EXPECT_FALSE(readPresetSettings(temporary.getFile()).has_value());
}
