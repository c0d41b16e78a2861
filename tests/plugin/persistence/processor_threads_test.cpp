// Whole-state changes from two threads at once, as a host restoring state and changing programs on its own
// thread while the editor undoes, swaps and rebuilds the preset menu on the message thread: no deadlock, no
// crash (the sanitizer configuration watches the memory), and a sound state afterwards.
#include "product_fixture.h"

#include "dsp/reverb/reverberation_parameters.h"

#include <cmath>
#include <thread>

using ProcessorThreads = ProductFixture;

TEST_F(ProcessorThreads, HostRestoresWhileTheEditorUndoes)
{
    ProductFixture::writePreset(factoryFolder().getChildFile("Room.xml"),
                                "<Parameter id=\"7\" value=\"77\"/>");
    ProductFixture::writePreset(userFolder().getChildFile("Hall.xml"), "<Parameter id=\"2\" value=\"5\"/>");
    auto processor = makeProcessor();
    juce::MemoryBlock chunk;
    processor->getStateInformation(chunk);
    CountingListener listener;
    processor->addListener(&listener);

    constexpr int kRounds = 40;
    std::thread host(
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                processor->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
                now += 300; // past the guard, so the program change loads
                processor->setCurrentProgram(i % 3);
                const auto programs = processor->getNumPrograms();
                for (int p = 0; p < programs; ++p)
                    processor->getProgramName(p);
                processor->getCurrentPresetName();
            }
        });
    for (int i = 0; i < kRounds; ++i)
    {
        processor->pushUndoState();
        processor->getDspProcessor()->setParameter(kelm::audio::ReverbParameters::RoomSize, 10.0f + i, false);
        processor->undo();
        processor->redo();
        processor->swapABSettings();
        processor->rebuildPresetTree();
        processor->loadPresetFile(factoryFolder().getChildFile("Room.xml"));
        juce::MemoryBlock snapshot;
        processor->getStateInformation(snapshot);
    }
    host.join();
    processor->removeListener(&listener);

    EXPECT_EQ(processor->getNumPrograms(), 2);
    for (int i = 0; i < kelm::audio::ReverbParameters::NumParameters; ++i)
        EXPECT_TRUE(std::isfinite(processor->getDspProcessor()->getParameter(i)));
    EXPECT_FALSE(listener.calls.empty());
}
