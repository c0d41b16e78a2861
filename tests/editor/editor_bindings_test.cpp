// The editor window's control bindings: which control writes which parameter, the level locks, undo
// snapshots per user action, host highlighting and the timer's refresh.
#include "quellarin_editor_fixture.h"

#include <thread>

using namespace editor_test;

using EditorBindings = EditorFixture;

TEST_F(EditorBindings, SlidersAttachToTheirParameters)
{
    openEditor();
    struct Case
    {
        const char* name;
        int index;
        bool updateNow;
    };
    for (const auto& c :
         {Case{"dryLevelSlider", Rv::DryLevel, true}, Case{"reverbLevelSlider", Rv::ReverbLevel, true},
          Case{"earlyReflectionsLevelSlider", Rv::ERLevel, false},
          Case{"reverbTimeSlider", Rv::ReverbTime, false}, Case{"preDelaySlider", Rv::PreDelay, true},
          Case{"roomSizeSlider", Rv::RoomSize, false}, Case{"stereoSpreadSlider", Rv::StereoSpread, true},
          Case{"modulationRateSlider", Rv::ModulationRate, true},
          Case{"modulationDepthSlider", Rv::ModulationDepth, true}})
    {
        SCOPED_TRACE(c.name);
        auto& s = child<ParameterSlider>(c.name);
        EXPECT_EQ(s.getDspIndex(), c.index);
        EXPECT_EQ(s.getParameterIndex(), c.index);
        EXPECT_EQ(s.getUpdateNow(), c.updateNow);
        const auto& spec = Rv::rows[(size_t)c.index];
        EXPECT_EQ(s.getMinimum(), spec.minimum);
        EXPECT_EQ(s.getMaximum(), spec.maximum);
        EXPECT_EQ(s.getInterval(), processor->findParameterForDspIndex(c.index)->interval);
        EXPECT_NEAR(s.getValue(), param(c.index), 1e-4);
        EXPECT_EQ(editor->getControlParameterIndex(s), c.index);
    }
    EXPECT_EQ(editor->getControlParameterIndex(child("earlyReflectionsModeList")), Rv::ERType);
    EXPECT_EQ(editor->getControlParameterIndex(child("dryToggle")), -1);
}

TEST_F(EditorBindings, ModelListAndToggles)
{
    auto& reverb = processor->reverb();
    reverb.setParameter(Rv::ERType, 3.0f, false);
    reverb.setParameter(Rv::BypassLateReverb, 1.0f, false);
    openEditor();
    auto& list = child<juce::ComboBox>("earlyReflectionsModeList");
    EXPECT_EQ(list.getSelectedId(), 4);
    EXPECT_EQ(list.getText(), "Hall 2");
    EXPECT_TRUE(child<juce::ToggleButton>("dryToggle").getToggleState());
    EXPECT_FALSE(child<juce::ToggleButton>("reverbToggle").getToggleState());

    list.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(param(Rv::ERType), 0.0f);
    list.setSelectedId(11, juce::sendNotificationSync);
    EXPECT_EQ(param(Rv::ERType), 10.0f);

    auto& toggle = child<juce::ToggleButton>("reverbToggle");
    toggle.triggerClick(); // on
    pumpMessages();
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(param(Rv::BypassLateReverb), 0.0f);
    toggle.triggerClick(); // off
    pumpMessages();
    EXPECT_EQ(param(Rv::BypassLateReverb), 1.0f);
    child<juce::ToggleButton>("earlyReflectionsToggle").triggerClick();
    pumpMessages();
    EXPECT_EQ(param(Rv::BypassER), 1.0f);
}

