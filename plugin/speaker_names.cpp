/*
 * Turns a bus layout into a text of speaker names, and such a text back into the positions the
 * engine routes by. speakerArrangementText names each channel through tableName;
 * buildChannelConfiguration splits the text and looks each name up in kSpeakers through
 * parseSpeakerName. The two directions share only the spelling of the names, so a name that
 * tableName returns must also stand in kSpeakers, or its channel would come back as unrecognised.
 * A 5.1 layout, for example, becomes "L R C Lfe Ls Rs".
 */
#include "speaker_names.h"

#include <array>

namespace
{

using kelm::audio::SpeakerKind;
using kelm::audio::SpeakerPosition;

// x runs from -1 at the left to 1 at the right, y from -1 at the rear to 1 at the front, and z is
// 1 for the top speakers, else 0. M and C share a position and differ only in kind.
struct NamedSpeaker
{
    const char* name;
    float x;
    float y;
    float z;
    SpeakerKind kind;
};

// S, Cs and Tfc deliberately sit at the centre and the top centre rather than where their neighbours
// suggest: moving them would change how existing sessions are routed.
constexpr std::array<NamedSpeaker, 26> kSpeakers{{
    {"M", 0.0f, 1.0f, 0.0f, SpeakerKind::monoSpeaker},
    {"L", -1.0f, 1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"R", 1.0f, 1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"C", 0.0f, 1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Ls", -1.0f, -1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Rs", 1.0f, -1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Lc", -0.5f, 1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Rc", 0.5f, 1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"S", 0.0f, 0.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Cs", 0.0f, 0.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Sl", -1.0f, 0.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Sr", 1.0f, 0.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Lss", -1.0f, 0.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Rss", 1.0f, 0.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Lsr", -1.0f, -1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Rsr", 1.0f, -1.0f, 0.0f, SpeakerKind::ordinarySpeaker},
    {"Tm", 0.0f, 0.0f, 1.0f, SpeakerKind::ordinarySpeaker},
    {"Tfl", -1.0f, 1.0f, 1.0f, SpeakerKind::ordinarySpeaker},
    {"Tfc", 0.0f, 0.0f, 1.0f, SpeakerKind::ordinarySpeaker},
    {"Tfr", 1.0f, 1.0f, 1.0f, SpeakerKind::ordinarySpeaker},
    {"Trl", -1.0f, -1.0f, 1.0f, SpeakerKind::ordinarySpeaker},
    {"Trc", 0.0f, -1.0f, 1.0f, SpeakerKind::ordinarySpeaker},
    {"Trr", 1.0f, -1.0f, 1.0f, SpeakerKind::ordinarySpeaker},
    {"Lfe", 0.0f, 1.0f, 0.0f, SpeakerKind::lfeSpeaker},
    {"Lfe1", -1.0f, 1.0f, 0.0f, SpeakerKind::lfeSpeaker},
    {"Lfe2", 1.0f, 1.0f, 0.0f, SpeakerKind::lfeSpeaker},
}};

SpeakerPosition position(float x, float y, float z, SpeakerKind kind)
{
    SpeakerPosition p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.kind = kind;
    p.w = -1.0f;
    return p;
}

// The table's name for a framework channel type; null for a type the table has no name for.
const char* tableName(juce::AudioChannelSet::ChannelType type)
{
    using CS = juce::AudioChannelSet;
    switch (type)
    {
    case CS::left:
        return "L";
    case CS::right:
        return "R";
    case CS::centre:
        return "C";
    // The first LFE channel becomes Lfe, placed at the front centre, and not Lfe1, placed at the
    // front left, even when the layout also has an LFE2.
    case CS::LFE:
        return "Lfe";
    case CS::LFE2:
        return "Lfe2";
    case CS::leftSurround:
        return "Ls";
    case CS::rightSurround:
        return "Rs";
    case CS::leftCentre:
        return "Lc";
    case CS::rightCentre:
        return "Rc";
    case CS::centreSurround:
        return "Cs";
    // Lss and Rss hold the same positions and kind in kSpeakers, so they are understood when read
    // but not written.
    case CS::leftSurroundSide:
        return "Sl";
    case CS::rightSurroundSide:
        return "Sr";
    case CS::leftSurroundRear:
        return "Lsr";
    case CS::rightSurroundRear:
        return "Rsr";
    case CS::topMiddle:
        return "Tm";
    case CS::topFrontLeft:
        return "Tfl";
    case CS::topFrontCentre:
        return "Tfc";
    case CS::topFrontRight:
        return "Tfr";
    case CS::topRearLeft:
        return "Trl";
    case CS::topRearCentre:
        return "Trc";
    case CS::topRearRight:
        return "Trr";
    default:
        return nullptr;
    }
}

} // namespace

SpeakerPosition parseSpeakerName(const juce::String& name)
{
    // The first match wins, so entries must differ by more than case.
    for (const auto& speaker : kSpeakers)
        if (name.equalsIgnoreCase(speaker.name))
            return position(speaker.x, speaker.y, speaker.z, speaker.kind);
    return position(0.0f, 0.0f, 0.0f, SpeakerKind::unrecognisedSpeaker);
}

namespace kelm::plugin
{

juce::String speakerArrangementText(const juce::AudioChannelSet& layout)
{
    // The empty text splits into no names, so buildChannelConfiguration falls back to the default
    // layout for a bus that has channels.
    if (layout.isDisabled() || layout.isDiscreteLayout())
        return {};
    // The framework calls the channel of a mono bus "centre"; for the engine it is a mono source, which it
    // sends to both front speakers.
    if (layout == juce::AudioChannelSet::mono())
        return "M";

    juce::StringArray names;
    for (const auto type : layout.getChannelTypes())
    {
        const char* name = tableName(type);
        // A type without a table name still adds an entry: dropping it would make the count differ
        // from the channel count and lose the positions of all the other channels too.
        names.add(name != nullptr ? juce::String(name)
                                  : juce::AudioChannelSet::getAbbreviatedChannelTypeName(type));
    }
    return names.joinIntoString(" ");
}

kelm::audio::ChannelConfiguration buildChannelConfiguration(const juce::String& text, int numChannels,
                                                            double sampleRate)
{
    juce::StringArray names;
    // "L  R" with two blanks gives three names, the middle one empty: two channels then get the
    // default layout, while three channels get an unrecognised speaker in the middle.
    names.addTokens(text, " ", "");
    if (names.size() != numChannels)
        return kelm::audio::ChannelConfiguration(numChannels, sampleRate);

    kelm::audio::ChannelConfiguration configuration(numChannels, sampleRate);
    for (int i = 0; i < numChannels; ++i)
        configuration.speakers[static_cast<size_t>(i)] = parseSpeakerName(names[i]);
    return configuration;
}

} // namespace kelm::plugin
