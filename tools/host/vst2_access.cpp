/*
 * Reaches the raw VST 2.4 effect record behind a JUCE plug-in and talks to it through its
 * dispatcher. Channel counts are turned into speaker arrangement records from one table, offered
 * to the plug-in, and its own answer is read back as types and counts.
 */
#include "vst2_access.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kelm::host
{
namespace
{

// Layouts with fewer than eight channels leave the remaining speaker entries zero.
struct CanonicalLayout
{
    int type;
    std::array<int, 8> speakers;
};

// Index = channel count - 1. The same arrangements JUCE's host sends for its canonical channel sets, so
// what this tool negotiates is what JUCE repeats when it prepares the plug-in.
const std::array<CanonicalLayout, 8> kCanonical{{
    {Vst2::kSpeakerArrMono, {Vst2::kSpeakerC}},
    {Vst2::kSpeakerArrStereo, {Vst2::kSpeakerL, Vst2::kSpeakerR}},
    {Vst2::kSpeakerArr30Cine, {Vst2::kSpeakerL, Vst2::kSpeakerR, Vst2::kSpeakerC}},
    {Vst2::kSpeakerArr40Music, {Vst2::kSpeakerL, Vst2::kSpeakerR, Vst2::kSpeakerLs, Vst2::kSpeakerRs}},
    {Vst2::kSpeakerArr50,
     {Vst2::kSpeakerL, Vst2::kSpeakerR, Vst2::kSpeakerC, Vst2::kSpeakerLs, Vst2::kSpeakerRs}},
    {Vst2::kSpeakerArr51,
     {Vst2::kSpeakerL, Vst2::kSpeakerR, Vst2::kSpeakerC, Vst2::kSpeakerLfe, Vst2::kSpeakerLs,
      Vst2::kSpeakerRs}},
    {Vst2::kSpeakerArr70Music,
     {Vst2::kSpeakerL, Vst2::kSpeakerR, Vst2::kSpeakerC, Vst2::kSpeakerLs, Vst2::kSpeakerRs, Vst2::kSpeakerSl,
      Vst2::kSpeakerSr}},
    {Vst2::kSpeakerArr71Music,
     {Vst2::kSpeakerL, Vst2::kSpeakerR, Vst2::kSpeakerC, Vst2::kSpeakerLfe, Vst2::kSpeakerLs,
      Vst2::kSpeakerRs, Vst2::kSpeakerSl, Vst2::kSpeakerSr}},
}};

// An arrangement record with room for `channels` speakers (the declared array holds eight).
class ArrangementStorage
{
  public:
    // The block is never smaller than the declared record, so eight speakers are the minimum; 10
    // channels get room for ten. All bytes start at zero, which leaves the fields not set here
    // zero. Beyond eight channels the table has no entry, so the speaker types are zero too.
    explicit ArrangementStorage(int channels)
        : bytes(offsetof(Vst2::VstSpeakerArrangement, speakers) +
                    sizeof(Vst2::VstSpeakerProperties) * static_cast<size_t>(channels < 8 ? 8 : channels),
                std::byte{0})
    {
        auto& arrangement = get();
        arrangement.numChannels = channels;
        arrangement.type = arrangementTypeForChannels(channels);
        for (int c = 0; c < channels; ++c)
            arrangement.speakers[c].type =
                channels <= 8 ? kCanonical[static_cast<size_t>(channels - 1)].speakers[static_cast<size_t>(c)]
                              : 0;
    }

    Vst2::VstSpeakerArrangement& get()
    {
        return *reinterpret_cast<Vst2::VstSpeakerArrangement*>(bytes.data());
    }

  private:
    // Storage from operator new is aligned for every member of the record.
    std::vector<std::byte> bytes;
};

} // namespace

// JUCE calls the visitor back during getExtensions, and only for a VST instance, so the pointer is
// settled when that call returns. The plug-in still owns the record, which must not be used after
// the instance is gone.
Vst2::AEffect* effectOf(juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVSTClient(const VSTClient& client) override
        {
            effect = reinterpret_cast<Vst2::AEffect*>(client.getAEffectPtr());
        }
        Vst2::AEffect* effect = nullptr;
    } visitor;
    plugin.getExtensions(visitor);
    return visitor.effect;
}

Vst2::VstIntPtr dispatch(Vst2::AEffect& effect, int opcode, int index, Vst2::VstIntPtr value, void* ptr,
                         float opt)
{
    return effect.dispatcher(&effect, opcode, index, value, ptr, opt);
}

// The highest byte comes first: 0x41424344 gives "ABCD", while 5 contains zero bytes and gives
// "5". Bytes above 0x7e fail the test whether char is signed or not, since as signed values they
// are negative or 0x7f.
juce::String fourCharCode(int code)
{
    const auto u = static_cast<unsigned>(code);
    const char chars[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                           static_cast<char>(u)};
    for (char ch : chars)
        if (ch < 0x20 || ch > 0x7e)
            return juce::String(code);
    return juce::String(chars, 4);
}

int arrangementTypeForChannels(int channels)
{
    if (channels <= 0)
        return Vst2::kSpeakerArrEmpty;
    if (channels > 8)
        return Vst2::kSpeakerArrUserDefined;
    return kCanonical[static_cast<size_t>(channels - 1)].type;
}

// The input record travels as an integer in the value argument and the output record as the
// pointer argument. Both belong to this function and live only until it returns.
bool offerSpeakerArrangement(Vst2::AEffect& effect, int inputs, int outputs)
{
    ArrangementStorage in(inputs);
    ArrangementStorage out(outputs);
    return dispatch(effect, Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<Vst2::VstIntPtr>(&in.get()),
                    &out.get()) != 0;
}

// The plug-in writes the addresses of its own records into the two pointers. They start as null so
// that a non-zero reply without records still counts as no answer. Only types and counts are
// copied out, and the result is untouched on failure.
bool querySpeakerArrangement(Vst2::AEffect& effect, ArrangementPair& result)
{
    Vst2::VstSpeakerArrangement* in = nullptr;
    Vst2::VstSpeakerArrangement* out = nullptr;
    if (dispatch(effect, Vst2::effGetSpeakerArrangement, 0, reinterpret_cast<Vst2::VstIntPtr>(&in), &out) ==
            0 ||
        in == nullptr || out == nullptr)
        return false;
    result = {in->type, in->numChannels, out->type, out->numChannels};
    return true;
}

} // namespace kelm::host
