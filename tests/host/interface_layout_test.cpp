// The records of the interface at the byte offsets of its published x86-64 binary layout. A field out of
// place would pass the compiler and corrupt every call across the module boundary.
#include "vst2_interface.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{

// The type and member names go into the failure message as text, since two unequal offsets alone
// would not tell which field moved.
#define KQ_EXPECT_AT(type, member, offset)                                                                   \
    EXPECT_EQ(offsetof(Vst2::type, member), offset) << #type "::" #member

TEST(Vst2InterfaceLayout, EffectRecord)
{
    // Pointers take eight bytes here: processDoubleReplacing at 128 ends at 136, so only the size
    // check covers the remaining 56 bytes up to 192.
    EXPECT_EQ(sizeof(Vst2::AEffect), 192u);
    KQ_EXPECT_AT(AEffect, dispatcher, 8u);
    KQ_EXPECT_AT(AEffect, numPrograms, 40u);
    KQ_EXPECT_AT(AEffect, flags, 56u);
    KQ_EXPECT_AT(AEffect, resvd1, 64u);
    KQ_EXPECT_AT(AEffect, initialDelay, 80u);
    KQ_EXPECT_AT(AEffect, ioRatio, 92u);
    KQ_EXPECT_AT(AEffect, object, 96u);
    KQ_EXPECT_AT(AEffect, uniqueID, 112u);
    KQ_EXPECT_AT(AEffect, version, 116u);
    KQ_EXPECT_AT(AEffect, processReplacing, 120u);
    KQ_EXPECT_AT(AEffect, processDoubleReplacing, 128u);
}

TEST(Vst2InterfaceLayout, ExchangedRecords)
{
    EXPECT_EQ(sizeof(Vst2::VstSpeakerProperties), 112u);
    // An eight-byte header followed by eight speaker records: 8 + 8 * 112 = 904 bytes.
    EXPECT_EQ(sizeof(Vst2::VstSpeakerArrangement), 8u + 8u * 112u);
    KQ_EXPECT_AT(VstSpeakerProperties, name, 16u);
    KQ_EXPECT_AT(VstSpeakerProperties, type, 80u);
    EXPECT_EQ(sizeof(Vst2::VstPinProperties), 128u);
    KQ_EXPECT_AT(VstPinProperties, arrangementType, 68u);
    KQ_EXPECT_AT(VstPinProperties, shortLabel, 72u);
    EXPECT_EQ(sizeof(Vst2::VstTimeInfo), 88u);
    KQ_EXPECT_AT(VstTimeInfo, timeSigNumerator, 64u);
    // The flags start four bytes before the end of the record, 84 + 4 = 88, so a field added after
    // them would fail the size check.
    KQ_EXPECT_AT(VstTimeInfo, flags, 84u);
    EXPECT_EQ(sizeof(Vst2::VstMidiEvent), 32u);
    KQ_EXPECT_AT(VstMidiEvent, midiData, 24u);
    EXPECT_EQ(sizeof(Vst2::VstMidiSysexEvent), 48u);
    KQ_EXPECT_AT(VstMidiSysexEvent, sysexDump, 32u);
    // Only the start of the pointer array is checked, because the number of events varies from
    // call to call.
    KQ_EXPECT_AT(VstEvents, events, 16u);
    EXPECT_EQ(sizeof(Vst2::ERect), 8u);
}

} // namespace
