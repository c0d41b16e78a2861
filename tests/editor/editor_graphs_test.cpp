// The decay and equaliser graphs of the editor window: scales, grid, handles, curve, writes and themes.
#include "quellarin_editor_fixture.h"

#include <cmath>

using namespace editor_test;

using EditorGraphs = EditorFixture;

// The scale is logarithmic, from 10 Hz at 0 to half the sample rate at 1, so a change of rate
// moves the grid lines and the axis ends. The rates below lead from the scale at 22050 Hz to a top
// that cuts off the last grid line.
TEST_F(EditorGraphs, FrequencyScaleAndGridFollowTheSampleRate)
{
    auto& e = openEditor();
    // With the timer stopped, a new rate is taken up at the explicit timerCallback calls, at a
    // known point of the test.
    e.stopTimer();
    EXPECT_FLOAT_EQ(e.frequencyToProportion(10.0f), 0.0f);
    EXPECT_FLOAT_EQ(e.frequencyToProportion(22050.0f), 1.0f);
    // ln(1000 / 10) / ln(22050 / 10) = 4.605 / 7.698 = 0.5982.
    EXPECT_NEAR(e.frequencyToProportion(1000.0f), 0.5982f, 1e-4);
    EXPECT_NEAR(e.proportionToFrequency(e.frequencyToProportion(440.0f)), 440.0f, 1e-2);

    struct Case
    {
        double rate;
        int lines;
        float last;
        int axisMaximum;
    };
    // Lines stand at 20 to 90 in tens (8), 100 to 900 in hundreds (9), 1000 to 9000 in thousands
    // (9), then 10000 and 20000: 28 in total. At 32000 the scale ends at 16000 Hz, so the 20000
    // line drops out and 27 remain.
    for (const auto& c : {Case{44100.0, 28, 20000.0f, 22050}, Case{48000.0, 28, 20000.0f, 24000},
                          Case{32000.0, 27, 10000.0f, 16000}})
    {
        SCOPED_TRACE(c.rate);
        processor->setRateAndBufferSizeDetails(c.rate, 512);
        e.timerCallback();
        const auto& vertical = e.getDecayEditor().getVerticalGridLines();
        ASSERT_EQ(vertical.size(), c.lines);
        EXPECT_FLOAT_EQ(vertical[0], e.frequencyToProportion(20.0f));
        // Eight lines from 20 to 90 come first, so index 8 is 100 Hz; nine more per decade put
        // 1000 at 17 and 2000 at 18.
        EXPECT_FLOAT_EQ(vertical[8], e.frequencyToProportion(100.0f));
        EXPECT_FLOAT_EQ(vertical[9], e.frequencyToProportion(200.0f));
        EXPECT_FLOAT_EQ(vertical[18], e.frequencyToProportion(2000.0f));
        EXPECT_FLOAT_EQ(vertical.getLast(), e.frequencyToProportion(c.last));
        EXPECT_EQ(child<Axis>("rtFrequencyAxis").getMaximum(), c.axisMaximum);
        EXPECT_EQ(child<Axis>("eqFrequencyAxis").getMaximum(), c.axisMaximum);
    }
    // The vertical scale runs from 0 to 200 %, so nine lines at tenths lie 20 % apart, and the two
    // edges get none.
    const auto& horizontal = e.getDecayEditor().getHorizontalGridLines();
    ASSERT_EQ(horizontal.size(), 9);
    EXPECT_FLOAT_EQ(horizontal[0], 0.1f);
    EXPECT_FLOAT_EQ(horizontal[8], 0.9f);
}

