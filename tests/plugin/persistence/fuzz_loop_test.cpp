// Seeded mutation loops over valid chunks and preset documents: whatever the bytes, the readers must not
// crash, hang or leave a parameter that is not finite or outside its range. (The sanitizer configuration
// runs the same readers under libFuzzer as well.)
#include "chunk_builder.h"
#include "fake_dsp.h"
#include "mutation.h"

#include "plugin/preset_file.h"
#include "plugin/product_files.h"
#include "plugin/safe_text.h"
#include "plugin/state_chunk.h"

#include <gtest/gtest.h>

namespace
{

// Three loops each take a valid input, damage a fresh copy of it every round and hand the result
// to a reader: state chunks, preset XML, then translation text together with a settings file. In
// the first two the values end up in a FakeDsp, whose range check must hold after each input that
// was read. Every loop has its own fixed seed, so a reported iteration can be reached again by
// rerunning the test. Counts at the end demand that enough damaged inputs were still readable.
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
    // The row's position becomes its id. Each value sits at its parameter's maximum, so one
    // changed digit can push it out of range and put the clamping to work.
    for (const auto& spec : kelm::audio::ReverbParameters::rows)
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
    // One instance serves the whole loop, so each chunk is read over the values left by earlier
    // ones.
    FakeDsp dsp;
    juce::String name;
    int accepted = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto data = mutator.mutate(valid);
        // With false the stream only refers to the bytes, so data has to outlive it.
        juce::MemoryInputStream in(data, false);
        accepted += kelm::plugin::readStateChunk(in, kCode, dsp, {}, name) ? 1 : 0;
        // Checked after refused chunks too: a refusal must not leave a bad value behind either.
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
        // A new instance per document, so a failure depends on this document alone.
        FakeDsp dsp;
        // Ids come from damaged text and FakeDsp throws on an unknown index, so they are filtered
        // first. The cast to int follows the bounds test and cannot change the id.
        for (const auto& s : *settings)
            if (s.id >= 0 && s.id < FakeDsp::kCount)
                dsp.setParameter(static_cast<int>(s.id), kelm::plugin::narrowPresetValue(s.value), false);
        ASSERT_TRUE(dsp.allFiniteAndInRange()) << "iteration " << i;
    }
    // More than one document in ten must still parse, or the range check above would hardly run.
    EXPECT_GT(documents, 500);
}

TEST(FuzzLoop, TranslationAndSettingsFiles)
{
    const juce::String translation =
        juce::String::fromUTF8("language: German\ncountries: de at\n"
                               "\"Factory presets\" = \"Werksvoreinstellungen\"\n"
                               "\"A \\\"quoted\\\" text\" = \"Ein Text\"\n");
    // The block holds the text without a terminating zero, which is why the decoder below is given
    // the size.
    const juce::MemoryBlock translationBytes(translation.toRawUTF8(), translation.getNumBytesAsUTF8());
    const juce::String settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"ThemeId\" val=\"1\"/>\n"
                                  "  <VALUE name=\"UserPresetDirectory\" val=\"/tmp/x\"/>\n</PROPERTIES>\n";
    const juce::MemoryBlock settingsBytes(settings.toRawUTF8(), settings.getNumBytesAsUTF8());

    kelm::platform::FixedSystemPaths paths;
    const auto root = juce::File::createTempFile("settingsfuzz");
    paths.moduleFile = root.getChildFile("lib/Quellarin.so");
    paths.settingsParent = root.getChildFile("config");
    const auto settingsFile = root.getChildFile("config/Kelm/Quellarin1.prop");
    // The folder must exist before the loop writes into it. The path has to match the one
    // openSettingsFile derives from settingsParent, otherwise the damaged files are never read and
    // the ThemeId count ends on one of its bounds.
    settingsFile.getParentDirectory().createDirectory();

    // Liveness: the mutations must reach both sides of each reader (some entries still read, some lost or
    // refused), or the loop tests nothing.
    int translationsKept = 0, themesRead = 0;
    Mutator mutator(77);
    for (int i = 0; i < 500; ++i)
    {
        const auto text = mutator.mutate(translationBytes);
        if (auto mappings =
                kelm::plugin::readTranslationText(kelm::plugin::decodeUtf8(text.getData(), text.getSize())))
        {
            // translate() returns the key itself when an entry is missing, so only a surviving
            // entry adds one.
            translationsKept += mappings->translate("Factory presets") == "Werksvoreinstellungen";
            mappings->getLanguageName();
        }

        const auto bytes = mutateXml(mutator, settingsBytes);
        settingsFile.replaceWithData(bytes.getData(), bytes.getSize());
        auto file = kelm::plugin::openSettingsFile(paths, {"Quellarin", "Quellarin", "1.6.2"});
        // Even a damaged settings file must yield an object; only its values may be lost.
        ASSERT_NE(file, nullptr) << "iteration " << i;
        themesRead += file->getIntValue("ThemeId") == 1;
        // The result does not matter here, the call only has to return.
        file->getValue("UserPresetDirectory");
    }
    root.deleteRecursively();
    EXPECT_GT(translationsKept, 0);
    // A count of 500 would mean that no mutation ever harmed the entry.
    EXPECT_LT(translationsKept, 500);
    EXPECT_GT(themesRead, 0);
    EXPECT_LT(themesRead, 500);
}
