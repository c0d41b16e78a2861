// Persistence through the product processor: the chunk, undo/redo/A-B, presets and programs, settings,
// translations and help, with the real engine behind the parameters.
#include "chunk_builder.h"
#include "product_fixture.h"

#include "dsp/reverb/reverberation_parameters.h"

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

namespace juce
{
// One step of the framework's message loop (Linux): the test runs the loop by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

using Params = kelm::audio::ReverbParameters;

std::vector<float> valuesOf(BasePlugInProcessor& processor)
{
    std::vector<float> values;
    for (int i = 0; i < Params::NumParameters; ++i)
        values.push_back(processor.getDspProcessor()->getParameter(i));
    return values;
}

std::vector<float> defaults()
{
    std::vector<float> values;
    for (const auto& spec : Params::rows)
        values.push_back(spec.defaultValue);
    return values;
}

void setRandomValues(BasePlugInProcessor& processor, unsigned seed)
{
    std::mt19937 random(seed);
    for (int i = 0; i < Params::NumParameters; ++i)
    {
        const auto& spec = Params::rows[static_cast<size_t>(i)];
        processor.getDspProcessor()->setParameter(
            i, std::uniform_real_distribution<float>(spec.minimum, spec.maximum)(random), false);
    }
}

} // namespace

using ProcessorState = ProductFixture;
using ProcessorPresets = ProductFixture;
using ProcessorFiles = ProductFixture;

TEST_F(ProcessorState, ChunkOfTheStartSettingByteForByte)
{
    // No "Default hall" program: the engine's own defaults stand.
    auto processor = makeProcessor();
    EXPECT_EQ(valuesOf(*processor), defaults());
    processor->setCurrentPresetName("Default hall");
    juce::MemoryBlock block(1000, true);
    processor->getCurrentProgramStateInformation(block);
    EXPECT_EQ(block, fromHex(kDefaultHallChunk));
    juce::MemoryBlock viaState;
    processor->getStateInformation(viaState);
    EXPECT_EQ(viaState, block);
}

TEST_F(ProcessorState, RestoreAppliesEverythingAndNotifiesOnce)
{
    auto source = makeProcessor();
    setRandomValues(*source, 3);
    source->setCurrentPresetName("Somewhere");
    juce::MemoryBlock chunk;
    source->getStateInformation(chunk);

    auto target = makeProcessor();
    CountingListener a, b;
    target->addListener(&a);
    target->addListener(&b);
    target->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    EXPECT_EQ(valuesOf(*target), valuesOf(*source));
    EXPECT_EQ(target->getCurrentPresetName(), "Somewhere");
    EXPECT_EQ(a.calls, std::vector<int>{-1});
    EXPECT_EQ(b.calls, std::vector<int>{-1});

    // A refused chunk changes nothing and notifies nobody; null or negative sizes are refused too.
    const auto before = valuesOf(*target);
    auto foreign = ChunkBuilder().header(1, kelm::plugin::fourCharacterCode("ABCD")).pair(0, 5.0f).block();
    target->setStateInformation(foreign.getData(), static_cast<int>(foreign.getSize()));
    target->setStateInformation(nullptr, 245);
    target->setStateInformation(chunk.getData(), -1);
    EXPECT_EQ(valuesOf(*target), before);
    EXPECT_EQ(a.calls.size(), 1u);
    target->removeListener(&a);
    target->removeListener(&b);
}

TEST_F(ProcessorState, UndoRedoAndABRestoreValuesAndNames)
{
    auto processor = makeProcessor();
    auto* dsp = processor->getDspProcessor();
    CountingListener listener;
    processor->addListener(&listener);

    processor->undo();
    processor->redo();
    EXPECT_TRUE(listener.calls.empty()); // empty lists: nothing restored, nobody notified

    processor->setCurrentPresetName("First");
    processor->pushUndoState();
    dsp->setParameter(Params::RoomSize, 80.0f, false);
    processor->setCurrentPresetName("Second");
    processor->undo();
    EXPECT_EQ(dsp->getParameter(Params::RoomSize), 30.0f);
    EXPECT_EQ(processor->getCurrentPresetName(), "First");
    EXPECT_EQ(processor->getStateHistory().getNumUndoStates(), 0);
    EXPECT_EQ(processor->getStateHistory().getNumRedoStates(), 1);
    processor->redo();
    EXPECT_EQ(dsp->getParameter(Params::RoomSize), 80.0f);
    EXPECT_EQ(processor->getCurrentPresetName(), "Second");
    EXPECT_EQ(listener.calls, (std::vector<int>{-1, -1}));

    processor->swapABSettings(); // empty slot: stores the shown settings only
    EXPECT_EQ(dsp->getParameter(Params::RoomSize), 80.0f);
    dsp->setParameter(Params::RoomSize, 10.0f, false);
    processor->swapABSettings();
    EXPECT_EQ(dsp->getParameter(Params::RoomSize), 80.0f);
    processor->swapABSettings();
    EXPECT_EQ(dsp->getParameter(Params::RoomSize), 10.0f);
    processor->copyABSettings();
    processor->swapABSettings();
    EXPECT_EQ(dsp->getParameter(Params::RoomSize), 10.0f);
    processor->removeListener(&listener);
}