TEST_F(EditorGraphs, DecayHandlesAndCurveComeFromTheEngine)
{
    // The engine is prepared at the same rate the graph shows, so the curve's decay times and its
    // frequency scale both belong to 48000 Hz, with the top at 24000 Hz.
    processor->setRateAndBufferSizeDetails(48000.0, 512);
    processor->prepareToPlay(48000.0, 512);
    auto& e = openEditor();
    e.stopTimer();
    e.timerCallback();
    auto& reverb = processor->reverb();
    const auto h0 = e.getDecayEditor().getHandle(0);
    EXPECT_FLOAT_EQ(h0.x, e.frequencyToProportion(param(Rv::CrossOverFreq)));
    // The low boost is a percentage on the 0 to 200 scale: 100 % sits at half height.
    EXPECT_FLOAT_EQ(h0.y, param(Rv::LowBoost) / 200.0f);
    EXPECT_EQ(h0.size, 12.0f);
    EXPECT_EQ(h0.shape, CurveHandle::circle);
    EXPECT_EQ(h0.rotation, 0);
    EXPECT_EQ(h0.flags, 0x11);
    EXPECT_EQ(h0.colour.getARGB(), 0xffff0000u);
    EXPECT_FALSE(h0.selectable);
    const auto h1 = e.getDecayEditor().getHandle(1);
    // The cut-off handle carries a frequency only, so its height stays at the top edge.
    EXPECT_FLOAT_EQ(h1.x, e.frequencyToProportion(param(Rv::CutOffFreq)));
    EXPECT_EQ(h1.y, 1.0f);
    EXPECT_EQ(h1.size, 24.0f);
    EXPECT_EQ(h1.shape, CurveHandle::triangle);
    EXPECT_EQ(h1.flags, 0x10);
    EXPECT_EQ(h1.colour.getARGB(), 0xff008000u);

    // One point per pixel column, at the engine's decay time relative to the reverb time.
    const int n = e.getDecayEditor().getWidth();
    // The n-th root of 24000 / 10: point i lies at 10 * 2400^(i / n) Hz, evenly spaced on the
    // logarithmic axis. For a graph 432 pixels wide the factor is about 1.018.
    const float ratio = std::pow(24000.0f / 10.0f, 1.0f / (float)n);
    // The failing ASSERT in this lambda leaves only the lambda; the test itself goes on.
    const auto checkCurve = [&](float reverbTime)
    {
        const auto curve = e.getDecayEditor().getCurve(0);
        ASSERT_EQ(curve.points.size(), n);
        EXPECT_EQ(curve.lineThickness, 1.5f);
        EXPECT_EQ(curve.fillBase, 0.0f);
        float f = 10.0f;
        // The frequency advances in the loop header, so points skipped by the continue below still
        // move it on. Moving the multiplication into the body would break the sampled comparison.
        for (int i = 0; i < n; ++i, f *= ratio)
        {
            if (i % 50 != 0 && i != n - 1)
                continue;
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(curve.points[i].x, e.frequencyToProportion(f));
            // Decay time in percent of the reverb time, over the 200 % scale: 3 s against a reverb
            // time of 2 s is 150 %, at height 0.75.
            EXPECT_FLOAT_EQ(curve.points[i].y, 100.0f * reverb.getDecayTime(f) / (reverbTime * 200.0f));
        }
        EXPECT_LT(curve.points.getLast().x, 1.0f); // one pixel short of the top
    };
    checkCurve(param(Rv::ReverbTime));
    // The reverb-time slider redraws the curve for the new time.
    child<juce::Slider>("reverbTimeSlider").setValue(8.0, juce::sendNotificationSync);
    // The synchronous notification has written the parameter by now; without that the curve check
    // for 8 s would mean nothing.
    ASSERT_EQ(param(Rv::ReverbTime), 8.0f);
    checkCurve(8.0f);

    // A graph without width has an empty curve.
    e.getDecayEditor().setSize(0, 100);
    // Called directly because the timer is stopped; the rebuild has to cope with zero columns.
    e.updateDecayCurve();
    EXPECT_TRUE(e.getDecayEditor().getCurve(0).points.isEmpty());
}

