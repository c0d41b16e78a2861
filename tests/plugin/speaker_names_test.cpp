// Speaker names and the configurations built from them: the name table, the text of a bus layout, and the
// fall-back to the default layouts.
#include "channel_configurations.h"
#include "speaker_names.h"

#include <gtest/gtest.h>

namespace
{

using kelm::audio::ChannelConfiguration;
using kelm::audio::SpeakerKind;
using kelm::audio::SpeakerPosition;

// Builds an expected position. w is set to -1 for recognised and unrecognised speakers alike, so
// an expected row never carries an uninitialised field into the comparison.
SpeakerPosition at(float x, float y, float z, SpeakerKind kind)
{
    SpeakerPosition p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.kind = kind;
    p.w = -1.0f;
    return p;
}

constexpr auto kOrdinary = SpeakerKind::ordinarySpeaker;
constexpr auto kLfe = SpeakerKind::lfeSpeaker;
constexpr auto kUnknown = SpeakerKind::unrecognisedSpeaker;

TEST(SpeakerNamesTest, EveryNameOfTheTable)
{
    // Position alone does not identify a name. M and C share (0, 1, 0) and differ by kind, Sl and
    // Lss are the same speaker under two names, and so are Ls and Lsr. A name outside the table
    // gives the origin with the unrecognised kind, so S and Lfe3 differ by kind alone. Three
    // spellings of Lfe are accepted, but a number after it counts for 1 and 2 and not for 3.
    const std::pair<const char*, SpeakerPosition> rows[] = {
        {"M", at(0, 1, 0, SpeakerKind::monoSpeaker)},
        {"L", at(-1, 1, 0, kOrdinary)},
        {"R", at(1, 1, 0, kOrdinary)},
        {"C", at(0, 1, 0, kOrdinary)},
        {"Ls", at(-1, -1, 0, kOrdinary)},
        {"Rs", at(1, -1, 0, kOrdinary)},
        {"Lc", at(-0.5f, 1, 0, kOrdinary)},
        {"Rc", at(0.5f, 1, 0, kOrdinary)},
        {"S", at(0, 0, 0, kOrdinary)},
        {"Cs", at(0, 0, 0, kOrdinary)},
        {"Sl", at(-1, 0, 0, kOrdinary)},
        {"Sr", at(1, 0, 0, kOrdinary)},
        {"Lss", at(-1, 0, 0, kOrdinary)},
        {"Rss", at(1, 0, 0, kOrdinary)},
        {"Lsr", at(-1, -1, 0, kOrdinary)},
        {"Rsr", at(1, -1, 0, kOrdinary)},
        {"Tm", at(0, 0, 1, kOrdinary)},
        {"Tfl", at(-1, 1, 1, kOrdinary)},
        {"Tfc", at(0, 0, 1, kOrdinary)},
        {"Tfr", at(1, 1, 1, kOrdinary)},
        {"Trl", at(-1, -1, 1, kOrdinary)},
        {"Trc", at(0, -1, 1, kOrdinary)},
        {"Trr", at(1, -1, 1, kOrdinary)},
        {"Lfe", at(0, 1, 0, kLfe)},
        {"LFE", at(0, 1, 0, kLfe)},
        {"lfe", at(0, 1, 0, kLfe)},
        {"Lfe1", at(-1, 1, 0, kLfe)},
        {"Lfe2", at(1, 1, 0, kLfe)},
        {"Lfe3", at(0, 0, 0, kUnknown)},
        {"", at(0, 0, 0, kUnknown)},
        {"Lrs", at(0, 0, 0, kUnknown)},
    };
    for (const auto& [name, expected] : rows)
        EXPECT_TRUE(parseSpeakerName(name) == expected) << "\"" << name << "\"";
}

// What the framework's bus layouts become: the table's names, "M" for a mono bus, nothing for discrete
// channels (the host named no speakers).
TEST(SpeakerNamesTest, TextOfABusLayout)
{
    using CS = juce::AudioChannelSet;
    // The text follows the framework's channel order, not the order in the layout's name: LCR
    // comes out as "L R C". The surround pair is named by layout: Ls Rs in 5.1, but Sl Sr with Lsr
    // Rsr behind them in 7.1.
    const std::pair<CS, const char*> rows[] = {
        {CS::mono(), "M"},
        {CS::stereo(), "L R"},
        {CS::createLCR(), "L R C"},
        {CS::createLRS(), "L R Cs"},
        {CS::quadraphonic(), "L R Ls Rs"},
        {CS::create5point0(), "L R C Ls Rs"},
        {CS::create5point1(), "L R C Lfe Ls Rs"},
        {CS::create6point0Music(), "L R Ls Rs Sl Sr"},
        {CS::create7point0(), "L R C Sl Sr Lsr Rsr"},
        {CS::create7point1(), "L R C Lfe Sl Sr Lsr Rsr"},
        {CS::create7point0SDDS(), "L R C Ls Rs Lc Rc"},
        {CS::discreteChannels(1), ""},
        {CS::discreteChannels(6), ""},
        {CS::disabled(), ""},
    };
    for (const auto& [layout, text] : rows)
        EXPECT_EQ(kelm::plugin::speakerArrangementText(layout), text) << layout.getDescription();

    // Every named channel of these layouts is one the engine recognises.
    for (const auto& [layout, text] : rows)
        for (const auto& name : juce::StringArray::fromTokens(text, " ", ""))
            EXPECT_NE(parseSpeakerName(name).kind, kUnknown) << name;

    // A channel the table has no name for keeps the framework's name and stays unrecognised.
    CS wide = CS::stereo();
    wide.addChannel(CS::wideLeft);
    EXPECT_EQ(kelm::plugin::speakerArrangementText(wide), "L R Wl");
}

struct ConfigurationCase
{
    const char* text;
    int channels;
    std::vector<SpeakerPosition> expected; // empty: the default layout of that count
};

TEST(SpeakerNamesTest, ConfigurationFromATextOrTheDefault)
{
    const auto L = at(-1, 1, 0, kOrdinary), R = at(1, 1, 0, kOrdinary), C = at(0, 1, 0, kOrdinary);
    const auto Ls = at(-1, -1, 0, kOrdinary), Rs = at(1, -1, 0, kOrdinary), Lfe = at(0, 1, 0, kLfe);
    // The number of names must equal the channel count, or the default layout is used. Each single
    // space separates, so "L  R" holds three names, the middle one empty: it fails for 2 channels
    // but fits 3, with an unrecognised speaker in the middle. A trailing space adds an empty name
    // too, making seven for 6 channels. An unrecognised name does not itself cause the fall-back.
    // The order of the text is kept, as the two six-channel rows show.
    const ConfigurationCase cases[] = {
        {"M", 1, {at(0, 1, 0, SpeakerKind::monoSpeaker)}},
        {"L R C Lfe Ls Rs", 6, {L, R, C, Lfe, Ls, Rs}},
        {"L C R Ls Rs LFE", 6, {L, C, R, Ls, Rs, Lfe}},
        {"L R", 1, {}},
        {"", 2, {}},
        {"L  R", 2, {}},
        {"L  R", 3, {L, at(0, 0, 0, kUnknown), R}},
        {"L R Ls Rs Sl Sr ", 6, {}},
        {"L R S", 3, {L, R, at(0, 0, 0, kOrdinary)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" with " << c.channels);
        const auto configuration = kelm::plugin::buildChannelConfiguration(c.text, c.channels, 96000.0);
        EXPECT_EQ(configuration.numChannels, c.channels);
        EXPECT_EQ(configuration.sampleRate, 96000.0);
        // The default is taken from the constructor, so this checks that the fall-back equals it
        // and does not fix which positions it holds.
        const auto expected =
            c.expected.empty() ? ChannelConfiguration(c.channels, 96000.0).speakers : c.expected;
        EXPECT_TRUE(configuration.speakers == expected);
    }
}

TEST(ChannelPairsTest, OrderOfTheThirtySix)
{
    const auto& pairs = kelm::plugin::kChannelPairs;
    // The equal pairs come first, stereo leading, then the pairs with more outputs than inputs,
    // ordered by outputs and then by inputs. With 1 to 8 channels a side that makes 8 + 28 = 36,
    // ending at 7 in and 8 out.
    const std::pair<int, int> first[] = {{2, 2}, {1, 1}, {6, 6}, {8, 8}, {4, 4}, {3, 3},
                                         {5, 5}, {7, 7}, {1, 2}, {1, 3}, {2, 3}, {1, 4}};
    for (size_t i = 0; i < std::size(first); ++i)
    {
        EXPECT_EQ(pairs[i].inputs, first[i].first) << i;
        EXPECT_EQ(pairs[i].outputs, first[i].second) << i;
    }
    EXPECT_EQ(pairs.back().inputs, 7);
    EXPECT_EQ(pairs.back().outputs, 8);
    // Refused are fewer outputs than inputs, no inputs, and a ninth output.
    EXPECT_FALSE(kelm::plugin::isSupportedChannelPair(2, 1));
    EXPECT_FALSE(kelm::plugin::isSupportedChannelPair(0, 2));
    EXPECT_FALSE(kelm::plugin::isSupportedChannelPair(8, 9));
}

} // namespace
