// The parameter slider against a real BasePlugInProcessor over a scripted DSP object. Built only where the
// plug-in's shared code exists (it brings the processor and JUCE).
#include "editor/parameter_slider.h"
#include "editor_test_support.h"

#include "plugin/base_plug_in_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using editor_test::mouseAt;

namespace
{
// Parameters: 0 a level -24..6 (default 0), 1 bound to no host parameter, 2 a level with rebuilds -24..6.
class ScriptedDsp : public kelm::audio::BaseAudioProcessor
{
  public:
    // All three parameters share one range, and check throws for an index outside 0 to 2, so a
    // slider that passes a wrong index fails loudly.
    void getParameterRange(int index, float& minimum, float& maximum) override
    {
        check(index);
        minimum = -24.0f;
        maximum = 6.0f;
    }
    float getParameter(int index) override
    {
        check(index);
        return values[(size_t)index];
    }
    void setParameter(int index, float value, bool updateNow) override
    {
        check(index);
        // Stores the clamped value but logs the one received, so the log reveals whether the
        // slider had already limited it. The suffix " later" marks a call with updateNow false.
        values[(size_t)index] = std::clamp(value, -24.0f, 6.0f);
        if (log != nullptr)
            log->add("set " + juce::String(index) + " " + juce::String(value, 2) +
                     (updateNow ? "" : " later"));
    }
    kelm::audio::Signal<float> process(const kelm::audio::Signal<float>& input) override { return input; }

    // The processor reads these starting values when it is built and uses them as defaults, which
    // is why parameter 0 has a default of -6 in the tests.
    std::vector<float> values{-6.0f, -3.0f, 0.0f};
    juce::StringArray* log = nullptr;

  private:
    static void check(int index)
    {
        if (index < 0 || index > 2)
            throw std::out_of_range("Parameter index");
    }
};

class ScriptedProcessor : public BasePlugInProcessor
{
  public:
    ScriptedProcessor() : BasePlugInProcessor(new ScriptedDsp, "EditorTest", "EditorTest", "1.0.0")
    {
        // The host numbers parameters in the order they are added: DSP index 0 becomes host
        // parameter 0 and DSP index 2 becomes host parameter 1. DSP index 1 is skipped and so has
        // no host parameter.
        addPlugInParameter(0, "Level", "dB", 0.1f);
        addPlugInParameter(2, "ER level", "dB", 0.5f);
    }
    // The cast holds because the constructor above always passes a ScriptedDsp to the base class.
    ScriptedDsp& dsp() { return *static_cast<ScriptedDsp*>(getDspProcessor()); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};

// What the host hears: gestures and parameter changes.
struct HostLog : juce::AudioProcessorListener
{
    // Points to the same list as the DSP object's log, so engine writes and host notifications
    // appear in the order they happened. Indices in "host", "begin" and "end" entries are host
    // numbers, those in "set" entries are DSP numbers.
    juce::StringArray* log = nullptr;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        log->add("host " + juce::String(index));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        log->add("begin " + juce::String(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        log->add("end " + juce::String(index));
    }
};

struct SliderFixture : ::testing::Test
{
    ScriptedProcessor processor;
    HostLog host;
    juce::StringArray log;
    // Declared last and so destroyed first, while the processor it is attached to still exists.
    ParameterSlider slider{"reverbLevelSlider"};

    void SetUp() override
    {
        processor.dsp().log = &log;
        host.log = &log;
        processor.addListener(static_cast<juce::AudioProcessorListener*>(&host));
        slider.setSliderStyle(juce::Slider::LinearVertical);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setBounds(0, 0, 80, 160);
    }
    void TearDown() override { processor.removeListener(static_cast<juce::AudioProcessorListener*>(&host)); }
};

TEST_F(SliderFixture, AttachReadsRangeIntervalValueAndDefaultWithoutWritingBack)
{
    EXPECT_EQ(slider.getName(), "reverbLevelSlider");
    EXPECT_EQ(slider.getParameterIndex(), -1);
    // Attaching must only read: the empty log checked below would show an engine write or a host
    // call.
    slider.attachToParameter(&processor, processor.getDspProcessor(), 0, true);
    EXPECT_EQ(slider.getParameterIndex(), 0);
    EXPECT_DOUBLE_EQ(slider.getMinimum(), -24.0);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), 6.0);
    EXPECT_NEAR(slider.getInterval(), 0.1, 1e-7);
    // The interval is the record's float 0.1: values snap to multiples of its double form above the minimum.
    EXPECT_NEAR(slider.getValue(), -6.0, 1e-5);
    EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(slider.getDoubleClickReturnValue(), -6.0); // the engine's value at construction
    EXPECT_TRUE(log.isEmpty());

    // A refresh without notification writes nothing and notifies nobody.
    processor.dsp().values[0] = 3.0f;
    slider.attachToParameter(&processor, processor.getDspProcessor(), 0, true);
    EXPECT_NEAR(slider.getValue(), 3.0, 1e-5);
    slider.setValue(1.0, juce::dontSendNotification);
    EXPECT_TRUE(log.isEmpty());