// One snapshot before every user action that changes something, none for changes without a drag.
TEST_F(EditorBindings, UndoSnapshotsPerUserAction)
{
    openEditor();
    countUndoSnapshots(*processor); // start from an empty list
    auto& dry = child<ParameterSlider>("dryLevelSlider");
    auto& room = child<ParameterSlider>("roomSizeSlider");
    struct Case
    {
        const char* action;
        std::function<void()> run;
        int snapshots;
    };
    const Case cases[] = {
        {"drag start of a slider", [&] { editor->sliderDragStarted(&room); }, 1},
        {"slider change without a drag", [&] { dry.setValue(-10.0, juce::sendNotificationSync); }, 0},
        {"toggle click",
         [&]
         {
             child<juce::Button>("dryToggle").triggerClick();
             pumpMessages();
         },
         1},
        {"lock button clicked twice",
         [&]
         {
             child<juce::Button>("lockLevelsButton").triggerClick();
             pumpMessages();
             child<juce::Button>("lockLevelsButton").triggerClick();
             pumpMessages();
         },
         2},
        {"ignore-levels click",
         [&]
         {
             child<juce::Button>("ignoreLevelsButton").triggerClick();
             pumpMessages();
         },
         1},
        {"model list change",
         [&]
         { child<juce::ComboBox>("earlyReflectionsModeList").setSelectedId(6, juce::sendNotificationSync); },
         1},
        {"decay handle press",
         [&]
         {
             auto h = editor->getDecayEditor().getHandle(0);
             editor->handleDragStarted(&editor->getDecayEditor(), 0, &h);
         },
         1},
        {"equaliser handle press",
         [&]
         {
             auto h = editor->getEqualizerEditor().getHandle(1);
             editor->handleDragStarted(&editor->getEqualizerEditor(), 1, &h);
         },
         1},
        {"refresh after a whole-state change",
         [&]
         {
             editor->processorStateChanged(-1);
             editor->timerCallback();
         },
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        c.run();
        EXPECT_EQ(countUndoSnapshots(*processor), c.snapshots);
    }
    // The lock survived its two clicks.
    EXPECT_TRUE(child<juce::Button>("lockLevelsButton").getToggleState());
}

// The dry/reverb lock. Pinned behaviour: the other slider follows at once (parameter written, host told),
// clamped and snapped to its own range; the coupling runs one way per user change, so a clamped slider
// never pushes the one the user moves back to keep the old difference.
TEST_F(EditorBindings, LevelLock)
{
    openEditor();
    auto& dry = child<ParameterSlider>("dryLevelSlider");
    auto& reverb = child<ParameterSlider>("reverbLevelSlider");
    ASSERT_TRUE(child<juce::Button>("lockLevelsButton").getToggleState());
    dry.setValue(-6.0, juce::dontSendNotification);
    reverb.setValue(-12.0, juce::dontSendNotification);

    editor->sliderDragStarted(&reverb);
    EXPECT_FLOAT_EQ(editor->getLevelDifference(), 6.0f);
    reverb.setValue(-9.0, juce::sendNotificationSync);
    EXPECT_NEAR(dry.getValue(), -3.0, 1e-5);
    EXPECT_NEAR(param(Rv::DryLevel), -3.0f, 1e-5);
    reverb.setValue(-24.0, juce::sendNotificationSync);
    EXPECT_NEAR(dry.getValue(), -18.0, 1e-5);
    EXPECT_NEAR(param(Rv::DryLevel), -18.0f, 1e-5);

    // Range end: dry 16, reverb 10 (placed without notification, so without coupling); raising reverb to 14
    // asks for dry 20, which clamps to 18.
    dry.setValue(16.0, juce::dontSendNotification);
    reverb.setValue(10.0, juce::dontSendNotification);
    editor->sliderDragStarted(&reverb);
    ASSERT_FLOAT_EQ(editor->getLevelDifference(), 6.0f);
    reverb.setValue(14.0, juce::sendNotificationSync);
    pumpMessages(10);
    EXPECT_EQ(dry.getValue(), 18.0);
    EXPECT_NEAR(reverb.getValue(), 14.0, 1e-5);
    EXPECT_NEAR(param(Rv::ReverbLevel), 14.0f, 1e-5);
    EXPECT_EQ(param(Rv::DryLevel), 18.0f);
    // With dry at its maximum, raising reverb leaves dry there; the next drag start takes the new difference.
    reverb.setValue(15.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(dry.getValue(), 18.0);
    editor->sliderDragStarted(&reverb);
    EXPECT_NEAR(editor->getLevelDifference(), 3.0f, 1e-5);

    // Clicking the lock takes the difference too; off, the sliders move alone.
    reverb.setValue(0.0, juce::sendNotificationSync);
    child<juce::Button>("lockLevelsButton").triggerClick();
    pumpMessages();
    EXPECT_FALSE(child<juce::Button>("lockLevelsButton").getToggleState());
    EXPECT_FLOAT_EQ(editor->getLevelDifference(), (float)(dry.getValue() - reverb.getValue()));
    const double dryBefore = dry.getValue();
    reverb.setValue(-20.0, juce::sendNotificationSync);
    EXPECT_EQ(dry.getValue(), dryBefore);
}

TEST_F(EditorBindings, HostHighlight)
{
    openEditor();
    auto& list = child<juce::ComboBox>("earlyReflectionsModeList");
    auto& dry = child<ParameterSlider>("dryLevelSlider");
    auto& toggle = child<juce::ToggleButton>("reverbToggle");
    const auto red = juce::Colour(0xffff0000);
    const auto listColour = list.findColour(juce::ComboBox::textColourId);
    const auto dryColour = dry.findColour(juce::Slider::rotarySliderFillColourId);

    editor->setControlHighlight({Rv::CutOffFreq, true, red}); // lives in a graph: nothing
    editor->setControlHighlight({99, true, red});             // no such parameter
    EXPECT_EQ(list.findColour(juce::ComboBox::textColourId), listColour);
    EXPECT_EQ(dry.findColour(juce::Slider::rotarySliderFillColourId), dryColour);

    editor->setControlHighlight({Rv::ERType, true, red});
    EXPECT_EQ(list.findColour(juce::ComboBox::textColourId), red);
    editor->setControlHighlight({Rv::ERType, false, red});
    EXPECT_EQ(list.findColour(juce::ComboBox::textColourId),
              editor->getTheme()->findColour(juce::ComboBox::textColourId));
    editor->setControlHighlight({Rv::DryLevel, true, red});
    EXPECT_EQ(dry.findColour(juce::Slider::rotarySliderFillColourId), red);
    editor->setControlHighlight({Rv::BypassLateReverb, true, red});
    EXPECT_EQ(toggle.findColour(juce::ToggleButton::textColourId), red);
}

namespace
{
class CountingEditor : public QuellarinAudioProcessorEditor
{
  public:
    using QuellarinAudioProcessorEditor::QuellarinAudioProcessorEditor;
    void updateControlsFromProcessor() override
    {
        ++refreshes;
        QuellarinAudioProcessorEditor::updateControlsFromProcessor();
    }
    int refreshes = 0;
};
} // namespace

// Notifications from another thread only raise the flag; the next tick refreshes once.
TEST_F(EditorBindings, TimerRefreshesOncePerTick)
{
    CountingEditor e(*processor);
    e.stopTimer(); // ticks by hand
    e.refreshes = 0;
    auto& slider = childOf<juce::Slider>(e, "preDelaySlider");
    const double before = slider.getValue();
    std::thread host(
        [&]
        {
            for (int i = 1; i <= 50; ++i)
                processor->setParameter(Rv::PreDelay, (float)i / 100.0f);
        });
    host.join();
    EXPECT_TRUE(e.isRefreshPending());
    EXPECT_EQ(slider.getValue(), before);
    e.timerCallback();
    EXPECT_EQ(e.refreshes, 1);
    EXPECT_FALSE(e.isRefreshPending());
    EXPECT_NEAR(slider.getValue(), param(Rv::PreDelay), 0.05);
    EXPECT_NEAR(param(Rv::PreDelay), 250.0f, 0.01f);
    e.timerCallback(); // nothing pending
    EXPECT_EQ(e.refreshes, 1);
}

// Offline, while the window is open a host change only marks the expensive rebuilds for the next tick; a
// window closed before that tick still leaves the early reflections and the equaliser up to date. (In real
// time the rebuild worker runs them whether a window is open or not.)
TEST_F(EditorBindings, ClosingTheWindowRunsThePendingRebuild)
{
    processor->setNonRealtime(true);
    processor->setRateAndBufferSizeDetails(48000.0, 512);
    processor->prepareToPlay(48000.0, 512);
    auto* opened = processor->createEditorIfNeeded();
    ASSERT_NE(opened, nullptr);
    processor->setParameter(processor->findParameterIndex(Rv::PostLSGain), 0.9f);
    processor->setParameter(processor->findParameterIndex(Rv::ERType), 0.7f);
    ASSERT_TRUE(processor->reverb().isEarlyDirty());
    ASSERT_TRUE(processor->reverb().isPostEqDirty());

    processor->editorBeingDeleted(opened); // the wrapper's order of closing
    delete opened;
    EXPECT_FALSE(processor->reverb().isEarlyDirty());
    EXPECT_FALSE(processor->reverb().isPostEqDirty());
    // With the window gone, host changes rebuild at once again.
    processor->setParameter(processor->findParameterIndex(Rv::PostLSGain), 0.2f);
    EXPECT_FALSE(processor->reverb().isPostEqDirty());

    // Back in real time the worker rebuilds, window or not.
    processor->setNonRealtime(false);
    ASSERT_TRUE(processor->isRebuildingOnWorker());
    auto* reopened = processor->createEditorIfNeeded();
    processor->setParameter(processor->findParameterIndex(Rv::PostLSGain), 0.6f);
    processor->waitForRebuilds();
    EXPECT_FALSE(processor->reverb().isPostEqDirty());
    processor->editorBeingDeleted(reopened);
    delete reopened;
}

TEST_F(EditorBindings, TimerFollowsTheSampleRate)
{
    auto& e = openEditor();
    e.stopTimer();
    EXPECT_EQ(e.getGraphSampleRate(), 44100.0);
    processor->setRateAndBufferSizeDetails(48000.0, 512);
    e.timerCallback();
    EXPECT_EQ(e.getGraphSampleRate(), 48000.0);
    EXPECT_EQ(e.getMaxFrequency(), 24000.0f);
    EXPECT_EQ(child<Axis>("rtFrequencyAxis").getMaximum(), 24000);
    EXPECT_EQ(child<Axis>("eqFrequencyAxis").getMinimum(), 10);
    processor->setRateAndBufferSizeDetails(0.0, 512); // no rate: kept
    e.timerCallback();
    EXPECT_EQ(e.getGraphSampleRate(), 48000.0);
}