TEST_F(ProcessorPresets, WriterMatchesTheExpectedFileAndReadsBackExactly)
{
    auto processor = makeProcessor();
    processor->getDspProcessor()->setParameter(Params::ReverbTime, 2.3f, false);
    const auto file = root.getChildFile("Export me.xml");
    ASSERT_TRUE(processor->savePresetFile(file));
    EXPECT_EQ(processor->getCurrentPresetName(), "Export me");
    juce::MemoryBlock written, expected;
    file.loadFileAsData(written);
    juce::File(KQ_PERSISTENCE_TEST_DATA).getChildFile("quellarin_preset.xml").loadFileAsData(expected);
    EXPECT_EQ(written.toString(), expected.toString());
    EXPECT_EQ(written, expected);

    // Save then load is exact, bit for bit.
    setRandomValues(*processor, 11);
    const auto saved = valuesOf(*processor);
    ASSERT_TRUE(processor->savePresetFile(file));
    setRandomValues(*processor, 12);
    ASSERT_TRUE(processor->loadPresetFile(file));
    EXPECT_EQ(0, std::memcmp(valuesOf(*processor).data(), saved.data(), saved.size() * sizeof(float)));

    // A failed write leaves the name and reports false.
    processor->setCurrentPresetName("Kept");
    EXPECT_FALSE(processor->savePresetFile(root.getChildFile("absent/x.xml")));
    EXPECT_EQ(processor->getCurrentPresetName(), "Kept");
}

TEST_F(ProcessorPresets, LoadingRules)
{
    auto processor = makeProcessor();
    auto* dsp = processor->getDspProcessor();
    CountingListener listener;
    HostRecorder host;
    processor->addListener(&listener);
    processor->addListener(&host);

    // Unnamed parameters return to their defaults; a missing value reads 0 (clamped into the range); a later
    // duplicate wins and the host hears of both; protected parameters keep their values.
    setRandomValues(*processor, 5);
    processor->setPresetProtectedParameters({0, 1, 23});
    const auto protectedBefore =
        std::vector<float>{dsp->getParameter(0), dsp->getParameter(1), dsp->getParameter(23)};
    const auto file = root.getChildFile("Mixed.xml");
    ProductFixture::writePreset(file,
                                "<Parameter id=\"7\" value=\"40\"/><Parameter id=\"7\" value=\"45\"/>"
                                "<Parameter id=\"2\"/><Parameter id=\"0\" value=\"5\"/>"
                                "<Parameter id=\"26\" value=\"5\"/><Parameter id=\"-1\" value=\"5\"/>"
                                "<Parameter id=\"3abc\" value=\"50\"/><Parameter id=\"9\" value=\"nan\"/>"
                                "<Parameter id=\"10\" value=\"1e300\"/>");
    ASSERT_TRUE(processor->loadPresetFile(file));
    auto expected = defaults();
    expected[7] = 45.0f;
    expected[2] = 0.1f;
    expected[3] = 50.0f;
    expected[0] = protectedBefore[0];
    expected[1] = protectedBefore[1];
    expected[23] = protectedBefore[2];
    expected[10] = 100.0f; // beyond the float range: saturates, then the range clamps
    EXPECT_EQ(valuesOf(*processor), expected);
    EXPECT_EQ(processor->getCurrentPresetName(), "Mixed");
    EXPECT_EQ(listener.calls, std::vector<int>{-1});
    EXPECT_EQ(std::count(host.indices.begin(), host.indices.end(), 7), 2);

    // Nothing applies from a file that is not a preset.
    listener.calls.clear();
    const auto beforeBad = valuesOf(*processor);
    const auto bad = root.getChildFile("Bad.xml");
    bad.replaceWithText("<Preset><Parameter id=\"7\" value=\"1\"/></Preset>");
    EXPECT_FALSE(processor->loadPresetFile(bad));
    EXPECT_FALSE(processor->loadPresetFile(root.getChildFile("absent.xml")));
    EXPECT_EQ(valuesOf(*processor), beforeBad);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(processor->getCurrentPresetName(), "Mixed");

    // An empty settings element returns every unprotected parameter to its default.
    processor->setPresetProtectedParameters({});
    setRandomValues(*processor, 6);
    ProductFixture::writePreset(file, "");
    EXPECT_TRUE(processor->loadPresetFile(file));
    EXPECT_EQ(valuesOf(*processor), defaults());
    processor->removeListener(&listener);
    processor->removeListener(&host);
}