    // Re-attaching moves the slider to another parameter.
    slider.attachToParameter(&processor, processor.getDspProcessor(), 2, false);
    // The slider reports the host's number, so DSP parameter 2 gives 1 here; -1 means that there
    // is none.
    EXPECT_EQ(slider.getParameterIndex(), 1);
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.0);
    EXPECT_NEAR(slider.getInterval(), 0.5, 1e-7);
}

TEST_F(SliderFixture, ADragIsOneGestureWithEverySetReportedToTheHost)
{
    slider.attachToParameter(&processor, processor.getDspProcessor(), 0, true);
    const auto start = slider.getPositionOfValue(-6.0);
    // Pressing at the position of the current value keeps the press itself from being a large
    // jump. Moving down a vertical slider lowers the value, and 4 pixels are at least 0.75 dB of
    // the 30 dB range, well over the 0.1 interval, so each step causes a new write.
    slider.mouseDown(mouseAt(slider, {40.0f, (float)start}));
    for (float dy : {4.0f, 8.0f, 12.0f})
        slider.mouseDrag(mouseAt(slider, {40.0f, (float)start + dy}));
    slider.mouseUp(mouseAt(slider, {40.0f, (float)start + 12.0f}));

    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log[0], "begin 0");
    EXPECT_EQ(log[log.size() - 1], "end 0");
    int sets = 0;
    // Between the begin and end entries the log must consist of pairs, an engine write followed by
    // its host notification. The size check after the loop, 2 + 2 * sets, rules out stray entries.
    for (int i = 1; i < log.size() - 1; i += 2)
    {
        EXPECT_TRUE(log[i].startsWith("set 0 ")) << log[i];
        EXPECT_EQ(log[i + 1], "host 0");
        ++sets;
    }
    EXPECT_EQ(log.size(), 2 + 2 * sets);
    EXPECT_GE(sets, 3);
    EXPECT_LT(processor.dsp().values[0], -6.0f);
}

TEST_F(SliderFixture, UpdateNowFalseIsPassedOnAndValuesAreClampedBeforeTheyAreWritten)
{
    slider.attachToParameter(&processor, processor.getDspProcessor(), 2, false);
    // Synchronous notification means the log is complete when the call returns. The engine logs
    // the raw value, so 6.00 shows that the slider limited 100 itself, and "host 1" is the host's
    // number for DSP parameter 2.
    slider.setValue(100.0, juce::sendNotificationSync);
    EXPECT_EQ(log, juce::StringArray("set 2 6.00 later", "host 1"));
}

TEST_F(SliderFixture, AnUnboundIndexKeepsTheSliderAndSendsNoGesture)
{
    // The range and value set here differ from the engine's, so they show that attaching to an
    // unbound index leaves the slider's settings alone.
    slider.setRange(0.0, 10.0, 1.0);
    slider.setValue(4.0, juce::dontSendNotification);
    slider.attachToParameter(&processor, processor.getDspProcessor(), 1, true);
    EXPECT_EQ(slider.getParameterIndex(), -1);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), 10.0);
    EXPECT_DOUBLE_EQ(slider.getValue(), 4.0);

    const auto start = slider.getPositionOfValue(4.0);
    slider.mouseDown(mouseAt(slider, {40.0f, (float)start}));
    slider.mouseDrag(mouseAt(slider, {40.0f, (float)start - 30.0f}));
    slider.mouseUp(mouseAt(slider, {40.0f, (float)start - 30.0f}));
    // The value still goes to the engine, but the host hears nothing of it.
    ASSERT_FALSE(log.isEmpty());
    // The loop allows engine writes alone; any begin, end or host entry would break the prefix.
    for (const auto& line : log)
        EXPECT_TRUE(line.startsWith("set 1 ")) << line;
}

TEST_F(SliderFixture, DoubleClickReturnsToTheDefaultThroughTheHost)
{
    processor.dsp().values[0] = 0.0f;
    ScriptedProcessor fresh; // default 0 dB read at construction
    fresh.dsp().log = &log;
    fresh.addListener(static_cast<juce::AudioProcessorListener*>(&host));
    // DSP parameter 2 of the new processor started at 0, so that is the default a double click
    // returns to.
    slider.attachToParameter(&fresh, fresh.getDspProcessor(), 2, true);
    // Moves the slider off its default silently; otherwise the double click would change nothing
    // and there would be no write to observe.
    slider.setValue(-12.0, juce::dontSendNotification);
    slider.mouseDoubleClick(mouseAt(slider, {40.0f, 80.0f}, 2));
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.0);
    EXPECT_TRUE(log.contains("set 2 0.00"));
    EXPECT_TRUE(log.contains("host 1"));
    fresh.removeListener(static_cast<juce::AudioProcessorListener*>(&host));
}

TEST(ParameterSlider, BeforeAttachmentNothingIsWritten)
{
    ParameterSlider slider("unbound");
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5, juce::sendNotificationSync);
    // Called directly because no processor is attached: both drag callbacks have to cope with that
    // and leave the value as it is.
    slider.startedDragging();
    slider.stoppedDragging();
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.5);
    EXPECT_EQ(slider.getDspIndex(), -1);
    EXPECT_TRUE(slider.getUpdateNow());
}
} // namespace
