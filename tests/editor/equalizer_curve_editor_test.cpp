/*
 * Drives an equaliser curve editor with synthetic mouse, wheel and modifier events and checks the
 * bands, handles, curves, value texts and listener calls that result. A typical test places bands
 * with setBand, presses a handle to select it, then drags, scrolls or releases, and reads the
 * outcome back through the editor's getters. A recorder registered as listener logs the
 * notifications and may alter a band while it is being reported, so a test can tell the offered
 * value from the stored one. Width and slope handles belong to the selected band, so a band has to
 * be pressed before one of them can be grabbed.
 */
#include "editor/equalizer_curve_editor.h"
#include "editor/themes/dark_theme.h"
#include "editor/themes/steel_theme.h"
#include "editor_test_support.h"

#include "dsp/filters/magnitude_responses.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_test::mouseAt;

namespace
{
// Leaves width at 1, slope at 12 and resonance at 0, the defaults of EqualizerBand; tests that
// need other values set them on the returned copy. The orange is fixed here because the handle and
// selected-curve tests compare against it.
EqualizerBand makeBand(int type, float frequency, float gain = 0.0f, int channel = 0)
{
    EqualizerBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.channel = channel;
    band.colour = juce::Colours::orange;
    return band;
}

// Records the equaliser's notifications, optionally clamping the band as the editor window does.
struct Recorder : EqualizerCurveEditor::Listener, CurveEditor::Listener
{
    // Both listener interfaces write to this one list, so its order is the order in which the
    // editor made the calls. Tests clear it after a preparatory press to compare just what
    // follows.
    juce::StringArray events;
    std::vector<EqualizerBand> changes;
    std::function<void(EqualizerBand*)> clamp;

    void bandChanged(EqualizerCurveEditor*, int index, EqualizerBand* band) override
    {
        // The copy is taken before clamp runs, so changes holds what the editor offered, while
        // getBand later gives what the listener left. With a clamp to 6 dB, a drag to the top is
        // recorded here as 12 dB and stored as 6 dB.
        changes.push_back(*band);
        events.add("changed " + juce::String(index));
        if (clamp)
            clamp(band);
    }
    void bandReset(EqualizerCurveEditor*, int index) override { events.add("reset " + juce::String(index)); }
    void bandSelectionChanged(EqualizerCurveEditor*, int index) override
    {
        events.add("band selection " + juce::String(index));
    }
    void emptyAreaDoubleClicked(EqualizerCurveEditor*, float f, float g) override
    {
        events.add("empty " + juce::String(f, 1) + " " + juce::String(g, 2));
    }
    void dragStateChanged(EqualizerCurveEditor*, bool ctrl, bool shift) override
    {
        events.add(juce::String("drag ") + (ctrl ? "1" : "0") + (shift ? "1" : "0"));
    }
    void handleSelectionChanged(CurveEditor*, int id) override
    {
        events.add("handle selection " + juce::String(id));
    }
};

// Sets up a graph of 432 by 188 pixels that spans 10 Hz to 24000 Hz, half the sample rate, and -12
// to 12 dB. Frequency is spread logarithmically over that ratio of 2400, so the centre is 489.9 Hz
// and 0 dB. The expected numbers in the tests rest on these settings. The theme is declared before
// the editor and therefore outlives it.
struct EqualizerFixture : ::testing::Test
{
    DarkTheme theme; // the editor always has one; the graph's colours come from it
    EqualizerCurveEditor eq;
    Recorder recorder;

    // Detaches the look-and-feel while both objects are alive. A test that installs a theme of its
    // own must detach it itself, because its locals are gone by the time this runs.
    void TearDown() override { eq.setLookAndFeel(nullptr); }
    void SetUp() override
    {
        eq.setLookAndFeel(&theme);
        eq.setSize(432, 188);
        eq.setSampleRate(48000.0f);
        eq.setMinimumFrequency(10.0f);
        eq.setGainRange(-12.0f, 12.0f);
        // This single registration has to deliver both band and handle notifications; the press
        // test expects the two kinds side by side.
        eq.addListener(&recorder);
    }

