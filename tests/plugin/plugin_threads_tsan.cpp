// The plug-in layer under ThreadSanitizer: the threads a host brings at once. Audio blocks on one thread,
// automation on a second, and on a third what the message thread does (an editor registering and
// unregistering as a listener, reading texts, the engine's deferred update). No race report, no non-finite
// sample, and no listener called after it unregistered.
//
// Then the real editor window on the message thread (this test's own thread, rendering nothing): its timer
// ticks and refreshes, A/B, undo and redo, the toggles and the level-protection button, slider drags and the
// preset menu, while a host thread restores states, changes programs and automates, and an audio thread
// processes.
#include "base_plug_in_processor.h"
#include "concurrent_host.h"
#include "quellarin_audio_processor.h"
#include "quellarin_editor_fixture.h"

#include "platform/environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

struct FlagListener : BasePlugInProcessor::Listener
{
    void processorStateChanged(int) override
    {
        if (!registered.load())
            ++strayCalls;
        ++calls;
    }
    std::atomic<bool> registered{false};
    std::atomic<int> strayCalls{0};
    std::atomic<int> calls{0};
};

// The product's processor in a scratch folder of its own, made as the host makes it.
struct ScratchProcessor
{
    explicit ScratchProcessor(std::function<juce::uint32()> clock = {})
        : scratch("plugin_tsan", std::move(clock))
    {
        scratch.root().getChildFile("module").createDirectory();
        created.reset(createPluginFilter());
    }
    ~ScratchProcessor() { created.reset(); }
    QuellarinAudioProcessor& get() { return dynamic_cast<QuellarinAudioProcessor&>(*created); }

    const kqtest::ScratchEnvironment scratch;
    std::unique_ptr<juce::AudioProcessor> created;
};

TEST(PluginThreads, AudioAutomationAndMessageThreadAtOnce)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    ScratchProcessor scratch;
    auto& p = scratch.get();
    p.prepareToPlay(48000.0, 256);

    FlagListener listener;
    juce::Random random(12); // the message thread's own
    const bool finite = plugin_test::processWhileAutomatingAnd(p, 300, 11,
                                                               [&]
                                                               {
                                                                   listener.registered = true;
                                                                   p.addListener(&listener);
                                                                   const auto text =
                                                                       p.getParameterText(random.nextInt(26));
                                                                   p.removeListener(&listener);
                                                                   listener.registered = false;
                                                                   p.getDspProcessor()->update();
                                                                   ASSERT_TRUE(text.isNotEmpty());
                                                               });

    EXPECT_TRUE(finite);
    EXPECT_EQ(listener.strayCalls, 0);
}

// An audio thread processing and a host thread restoring states, changing programs and automating, for as
// long as this object lives. With `programsOnly` the host only changes programs.
class HostAndAudioThreads
{
  public:
    HostAndAudioThreads(QuellarinAudioProcessor& processor, const std::vector<juce::MemoryBlock>& hostStates,
                        bool programsOnly)
        : p(onPaceClock(processor)), states(hostStates), audio([this] { processAudio(); }),
          host([this, programsOnly] { actAsHost(programsOnly); })
    {
    }
    ~HostAndAudioThreads()
    {
        stop = true;
        audio.join();
        host.join();
    }
    bool allFinite() const { return finite; }

  private:
    // The clock is set before the audio thread starts.
    static QuellarinAudioProcessor& onPaceClock(QuellarinAudioProcessor& processor)
    {
        processor.setPaceClock(plugin_test::everyBlockPaced());
        return processor;
    }
    void processAudio()
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        // Back to back, as a playing host's audio thread on the pace clock (set before the thread starts).
        while (!stop)
        {
            buffer.clear();
            buffer.setSample(0, 0, 1.0f);
            p.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 256; ++n)
                    if (!std::isfinite(buffer.getSample(c, n)))
                        finite = false;
        }
    }
    void actAsHost(bool programsOnly)
    {
        juce::Random random(7);
        while (!stop)
        {
            const int action = programsOnly ? 1 : random.nextInt(4);
            if (action == 0)
            {
                const auto& state = states[(size_t)random.nextInt((int)states.size())];
                p.setStateInformation(state.getData(), (int)state.getSize());
            }
            else if (action == 1)
            {
                p.setCurrentProgram(random.nextInt(p.getNumPrograms()));
            }
            else if (action == 2)
            {
                juce::MemoryBlock saved;
                p.getStateInformation(saved);
            }
            else
            {
                for (int i = 0; i < 8; ++i)
                    p.setParameter(random.nextInt(26), random.nextFloat());
            }
        }
    }

    QuellarinAudioProcessor& p;
    const std::vector<juce::MemoryBlock>& states;
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio;
    std::thread host;
};