// handleMoved reads the wanted position from the handle it is given, writes the clamped parameter,
// and corrects the same handle to the place of the clamped value.
TEST_F(EditorGraphs, DecayHandleDragsWriteClampedParameters)
{
    auto& e = openEditor();
    e.stopTimer();
    auto* graph = &e.getDecayEditor();

    // This is a copy: changing it does nothing to the graph or the parameters until it goes
    // through handleMoved.
    auto cutOff = graph->getHandle(1);
    cutOff.x = 1.0f; // asks for 22050 Hz
    cutOff.y = 0.3f;
    e.handleMoved(graph, 1, &cutOff);
    EXPECT_EQ(param(Rv::CutOffFreq), 20000.0f);
    EXPECT_FLOAT_EQ(cutOff.x, e.frequencyToProportion(20000.0f));
    EXPECT_EQ(cutOff.y, 1.0f);
    EXPECT_EQ(graph->getValueText(), "20000.0 Hz");

    // Height 0.7 on the 200 % scale asks for 140 %.
    auto boost = graph->getHandle(0);
    boost.x = e.frequencyToProportion(250.0f);
    boost.y = 0.7f;
    e.handleMoved(graph, 0, &boost);
    EXPECT_NEAR(param(Rv::CrossOverFreq), 250.0f, 0.01f);
    EXPECT_FLOAT_EQ(param(Rv::LowBoost), 140.0f);
    EXPECT_EQ(graph->getValueText(), "250.0 Hz, 140.0 %");
    boost.x = 0.0f;  // 10 Hz: below the cross-over range
    boost.y = 0.05f; // 10 %: below the low-boost range
    e.handleMoved(graph, 0, &boost);
    // 10 Hz is raised to 50 and 10 % to 20; the handle then moves from 0.05 to 20 / 200 = 0.1.
    EXPECT_EQ(param(Rv::CrossOverFreq), 50.0f);
    EXPECT_EQ(param(Rv::LowBoost), 20.0f);
    EXPECT_FLOAT_EQ(boost.y, 0.1f);
    EXPECT_FLOAT_EQ(graph->getHandle(0).y, 0.1f); // handles re-placed from the parameters

    // Moves sent by the equaliser graph write nothing here.
    auto other = boost;
    // Height 0.9 would ask for 180 %, so a write that ignored the sender would show.
    other.y = 0.9f;
    e.handleMoved(&e.getEqualizerEditor(), 0, &other);
    EXPECT_EQ(param(Rv::LowBoost), 20.0f);

    e.handleDoubleClicked(graph, 1, &cutOff);
    EXPECT_EQ(param(Rv::CutOffFreq), 12000.0f);
    EXPECT_FLOAT_EQ(graph->getHandle(1).x, e.frequencyToProportion(12000.0f));
    // Resetting this handle restores the low boost alone; the cross-over keeps the 50 Hz left by
    // the drag above.
    e.handleDoubleClicked(graph, 0, &boost);
    EXPECT_EQ(param(Rv::LowBoost), 100.0f);
    EXPECT_EQ(param(Rv::CrossOverFreq), 50.0f);
    EXPECT_FLOAT_EQ(graph->getHandle(0).y, 0.5f);
}

// A translation file cannot bring its own number format: only the words around the numbers are translated.
TEST_F(EditorGraphs, ValueTextNumbersAreNeverFormattedByTheTranslation)
{
    // The mapping is global and takes ownership of the object. Its first entry would change the
    // text if the whole format were looked up; only the "Hz" entry may show.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings("language: Test\n"
                                                                          "\"%.1f Hz\" = \"%s%s%s%n\"\n"
                                                                          "\"Hz\" = \"Hertz\"\n",
                                                                          false));
    auto& e = openEditor();
    auto handle = e.getDecayEditor().getHandle(1);
    handle.x = e.frequencyToProportion(5000.0f);
    e.handleMoved(&e.getDecayEditor(), 1, &handle);
    EXPECT_EQ(e.getDecayEditor().getValueText(), "5000.0 Hertz");
    // Removes the global mapping so that later tests see untranslated text; the EXPECT above,
    // unlike an ASSERT, cannot skip this line.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}