TEST_F(ProcessorPresets, ProgramsOfBothFoldersAndTheStartProgram)
{
    ProductFixture::writePreset(factoryFolder().getChildFile("B.xml"), "<Parameter id=\"7\" value=\"11\"/>");
    ProductFixture::writePreset(factoryFolder().getChildFile("a.xml"), "<Parameter id=\"7\" value=\"12\"/>");
    ProductFixture::writePreset(factoryFolder().getChildFile("X/C.xml"),
                                "<Parameter id=\"7\" value=\"13\"/>");
    ProductFixture::writePreset(factoryFolder().getChildFile("X/Y/Deep.xml"), "");
    ProductFixture::writePreset(userFolder().getChildFile("Default hall.xml"),
                                "<Parameter id=\"7\" value=\"66\"/>");

    auto processor = makeProcessor();
    ASSERT_EQ(processor->getNumPrograms(), 4);
    const char* names[] = {"a", "B", "C", "Default hall"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(processor->getProgramName(i), names[i]);
    EXPECT_EQ(processor->getProgramName(4), "");
    // The constructor selects "Default hall".
    EXPECT_EQ(processor->getCurrentProgram(), 3);
    EXPECT_EQ(processor->getCurrentPresetName(), "Default hall");
    EXPECT_EQ(processor->getDspProcessor()->getParameter(Params::RoomSize), 66.0f);
    const auto tree = processor->getPresetTree();
    EXPECT_EQ(tree.getChild(0).getChild(0)["Name"].toString(), "X");
    EXPECT_EQ(static_cast<int>(tree.getChild(0).getChild(0).getChild(0)["Index"]), 2);
    EXPECT_EQ(processor->getUserPresetDirectory(), userFolder());

    // A program outside the list is stored, loads nothing and still notifies once.
    CountingListener listener;
    processor->addListener(&listener);
    processor->setCurrentProgram(99);
    EXPECT_EQ(processor->getCurrentProgram(), 99);
    EXPECT_EQ(processor->getDspProcessor()->getParameter(Params::RoomSize), 66.0f);
    EXPECT_EQ(listener.calls, std::vector<int>{-1});

    // Export into the user folder, then the rebuilt list holds it.
    ASSERT_TRUE(processor->savePresetFile(userFolder().getChildFile("Mine.xml")));
    processor->rebuildPresetTree();
    EXPECT_EQ(processor->getNumPrograms(), 5);
    EXPECT_EQ(processor->getProgramName(4), "Mine");
    EXPECT_EQ(processor->getCurrentProgram(), 99);
    processor->removeListener(&listener);
}

TEST_F(ProcessorPresets, ProgramChangeRightAfterARestoreIsIgnored)
{
    ProductFixture::writePreset(factoryFolder().getChildFile("Room.xml"),
                                "<Parameter id=\"7\" value=\"77\"/>");
    auto processor = makeProcessor();
    juce::MemoryBlock chunk;
    processor->getStateInformation(chunk);

    // The time of the restore is recorded even for a refused chunk.
    const juce::uint8 junk[15] = {};
    juce::MemoryBlock refused(junk, sizeof(junk));
    for (const juce::MemoryBlock* block : {&chunk, &refused})
    {
        processor->getDspProcessor()->setParameter(Params::RoomSize, 30.0f, false);
        processor->setStateInformation(block->getData(), static_cast<int>(block->getSize()));
        now += 150;
        processor->setCurrentProgram(0);
        EXPECT_EQ(processor->getDspProcessor()->getParameter(Params::RoomSize), 30.0f);
        now += 100;
        processor->setCurrentProgram(0);
        EXPECT_EQ(processor->getDspProcessor()->getParameter(Params::RoomSize), 77.0f);
    }
    // The counter wraps: the difference is taken modulo 2^32.
    now = 0xFFFFFFF0u;
    processor->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    now += 100;
    processor->setCurrentProgram(0);
    EXPECT_EQ(processor->getDspProcessor()->getParameter(Params::RoomSize), 30.0f);
    now += 300;
    processor->setCurrentProgram(0);
    EXPECT_EQ(processor->getDspProcessor()->getParameter(Params::RoomSize), 77.0f);
}

TEST_F(ProcessorPresets, ResetProgramAndWrapperFolders)
{
    ProductFixture::writePreset(factoryFolder().getChildFile("reset.xml"), "");
    ProductFixture::writePreset(factoryFolder().getChildFile("Hall.xml"), "");
    {
        // Sorted listing: Hall 0, reset 1; the reset program is the start program and names the preset.
        auto processor = makeProcessor();
        EXPECT_EQ(processor->getCurrentProgram(), 1);
        EXPECT_EQ(processor->getCurrentPresetName(), "reset");
    }
    {
        // Under the AAX wrapper the factory folder is Resources/Presets beside the module folder: missing
        // here.
        ProductFixture::writePreset(userFolder().getChildFile("U.xml"), "");
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
        auto processor = makeProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ(processor->getNumPrograms(), 1);
        EXPECT_EQ(processor->getProgramName(0), "U");
    }
}

TEST_F(ProcessorFiles, SettingsUserFolderTranslationAndHelp)
{
    // A settings file beside the module names the user folder; that folder is used as it is, not created.
    const auto configured = root.getChildFile("elsewhere/Presets");
    {
        juce::PropertiesFile seed(root.getChildFile("lib/Quellarin1.prop"),
                                  kelm::plugin::makeSettingsOptions({"Quellarin", "Quellarin", "1.6.2"}));
        seed.setValue("UserPresetDirectory", configured.getFullPathName());
    }
    paths->displayLanguage = "de-DE";
    root.getChildFile("lib/Quellarin_de.loc")
        .replaceWithText(
            juce::String::fromUTF8("language: German\ncountries: de\n\"User presets\" = \"Benutzer\"\n"));
    root.getChildFile("lib/Quellarin_en.chm").create();

    auto processor = makeProcessor();
    EXPECT_EQ(processor->getSettingsFile()->getFile(), root.getChildFile("lib/Quellarin1.prop"));
    EXPECT_EQ(processor->getUserPresetDirectory(), configured);
    EXPECT_FALSE(configured.exists());
    EXPECT_EQ(juce::translate("User presets"), "Benutzer");

    paths->displayLanguage = "fr-FR";
    processor->showHelp();
    ASSERT_EQ(launcher->requests.size(), 1);
    EXPECT_EQ(launcher->requests[0],
              root.getChildFile("lib/Quellarin_en.chm").getFullPathName() + "::/Quellarin.html");
}

TEST_F(ProcessorFiles, DefaultSettingsFileAndUserFolder)
{
    // An empty "UserPresetDirectory" is as good as none: the default user folder is used and created.
    {
        juce::PropertiesFile seed(root.getChildFile("config/Kelm/Quellarin1.prop"),
                                  kelm::plugin::makeSettingsOptions({"Quellarin", "Quellarin", "1.6.2"}));
        seed.setValue("UserPresetDirectory", "");
        seed.setValue("ThemeId", 1);
    }
    auto processor = makeProcessor();
    EXPECT_EQ(processor->getSettingsFile()->getIntValue("ThemeId"), 1);
    EXPECT_EQ(processor->getUserPresetDirectory(), userFolder());
    EXPECT_EQ(processor->getSettingsFile()->getFile(), root.getChildFile("config/Kelm/Quellarin1.prop"));
    EXPECT_TRUE(userFolder().isDirectory());
    EXPECT_EQ(processor->getSettingsFile()->getValue("UserPresetDirectory"), "");
}

TEST_F(ProcessorFiles, SettingChangedRightBeforeTheHostDeletesTheProcessorOnItsOwnThreadIsKept)
{
    // The change is still waiting for the file's save timer when a host thread deletes the processor, while
    // the message thread keeps running its loop (as the framework's own message thread does in a host). No
    // framework assertion may fire (the test run fails on one) and the setting must be on disk.
    auto processor = makeProcessor();
    processor->getSettingsFile()->setValue("ThemeId", 1);
    std::atomic<bool> deleted{false};
    std::thread host(
        [&]
        {
            processor.reset();
            deleted = true;
        });
    while (!deleted)
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        juce::Thread::sleep(1);
    }
    host.join();
    EXPECT_EQ(makeProcessor()->getSettingsFile()->getIntValue("ThemeId"), 1);
}