TEST(PluginThreads, EditorWindowAgainstHostAndAudioThreads)
{
    using Rv = kelm::audio::ReverbParameters;
    const juce::ScopedJuceInitialiser_GUI runtime;
    // A clock far ahead at every reading: a program change right after a restore is never held back.
    std::atomic<juce::uint32> now{0};
    ScratchProcessor scratch([&now] { return now += 1000; });
    auto& p = scratch.get();
    p.setRateAndBufferSizeDetails(48000.0, 256);
    p.prepareToPlay(48000.0, 256);

    // Three user presets that differ from the defaults only in levels, pre-delay, spread and modulation, so
    // that loading one over the defaults rebuilds nothing expensive and the host changes programs often.
    juce::MemoryBlock defaults;
    p.getStateInformation(defaults);
    juce::Random values(40);
    for (int i = 0; i < 3; ++i)
    {
        for (const int index : {Rv::DryLevel, Rv::ReverbLevel, Rv::PreDelay, Rv::StereoSpread,
                                Rv::ModulationRate, Rv::ModulationDepth})
            p.setParameter(p.findParameterIndex(index), values.nextFloat());
        ASSERT_TRUE(
            p.savePresetFile(p.getUserPresetDirectory().getChildFile("P" + juce::String(i) + ".xml")));
    }
    p.rebuildPresetTree();
    ASSERT_EQ(p.getNumPrograms(), 3);
    // Three host states with every parameter somewhere else.
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 3; ++i)
    {
        for (int index = 0; index < 26; ++index)
            p.setParameter(index, values.nextFloat());
        p.getStateInformation(states.emplace_back());
    }
    p.setStateInformation(defaults.getData(), (int)defaults.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> opened(p.createEditorIfNeeded());
    auto& editor = dynamic_cast<QuellarinAudioProcessorEditor&>(*opened);
    auto& header = editor.getHeader();
    const auto click = [](juce::Button& button)
    {
        button.triggerClick();
        editor_test::pumpMessages();
    };

    // The user switches the level protection while the host changes programs.
    {
        const HostAndAudioThreads threads(p, states, true);
        for (int i = 0; i < 400; ++i)
            click(editor_test::childOf<juce::Button>(editor, "ignoreLevelsButton"));
        EXPECT_TRUE(threads.allFinite());
    }

    // Everything a user does in the window, between the window's own timer ticks, against everything the
    // host does.
    const HostAndAudioThreads threads(p, states, false);
    juce::Random random(3);
    const char* toggles[] = {"dryToggle", "reverbToggle", "earlyReflectionsToggle", "ignoreLevelsButton",
                             "lockLevelsButton"};
    const char* sliders[] = {"dryLevelSlider", "reverbLevelSlider", "roomSizeSlider", "preDelaySlider",
                             "reverbTimeSlider"};
    for (int step = 0; step < 40; ++step)
    {
        switch (random.nextInt(9))
        {
        case 0:
            editor.timerCallback();
            break;
        case 1:
            editor.updateControlsFromProcessor();
            break;
        case 2:
            click(random.nextBool() ? header.getASettingsButton() : header.getBSettingsButton());
            break;
        case 3:
            click(header.getCopyButton());
            break;
        case 4:
            click(random.nextBool() ? header.getUndoButton() : header.getRedoButton());
            break;
        case 5:
            click(editor_test::childOf<juce::Button>(editor, toggles[random.nextInt(5)]));
            break;
        case 6:
        {
            auto& slider = editor_test::childOf<juce::Slider>(editor, sliders[random.nextInt(5)]);
            slider.startedDragging();
            editor.sliderDragStarted(&slider);
            slider.setValue(slider.proportionOfLengthToValue(random.nextDouble()),
                            juce::sendNotificationSync);
            slider.stoppedDragging();
            break;
        }
        case 7:
            if (random.nextBool())
            {
                editor.createPresetMenu();
                BasePluginEditor::presetMenuItemChosen(BasePluginEditor::firstPresetId + random.nextInt(3),
                                                       &editor);
            }
            else
            {
                click(random.nextBool() ? header.getNextPresetButton() : header.getPreviousPresetButton());
            }
            break;
        default:
            editor_test::pumpMessages(5); // the window's timer ticks on its own
        }
    }
    EXPECT_TRUE(threads.allFinite());
    p.editorBeingDeleted(opened.get());
    opened.reset();
}

} // namespace