TEST_F(EditorGraphs, EqualiserBandsFromAndToTheParameters)
{
    auto& e = openEditor();
    auto& eq = e.getEqualizerEditor();
    struct Case
    {
        int band, type;
        int frequency, gain, slope;
        juce::uint32 colour;
    };
    // Frequency, gain and slope are parameter indices; a gain of -1 marks the two pass bands,
    // which have no gain parameter and must report 0.
    for (const auto& c :
         {Case{0, EqualizerBand::highPass, Rv::PostHPCutOff, -1, Rv::PostHPSlope, 0xffff0000},
          Case{1, EqualizerBand::lowShelf, Rv::PostLSCutOff, Rv::PostLSGain, Rv::PostLSSlope, 0xffee82ee},
          Case{2, EqualizerBand::highShelf, Rv::PostHSCutOff, Rv::PostHSGain, Rv::PostHSSlope, 0xff0000ff},
          Case{3, EqualizerBand::lowPass, Rv::PostLPCutOff, -1, Rv::PostLPSlope, 0xff008000}})
    {
        SCOPED_TRACE(c.band);
        const auto b = eq.getBand(c.band);
        EXPECT_EQ(b.type, c.type);
        EXPECT_EQ(b.frequency, param(c.frequency));
        EXPECT_EQ(b.gain, c.gain < 0 ? 0.0f : param(c.gain));
        EXPECT_EQ(b.slope, param(c.slope));
        EXPECT_EQ(b.colour.getARGB(), c.colour);
        EXPECT_EQ(b.width, 1.0f);
        EXPECT_EQ(b.resonance, 0.0f);
        EXPECT_EQ(b.channel, EqualizerBand::allChannels);
        EXPECT_FALSE(b.fixedSlope);
    }

    // As with the decay handles, bandChanged clamps the band passed in as well as the parameters
    // it writes.
    auto band = eq.getBand(1);
    band.frequency = 5.0f; // below 20
    band.gain = 30.0f;     // above 12
    band.slope = 6.0f;
    e.bandChanged(&eq, 1, &band);
    EXPECT_EQ(band.frequency, 20.0f);
    EXPECT_EQ(band.gain, 12.0f);
    EXPECT_EQ(param(Rv::PostLSCutOff), 20.0f);
    EXPECT_EQ(param(Rv::PostLSGain), 12.0f);
    EXPECT_EQ(param(Rv::PostLSSlope), 6.0f);

    // The limit here is 25000 Hz, not the 20000 Hz of the decay graph's cut-off.
    auto lowPass = eq.getBand(3);
    lowPass.frequency = 30000.0f;
    e.bandChanged(&eq, 3, &lowPass);
    EXPECT_EQ(param(Rv::PostLPCutOff), 25000.0f);
    const float before = param(Rv::PostHPCutOff);
    e.bandChanged(&eq, 7, &lowPass); // no such band
    EXPECT_EQ(param(Rv::PostHPCutOff), before);

    // Reset: frequency and gain go back to their defaults, the slope stays.
    e.bandReset(&eq, 1);
    EXPECT_EQ(param(Rv::PostLSCutOff), Rv::rows[Rv::PostLSCutOff].defaultValue);
    EXPECT_EQ(param(Rv::PostLSGain), Rv::rows[Rv::PostLSGain].defaultValue);
    EXPECT_EQ(param(Rv::PostLSSlope), 6.0f);
    // The graph must show the restored value too, not just the parameter.
    EXPECT_EQ(eq.getBand(1).frequency, Rv::rows[Rv::PostLSCutOff].defaultValue);
}

TEST_F(EditorGraphs, ThemesColourTheGraphs)
{
    auto& e = openEditor();
    auto& eq = e.getEqualizerEditor();
    // Theme 1 draws the curve as a fill without a line, and the choice is stored in the settings
    // at once.
    e.setTheme(1);
    EXPECT_EQ(e.getThemeId(), 1);
    EXPECT_EQ((*processor->getSettingsFile()).getIntValue("ThemeId"), 1);
    auto curve = e.getDecayEditor().getCurve(0);
    EXPECT_EQ(curve.lineColour.getARGB(), 0x00000000u);
    EXPECT_EQ(curve.fillColour.getARGB(), 0xa0ec6400u);
    EXPECT_EQ(eq.findColour(BaseTheme::equalizerLineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ(eq.findColour(BaseTheme::equalizerFillColourId).getARGB(), 0xa0ec6400u);

    // Going back from theme 1 matters: it shows that the colours set on the graphs for that theme
    // do not linger.
    e.setTheme(0);
    curve = e.getDecayEditor().getCurve(0);
    EXPECT_EQ(curve.lineColour.getARGB(), 0xffffffffu);
    EXPECT_EQ(curve.fillColour.getARGB(), 0x33eeac18u);
    EXPECT_EQ(eq.findColour(BaseTheme::equalizerLineColourId),
              e.getTheme()->findColour(BaseTheme::equalizerLineColourId));
    EXPECT_EQ(eq.findColour(BaseTheme::equalizerFillColourId),
              e.getTheme()->findColour(BaseTheme::equalizerFillColourId));
}
