// Seeded mutation loops over valid chunks and preset documents: whatever the bytes, the readers must not
// crash, hang or leave a parameter that is not finite or outside its range. (The sanitizer configuration
// runs the same readers under libFuzzer as well.)
#include "chunk_builder.h"
#include "fake_dsp.h"
#include "mutation.h"

#include "plugin/preset_file.h"
#include "plugin/state_chunk.h"

#include <gtest/gtest.h>

namespace
{

const juce::int32 kCode = kelm::plugin::fourCharacterCode("KQSR");

juce::MemoryBlock validChunk()
{
    FakeDsp dsp;
    juce::Array<int> indices;
    for (int i = 0; i < FakeDsp::kCount; ++i)
        indices.add(i);
    juce::MemoryOutputStream out;
    kelm::plugin::writeStateChunk(out, kCode, 0x10602, dsp, indices, "Default hall");
    return out.getMemoryBlock();
}

juce::MemoryBlock validPreset()
{
    std::vector<kelm::plugin::PresetParameterRow> rows;
    int index = 0;
    for (const auto& spec : kelm::audio::ReverbParameters::specs)
        rows.push_back({index++, spec.unit, static_cast<double>(spec.maximum), spec.name});
    juce::MemoryOutputStream out;
    kelm::plugin::makePresetElement(rows)->writeTo(out);
    return out.getMemoryBlock();
}

} // namespace

TEST(FuzzLoop, StateChunkReader)
{
    const auto valid = validChunk();
    Mutator mutator(1234);
    FakeDsp dsp;
    juce::String name;
    int accepted = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto data = mutator.mutate(valid);
        juce::MemoryInputStream in(data, false);
        accepted += kelm::plugin::readStateChunk(in, kCode, dsp, {}, name) ? 1 : 0;
        ASSERT_TRUE(dsp.allFiniteAndInRange()) << "iteration " << i;
    }
    // The loop reaches the pairs and the trailer, not only the refusals.
    EXPECT_GT(accepted, 1000);
}

TEST(FuzzLoop, PresetReader)
{
    const auto valid = validPreset();
    Mutator mutator(4321);
    int documents = 0;
    for (int i = 0; i < 5000; ++i)
    {
        const auto data = mutateXml(mutator, valid);
        const auto settings = kelm::plugin::readPresetSettings(data);
        if (!settings)
            continue;
        ++documents;
        FakeDsp dsp;
        for (const auto& s : *settings)
            if (s.id >= 0 && s.id < FakeDsp::kCount)
                dsp.setParameter(static_cast<int>(s.id), kelm::plugin::narrowPresetValue(s.value), false);
        ASSERT_TRUE(dsp.allFiniteAndInRange()) << "iteration " << i;
    }
    EXPECT_GT(documents, 500);
}