    // Reads the handle's current position, so it must be called again once a handle has moved. Use
    // it to hit a handle, and mouseFor to aim a drag at a chosen proportion.
    juce::Point<float> pixelOf(int id)
    {
        const auto h = eq.getHandle(id);
        return {eq.proportionToX(h.x), eq.proportionToY(h.y)};
    }
    // Presses without releasing, so that a drag can follow. A failed ASSERT leaves just this
    // helper, not the calling test, so a missed handle also shows up as later failures there.
    void pressHandle(int id, juce::ModifierKeys mods = {})
    {
        const auto p = pixelOf(id);
        eq.mouseDown(mouseAt(eq, p, 1, mods));
        ASSERT_EQ(eq.getSelectedHandle(), id);
    }
    void dragTo(juce::Point<float> p) { eq.mouseDrag(mouseAt(eq, p)); }
    void releaseAt(juce::Point<float> p) { eq.mouseUp(mouseAt(eq, p)); }
    // The pixel position whose mouse mapping gives the normalised x (and y 0.5).
    juce::Point<float> mouseFor(float x, float y = 0.5f)
    {
        // The extra pixel on both axes makes up for the one the mouse mapping takes off, and y is
        // flipped because proportions grow upwards while pixels grow downwards. For x 0.5 and y
        // 0.5 the result is (217, 95).
        return {x * (float)eq.getWidth() + 1.0f, (1.0f - y) * (float)eq.getHeight() + 1.0f};
    }
};

TEST(EqualizerBand, Defaults)
{
    const EqualizerBand band;
    EXPECT_EQ(band.type, EqualizerBand::bell);
    EXPECT_EQ(band.frequency, 0.0f);
    EXPECT_EQ(band.gain, 0.0f);
    EXPECT_EQ(band.width, 1.0f);
    EXPECT_EQ(band.slope, 12.0f);
    EXPECT_EQ(band.resonance, 0.0f);
    EXPECT_EQ(band.channel, 0);
    EXPECT_FALSE(band.fixedSlope);
    EXPECT_EQ(band.colour, juce::Colour(0xff000000));
    EqualizerCurveEditor eq;
    // Band 3 has not been set, so this checks that an unused index is answered with a default
    // band.
    EXPECT_EQ(eq.getBand(3).slope, 12.0f);
}

TEST(EqualizerCurveEditor, FrequencyTextNamesTheNearestNote)
{
    // The note is the nearest semitone counted from A4 at 440 Hz: 1000 Hz lies 14.2 semitones
    // above it, which rounds to 14 and gives B5. Below A0 no note is added, even for 25.9 Hz,
    // which almost hits the semitone under it. Zero and negative input must not reach the
    // logarithm in a way that spoils the text.
    const std::pair<float, const char*> rows[] = {
        {440.0f, "440.0 Hz (A4)"}, {27.5f, "27.5 Hz (A0)"}, {1000.0f, "1000.0 Hz (B5)"},
        {20.0f, "20.0 Hz"},        {25.9f, "25.9 Hz"},      {261.63f, "261.6 Hz (C4)"},
        {0.0f, "0.0 Hz"},          {-5.0f, "-5.0 Hz"},      {466.16f, "466.2 Hz (Bb4)"},
    };
    for (const auto& [f, text] : rows)
        EXPECT_EQ(EqualizerCurveEditor::frequencyText(f), text) << f;
}

TEST(EqualizerCurveEditor, GridFollowsDecadesAndTwelfths)
{
    EqualizerCurveEditor eq;
    eq.setSampleRate(2000.0f);
    eq.setMinimumFrequency(10.0f);
    // A rate of 2000 Hz gives a range of 10 to 1000 Hz. Lines stand at steps of 10 up to 100 and
    // at steps of 100 from there, with both ends of the range left out, which makes 17.
    juce::Array<float> expected;
    for (float f : {20.f, 30.f, 40.f, 50.f, 60.f, 70.f, 80.f, 90.f, 100.f, 200.f, 300.f, 400.f, 500.f, 600.f,
                    700.f, 800.f, 900.f})
        expected.add(eq.frequencyToProportion(f));
    EXPECT_EQ(eq.getVerticalGridLines(), expected);
    // Dividing the height into twelfths gives eleven inner lines; the edges at 0 and 1 are not
    // among them.
    ASSERT_EQ(eq.getHorizontalGridLines().size(), 11);
    EXPECT_FLOAT_EQ(eq.getHorizontalGridLines()[0], 1.0f / 12.0f);
    EXPECT_NEAR(eq.getHorizontalGridLines()[10], 11.0f / 12.0f, 1e-6);

    eq.setSampleRate(30.0f); // half the rate is not above minimum + 10: no vertical lines
    EXPECT_TRUE(eq.getVerticalGridLines().isEmpty());
}

TEST_F(EqualizerFixture, MappingsAndHandleOffset)
{
    EXPECT_FLOAT_EQ(eq.getHandleOffset(), 9.0f / 432.0f);
    EXPECT_FLOAT_EQ(eq.frequencyToProportion(10.0f), 0.0f);
    EXPECT_FLOAT_EQ(eq.frequencyToProportion(24000.0f), 1.0f);
    // Frequencies outside the range are held at the nearest edge, not extrapolated, so a
    // proportion stays within 0 to 1.
    EXPECT_FLOAT_EQ(eq.frequencyToProportion(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(eq.frequencyToProportion(30000.0f), 1.0f);
    EXPECT_NEAR(eq.proportionToFrequency(0.5f), 10.0f * std::sqrt(2400.0f), 1e-2);
    // Gain is linear in dB: (6 + 12) / 24 gives 0.75, and back again -12 + 0.25 * 24 gives -6.
    EXPECT_FLOAT_EQ(eq.gainToProportion(6.0f), 0.75f);
    EXPECT_FLOAT_EQ(eq.proportionToGain(0.25f), -6.0f);
}

// Each row uses a gain of 6 dB, which maps to a height of 0.75. The pass and band-stop rows still
// expect 1, which shows that their handles ignore the gain. The side channel accounts for the
// letter S.
TEST_F(EqualizerFixture, HandlesPerBandType)
{
    struct Row
    {
        int type;
        int shape;
        float size;
        int flags;
        bool atTop;
    };
    const Row rows[] = {
        {EqualizerBand::lowShelf, CurveHandle::circle, 12, 0, false},
        {EqualizerBand::bell, CurveHandle::circle, 12, 0, false},
        {EqualizerBand::highShelf, CurveHandle::circle, 12, 0, false},
        {EqualizerBand::highPass, CurveHandle::triangle, 24, CurveHandle::verticalGuide, true},
        {EqualizerBand::bandStop, CurveHandle::triangle, 24, CurveHandle::verticalGuide, true},
        {EqualizerBand::lowPass, CurveHandle::triangle, 24, CurveHandle::verticalGuide, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        eq.setBand(0, makeBand(row.type, 1000.0f, 6.0f, EqualizerBand::sideChannel));
        ASSERT_TRUE(eq.hasHandle(0));
        const auto h = eq.getHandle(0);
        EXPECT_EQ(h.shape, row.shape);
        EXPECT_EQ(h.size, row.size);
        EXPECT_EQ(h.flags, row.flags);
        EXPECT_EQ(h.rotation, 0);
        EXPECT_FLOAT_EQ(h.x, eq.frequencyToProportion(1000.0f));
        EXPECT_FLOAT_EQ(h.y, row.atTop ? 1.0f : 0.75f);
        EXPECT_EQ(h.text, "S");
        EXPECT_EQ(h.colour, juce::Colours::orange);
        EXPECT_TRUE(h.selectable);
    }
    // Flat and unknown types have no handle.
    for (int type : {(int)EqualizerBand::flat, 9, -1})
    {
        // Band 0 still has the handle of the last row when this loop starts, so a flat type must
        // also remove an existing handle and not merely avoid adding one.
        eq.setBand(0, makeBand(type, 1000.0f));
        EXPECT_FALSE(eq.hasHandle(0)) << type;
    }
}

TEST_F(EqualizerFixture, SelectedBellGetsWidthAndSlopeHandlesOneOffsetOutside)
{
    auto band = makeBand(EqualizerBand::bell, 1000.0f, 6.0f);
    band.width = 2.0f;
    band.slope = 24.0f;
    eq.setBand(0, band);
    eq.setBand(1, makeBand(EqualizerBand::highPass, 50.0f));
    pressHandle(0);
    EXPECT_EQ(eq.getSelectedBand(), 0);

    // k is half the width as a frequency ratio, 2^(2 / 2) = 2, and q is the further ratio from a
    // band edge to its slope handle, 12 / 24 + 1 = 1.5. That puts the width handles at 500 and
    // 2000 Hz and the slope handles at 333.3 and 3000 Hz, before the offset moves them outwards.
    const float k = 2.0f, q = 12.0f / 24.0f + 1.0f, off = eq.getHandleOffset();
    struct Row
    {
        int id;
        float x;
        int rotation;
    };
    const Row rows[] = {
        {EqualizerCurveEditor::lowerWidthHandle, eq.frequencyToProportion(500.0f) - off, 1},
        {EqualizerCurveEditor::upperWidthHandle, eq.frequencyToProportion(2000.0f) + off, 3},
        {EqualizerCurveEditor::leftSlopeHandle, eq.frequencyToProportion(1000.0f / k / q) - off, 1},
        {EqualizerCurveEditor::rightSlopeHandle, eq.frequencyToProportion(q * 1000.0f * k) + off, 3},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(eq.hasHandle(row.id));
        const auto h = eq.getHandle(row.id);
        EXPECT_NEAR(h.x, row.x, 1e-6);
        EXPECT_FLOAT_EQ(h.y, 0.75f);
        EXPECT_EQ(h.rotation, row.rotation);
        EXPECT_EQ(h.shape, CurveHandle::triangle);
        EXPECT_EQ(h.size, 12.0f);
        EXPECT_TRUE(h.text.isEmpty());
    }

    // Pressing an empty area keeps the band and its auxiliary handles.
    eq.mouseDown(mouseAt(eq, {420, 20}));
    eq.mouseUp(mouseAt(eq, {420, 20}));
    EXPECT_EQ(eq.getSelectedHandle(), -1);
    EXPECT_EQ(eq.getSelectedBand(), 0);
    EXPECT_TRUE(eq.hasHandle(EqualizerCurveEditor::upperWidthHandle));

    // Pass and shelf bands get one slope handle on their open side; fixed slopes get none.
    auto shelf = makeBand(EqualizerBand::lowShelf, 100.0f);
    // Replacing band 0 keeps it selected, so the auxiliary handles follow the new type without
    // another press, and the bell's handles that a shelf does not use have to disappear.
    eq.setBand(0, shelf);
    EXPECT_TRUE(eq.hasHandle(EqualizerCurveEditor::rightSlopeHandle));
    EXPECT_FALSE(eq.hasHandle(EqualizerCurveEditor::leftSlopeHandle));
    EXPECT_FALSE(eq.hasHandle(EqualizerCurveEditor::lowerWidthHandle));
    eq.setBand(0, makeBand(EqualizerBand::lowPass, 8000.0f));
    EXPECT_TRUE(eq.hasHandle(EqualizerCurveEditor::leftSlopeHandle));
    EXPECT_FALSE(eq.hasHandle(EqualizerCurveEditor::rightSlopeHandle));
    shelf.fixedSlope = true;
    eq.setBand(0, shelf);
    EXPECT_FALSE(eq.hasHandle(EqualizerCurveEditor::rightSlopeHandle));
}

// The drag ends at the centre of the frequency axis and at the top of the gain axis, so the editor
// offers 489.9 Hz and 12 dB. The listener lowers the gain through the pointer it is given, and the
// stored band, the handle and the value text must all show 6 dB.
TEST_F(EqualizerFixture, DraggingABandHandleSetsFrequencyAndGainThroughTheListener)
{
    eq.setBand(0, makeBand(EqualizerBand::lowShelf, 100.0f, 0.0f));
    recorder.clamp = [](EqualizerBand* b) { b->gain = juce::jlimit(-6.0f, 6.0f, b->gain); };
    pressHandle(0);
    dragTo(mouseFor(0.5f, 1.0f));
    const auto band = eq.getBand(0);
    EXPECT_NEAR(band.frequency, eq.proportionToFrequency(0.5f), 1e-2);
    EXPECT_FLOAT_EQ(band.gain, 6.0f);                     // clamped by the listener
    EXPECT_FLOAT_EQ(recorder.changes.back().gain, 12.0f); // what the listener was offered
    // The handle follows the clamped band.
    EXPECT_FLOAT_EQ(eq.getHandle(0).y, 0.75f);
    EXPECT_TRUE(eq.getValueText().startsWith(EqualizerCurveEditor::frequencyText(band.frequency)));
    EXPECT_TRUE(eq.getValueText().endsWith(", 6.0 dB")) << eq.getValueText();
}

// A height of 0.2 would mean -7.2 dB for a bell, yet the gain has to stay 0. The horizontal part
// still counts: 0.4 of the axis is about 225 Hz. The value text leaves out the gain for this type.
TEST_F(EqualizerFixture, DraggingAPassHandleVerticallyChangesOnlyItsFrequencyAndItSnapsBack)
{
    eq.setBand(0, makeBand(EqualizerBand::highPass, 100.0f));
    pressHandle(0);
    dragTo(mouseFor(0.4f, 0.2f));
    EXPECT_FLOAT_EQ(eq.getBand(0).gain, 0.0f);
    EXPECT_NEAR(eq.getBand(0).frequency, eq.proportionToFrequency(0.4f), 1e-2);
    EXPECT_FLOAT_EQ(eq.getHandle(0).y, 1.0f);
    EXPECT_EQ(eq.getValueText(), EqualizerCurveEditor::frequencyText(eq.getBand(0).frequency));
}

TEST_F(EqualizerFixture, WidthAndSlopeHandlesSetTheRatioMaths)
{
    auto bell = makeBand(EqualizerBand::bell, 1000.0f, 0.0f);
    bell.width = 1.0f;
    eq.setBand(0, bell);
    pressHandle(0);
    // A handle is drawn this far outside the frequency it stands for, so every drag target below
    // adds it. Without it, a drag aimed at 4000 Hz would be read as about 3400 Hz, and the width
    // would come out near 3.5 octaves, not 4.
    const float off = eq.getHandleOffset();

    // Upper width handle dragged to 4000 Hz (plus the offset): ratio 4, width 2 log2 4 = 4 octaves.
    pressHandle(EqualizerCurveEditor::upperWidthHandle);
    dragTo(mouseFor(eq.frequencyToProportion(4000.0f) + off));
    EXPECT_NEAR(eq.getBand(0).width, 4.0f, 0.02f);
    EXPECT_TRUE(eq.getValueText().endsWith(" oct.")) << eq.getValueText();
    EXPECT_EQ(eq.getValueText(), juce::String(eq.getBand(0).width, 2) + " oct.");
    // Releasing far from the handle must leave the width as it was dragged; the next step relies
    // on it still being 4 octaves.
    releaseAt(mouseFor(0.5f));

    // Right slope handle of a bell: measured from the upper band edge f k (k = 2^(width / 2) = 4).
    pressHandle(EqualizerCurveEditor::rightSlopeHandle);
    // The band edge is at 4000 Hz and the drag goes to 12000 Hz, a ratio of 3, so the slope
    // becomes 12 / 2 = 6 dB per octave.
    dragTo(mouseFor(eq.frequencyToProportion(4000.0f * 3.0f) + off));
    EXPECT_NEAR(eq.getBand(0).slope, 12.0f / (3.0f - 1.0f), 0.1f);
    EXPECT_EQ(eq.getValueText(), juce::String(eq.getBand(0).slope, 1) + " dB / oct.");

    // Dragged left of the band frequency: ratio 1 and an infinite slope, which the listener brings back.
    recorder.clamp = [](EqualizerBand* b) { b->slope = juce::jmin(b->slope, 48.0f); };
    dragTo(mouseFor(eq.frequencyToProportion(500.0f) + off));
    EXPECT_TRUE(std::isinf(recorder.changes.back().slope));
    EXPECT_FLOAT_EQ(eq.getBand(0).slope, 48.0f);
    releaseAt(mouseFor(0.5f));

    // A shelf's slope handle: ratio against the band frequency itself, slope 12 / (ratio - 1).
    recorder.clamp = nullptr;
    // Band 0 is still selected, so the shelf's slope handle can be pressed at once. Dragging it to
    // 800 Hz gives a ratio of 800 / 200 = 4 and a slope of 12 / 3 = 4.
    eq.setBand(0, makeBand(EqualizerBand::lowShelf, 200.0f));
    pressHandle(EqualizerCurveEditor::rightSlopeHandle);
    dragTo(mouseFor(eq.frequencyToProportion(800.0f) + off));
    EXPECT_NEAR(eq.getBand(0).slope, 4.0f, 0.05f);
}

TEST_F(EqualizerFixture, DoubleClicksResetBandsOrReportTheEmptyPointAndIgnoreAuxiliaryHandles)
{
    eq.setBand(0, makeBand(EqualizerBand::bell, 1000.0f));
    pressHandle(0);
    // Drops the selection and drag entries of the press, so the list shows just what the double
    // click causes.
    recorder.events.clear();
    eq.mouseDoubleClick(mouseAt(eq, pixelOf(0), 2));
    EXPECT_EQ(recorder.events, juce::StringArray("reset 0"));

    pressHandle(EqualizerCurveEditor::upperWidthHandle);
    recorder.events.clear();
    eq.mouseDoubleClick(mouseAt(eq, pixelOf(EqualizerCurveEditor::upperWidthHandle), 2));
    EXPECT_TRUE(recorder.events.isEmpty());

    // The press comes before the double click, as in real use, and now hits no handle. The point
    // is reported in graph units: 0.5 across is 489.9 Hz and 0.75 up is 6 dB.
    eq.mouseDown(mouseAt(eq, mouseFor(0.5f, 0.75f)));
    recorder.events.clear();
    eq.mouseDoubleClick(mouseAt(eq, mouseFor(0.5f, 0.75f), 2));
    EXPECT_EQ(recorder.events,
              juce::StringArray("empty " + juce::String(eq.proportionToFrequency(0.5f), 1) + " 6.00"));
}

TEST_F(EqualizerFixture, PressesReportSelectionAndDragStateAndReleasesClearIt)
{
    eq.setBand(0, makeBand(EqualizerBand::bell, 1000.0f));
    eq.setBand(1, makeBand(EqualizerBand::lowShelf, 100.0f));
    pressHandle(1, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    // The band selection is announced before the handle selection, and the drag state last. The
    // two digits are ctrl and then shift, so 10 means ctrl alone.
    EXPECT_EQ(recorder.events,
              juce::StringArray(juce::StringArray{"band selection 1", "handle selection 1", "drag 10"}));
    recorder.events.clear();
    eq.modifierKeysChanged(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    eq.modifierKeysChanged(
        juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));
    releaseAt(pixelOf(1));
    eq.modifierKeysChanged(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    // Four calls leave three entries. Holding both keys is not reported as 11, and pressing shift
    // after the release adds no second 01, because the drag is over by then.
    EXPECT_EQ(recorder.events, juce::StringArray(juce::StringArray{"drag 01", "drag 00", "drag 00"}));
}

// The last three values are what the band should hold after one wheel event; before it, width is
// 1, slope 12 and gain 3.
struct WheelRow
{
    int type;
    bool fixedSlope;
    juce::ModifierKeys mods;
    float dx, dy;
    float width, slope, gain;
};

// The same movement, 0.5 across and 1 down the vertical axis value, has a different effect per
// row. A shelf, or a bell with ctrl, goes from slope 12 to 18; a bell with shift goes from 3 to 4
// dB; a band stop changes width to 1.5 and slope to 15 together. A fixed slope stays at 12.
TEST_F(EqualizerFixture, WheelRulesPerTypeAndModifier)
{
    using M = juce::ModifierKeys;
    const WheelRow rows[] = {
        {EqualizerBand::lowShelf, false, {}, 0.5f, 1.0f, 1.0f, 18.0f, 3.0f},
        {EqualizerBand::highPass, true, {}, 0.5f, 1.0f, 1.0f, 12.0f, 3.0f},
        {EqualizerBand::bell, false, M(M::ctrlModifier), 0.5f, 1.0f, 1.0f, 18.0f, 3.0f},
        {EqualizerBand::bell, false, M(M::shiftModifier), 0.5f, 1.0f, 1.0f, 12.0f, 4.0f},
        {EqualizerBand::bandStop, false, {}, 0.5f, 1.0f, 1.5f, 15.0f, 3.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        auto band = makeBand(row.type, 1000.0f, 3.0f);
        band.fixedSlope = row.fixedSlope;
        eq.setBand(0, band);
        pressHandle(0);
        juce::MouseWheelDetails wheel{row.dx, row.dy, false, false, false};
        // The pointer is at (10, 10), away from the handle, so the wheel has to act on the
        // selected band and not on whatever lies under the pointer.
        eq.mouseWheelMove(mouseAt(eq, {10, 10}, 1, row.mods), wheel);
        const auto result = eq.getBand(0);
        EXPECT_FLOAT_EQ(result.width, row.width);
        EXPECT_FLOAT_EQ(result.slope, row.slope);
        EXPECT_FLOAT_EQ(result.gain, row.gain);
        releaseAt({10, 10});
    }
}

// The band exists but has not been pressed, so the wheel has no target: no listener call, and the
// width keeps its default.
TEST(EqualizerCurveEditor, WheelWithoutASelectedBandDoesNothing)
{
    SteelTheme theme;
    EqualizerCurveEditor eq;
    eq.setLookAndFeel(&theme);
    Recorder recorder;
    eq.addListener(&recorder);
    eq.setBand(0, makeBand(EqualizerBand::bell, 1000.0f));
    eq.mouseWheelMove(mouseAt(eq, {10, 10}), juce::MouseWheelDetails{0.0f, 1.0f, false, false, false});
    EXPECT_TRUE(recorder.events.isEmpty());
    EXPECT_FLOAT_EQ(eq.getBand(0).width, 1.0f);
    eq.setLookAndFeel(nullptr);
}

TEST_F(EqualizerFixture, ChannelCurvesExistOnlyWhereABandNeedsThem)
{
    using E = EqualizerCurveEditor;
    EXPECT_TRUE(eq.getCurveIds().isEmpty()); // no band, no curve
    eq.setBand(0, makeBand(EqualizerBand::bell, 1000.0f, 6.0f));
    // The id lists are compared in order as well as content, and the mid curve comes last in each
    // of them.
    EXPECT_EQ(eq.getCurveIds(), juce::Array<int>({E::midCurve}));
    eq.setBand(1, makeBand(EqualizerBand::bell, 300.0f, -6.0f, EqualizerBand::sideChannel));
    EXPECT_EQ(eq.getCurveIds(), juce::Array<int>({E::sideCurve, E::midCurve}));
    // A band on one of the two sides brings in both the left and the right curve, since the sides
    // now differ. The side curve from the previous step must vanish.
    eq.setBand(1, makeBand(EqualizerBand::bell, 300.0f, -6.0f, EqualizerBand::rightChannel));
    EXPECT_EQ(eq.getCurveIds(), juce::Array<int>({E::leftCurve, E::rightCurve, E::midCurve}));
    eq.setBand(1, makeBand(EqualizerBand::bell, 300.0f, -6.0f));
    pressHandle(0);
    EXPECT_EQ(eq.getCurveIds(), juce::Array<int>({E::selectedBandCurve, E::midCurve}));
}

// A band that fully applies to a curve multiplies its linear magnitude; one that applies in part
// adds half of its deviation from 1. A partial band of magnitude 3 thus adds 1, and one of
// magnitude 1 changes nothing. The flat band appears in none of the expected formulas.
TEST_F(EqualizerFixture, CombinedResponseMultipliesFullBandsAndAddsHalfOfTheOthers)
{
    const auto bell = makeBand(EqualizerBand::bell, 1000.0f, 6.0f);
    const auto midBand = makeBand(EqualizerBand::lowShelf, 200.0f, -6.0f, EqualizerBand::midChannel);
    const auto leftBand = makeBand(EqualizerBand::highShelf, 5000.0f, 9.0f, EqualizerBand::leftChannel);
    eq.setBand(0, bell);
    eq.setBand(1, midBand);
    eq.setBand(2, leftBand);
    eq.setBand(3, makeBand(EqualizerBand::flat, 100.0f));

    const int n = eq.getWidth(), j = 300;
    // Recomputes the frequency of point 300 of 432: 10 * 2400^(300 / 432), about 2225 Hz. It is
    // worked out in double and rounded to float at the end, to stay close to the editor's own
    // grid.
    const float f = (float)(10.0 * std::pow(10.0, (double)j / n * std::log10(48000.0 / 20.0)));
    const std::vector<float> grid{f};
    const float b = kelm::audio::bellMagnitude(grid, 6.0f, 1000.0f, 1.0f, 2.0f)[0][0];
    const float m = kelm::audio::lowShelfMagnitude(grid, -6.0f, 200.0f, 2.0f, 0.0f)[0][0];
    const float l = kelm::audio::highShelfMagnitude(grid, 9.0f, 5000.0f, 2.0f, 0.0f)[0][0];

    auto yAt = [&](int curve) { return eq.getCurve(curve).points[j].y; };
    // The formulas combine linear magnitudes, so the result is turned into dB before it is mapped
    // to a height.
    auto expectedY = [&](float value) { return eq.gainToProportion(20.0f * std::log10(value)); };
    EXPECT_NEAR(yAt(EqualizerCurveEditor::midCurve), expectedY(b * m + 0.5f * (l - 1.0f)), 1e-5);
    // Bands apply in map order (0, 1, 2, 3): the left curve adds half the mid band before the left band.
    EXPECT_NEAR(yAt(EqualizerCurveEditor::leftCurve), expectedY((b + 0.5f * (m - 1.0f)) * l), 1e-5);
    // The left band has no term here: a band on one side does not touch the curve of the other.
    EXPECT_NEAR(yAt(EqualizerCurveEditor::rightCurve), expectedY(b + 0.5f * (m - 1.0f)), 1e-5);
    EXPECT_FALSE(eq.hasCurve(EqualizerCurveEditor::sideCurve)); // no band on the side channel
    EXPECT_FLOAT_EQ(eq.getCurve(EqualizerCurveEditor::midCurve).points[j].x, (float)j / (float)n);
    EXPECT_EQ(eq.getCurve(EqualizerCurveEditor::midCurve).points.size(), n);
}

TEST_F(EqualizerFixture, CurveColoursFollowTheTheme)
{
    DarkTheme dark;
    SteelTheme steel;
    eq.setLookAndFeel(&dark);
    // A band on the left channel is used so that the left and right curves exist as well, and the
    // press adds the curve of the selected band.
    eq.setBand(0, makeBand(EqualizerBand::bell, 1000.0f, 6.0f, EqualizerBand::leftChannel));
    pressHandle(0);
    auto mid = eq.getCurve(EqualizerCurveEditor::midCurve);
    EXPECT_EQ(mid.lineColour, juce::Colours::white);
    EXPECT_EQ(mid.fillColour, juce::Colour(0x26eeac18));
    EXPECT_FLOAT_EQ(mid.lineThickness, 1.5f);
    EXPECT_EQ(eq.getCurve(EqualizerCurveEditor::leftCurve).lineColour, juce::Colours::red.withAlpha(0.5f));
    EXPECT_EQ(eq.getCurve(EqualizerCurveEditor::rightCurve).lineColour, juce::Colours::green.withAlpha(0.5f));
    auto selected = eq.getCurve(EqualizerCurveEditor::selectedBandCurve);
    EXPECT_EQ(selected.lineColour, juce::Colours::orange.withMultipliedAlpha(0.5f));
    EXPECT_EQ(selected.fillColour, juce::Colours::orange.withMultipliedAlpha(0.2f));
    EXPECT_FLOAT_EQ(selected.lineThickness, 0.5f);
    // The fill starts at the middle of the height, which is 0 dB in a range of -12 to 12.
    EXPECT_FLOAT_EQ(selected.fillBase, 0.5f);

    // A change of look-and-feel recolours the curves.
    eq.setLookAndFeel(&steel);
    mid = eq.getCurve(EqualizerCurveEditor::midCurve);
    EXPECT_EQ(mid.lineColour, juce::Colours::black);
    EXPECT_EQ(mid.fillColour.getAlpha(), 0);
    EXPECT_FLOAT_EQ(mid.lineThickness, 1.0f);
    EXPECT_EQ(eq.getCurve(EqualizerCurveEditor::selectedBandCurve).lineColour, juce::Colours::orange);
    // Both themes are locals and are destroyed before TearDown runs, so the editor must let go of
    // them here.
    eq.setLookAndFeel(nullptr);
}
} // namespace

namespace
{
// A translation file can only change the words around a number: even a hostile entry for the old format
// texts never reaches a formatting function.
TEST_F(EqualizerFixture, ValueTextsTranslateTheUnitsAndFormatTheNumbersThemselves)
{
    // The mappings are global to the process, and JUCE takes ownership of the object passed in.
    // The entries with percent signs are decoys: if a whole format text were looked up, the
    // expected strings below would not come out.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings("language: Test\n"
                                                                          "\"oct.\" = \"Okt.\"\n"
                                                                          "\"dB / oct.\" = \"dB / Okt.\"\n"
                                                                          "\"%.2f oct.\" = \"%s%s%s%n\"\n"
                                                                          "\"%.1f dB / oct.\" = \"%s%n%n\"\n",
                                                                          false));
    auto bell = makeBand(EqualizerBand::bell, 1000.0f, 0.0f);
    bell.width = 1.5f;
    eq.setBand(0, bell);
    // Selecting the bell first creates the two handles pressed next. No drag follows, so the texts
    // show the band's own width of 1.5 and its default slope of 12.
    pressHandle(0);
    pressHandle(EqualizerCurveEditor::upperWidthHandle);
    EXPECT_EQ(eq.getValueText(), "1.50 Okt.");
    releaseAt(mouseFor(0.5f));
    pressHandle(EqualizerCurveEditor::rightSlopeHandle);
    EXPECT_EQ(eq.getValueText(), "12.0 dB / Okt.");
    // Deletes the test mappings and restores untranslated text; otherwise later tests in the same
    // process would see the changed units.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}
} // namespace
