/*
 * Drives the curve editor by calling its mouse handlers directly with made-up events, and checks
 * the outcome in its state, in the recorded notifications and in painted snapshots. Positions are
 * normalised to 0..1 with y pointing up, while the mouse and the probes use pixels of a 320 x 200
 * component with y pointing down. The interaction tests share a fixture whose listener writes each
 * callback as a line of text, so that order and values are compared together. The painting tests
 * pick pixels where a single element can account for the colour.
 */
#include "editor/curve_editor.h"
#include "editor/themes/dark_theme.h"
#include "editor/themes/steel_theme.h"
#include "editor_test_support.h"

#include <gtest/gtest.h>

using editor_test::Argb;
using editor_test::mouseAt;

namespace
{
// Takes juce::String items, so that an expected line can be put together from values computed in
// the test.
juce::StringArray lines(std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add(item);
    return result;
}

juce::Array<juce::Point<float>> points(std::initializer_list<juce::Point<float>> items)
{
    return juce::Array<juce::Point<float>>(items);
}

// Records every notification as a line of text.
struct RecordingListener : CurveEditor::Listener
{
    juce::StringArray events;
    std::function<void(CurveHandle*)> onMoved;

    void handleDragStarted(CurveEditor*, int id, CurveHandle*) override
    {
        events.add("started " + juce::String(id));
    }
    void handleDragEnded(CurveEditor*, int id, CurveHandle*) override
    {
        events.add("ended " + juce::String(id));
    }
    void handleMoved(CurveEditor*, int id, CurveHandle* h) override
    {
        events.add("moved " + juce::String(id) + " " + juce::String(h->x, 3) + " " + juce::String(h->y, 3));
        // Runs after the line is recorded. The text therefore shows what the listener was handed,
        // not what the test's function then made of it.
        if (onMoved)
            onMoved(h);
    }
    void handleSelectionChanged(CurveEditor*, int id) override
    {
        events.add("selection " + juce::String(id));
    }
    void handleDoubleClicked(CurveEditor*, int id, CurveHandle*) override
    {
        events.add("double " + juce::String(id));
    }
    void backgroundDoubleClicked(CurveEditor*, juce::Point<float>* p) override
    {
        events.add("background " + juce::String(p->x, 3) + " " + juce::String(p->y, 3));
    }
};

// The handlers are called without the message loop, and nothing follows by itself: a press stays
// held until the test sends a release or an exit.
struct CurveEditorFixture : ::testing::Test
{
    CurveEditor editor; // 320 x 200
    RecordingListener listener;

    void SetUp() override { editor.addListener(&listener); }

    // A 12-pixel circle whose centre lies exactly on the pixel (px, py).
    void placeHandle(int id, int px, int py, float size = 12.0f)
    {
        // A quarter pixel past the pixel's corner, so that truncation lands on it.
        const float x = ((float)px - 0.75f) / 319.0f, y = 1.0f - ((float)py - 0.75f) / 199.0f;
        // The drawing position is 319 x + 1, so px = 100 gives x = 99.25 / 319 and a centre at
        // 100.25, which truncates to 100. Aiming at 100 exactly could end at 99 through float
        // rounding.
        editor.setHandle(id, CurveHandle(x, y, size, CurveHandle::circle, 0, 0, juce::Colours::orange, {}));
    }
    void press(float x, float y, int clicks = 1) { editor.mouseDown(mouseAt(editor, {x, y}, clicks)); }
    void release(float x, float y) { editor.mouseUp(mouseAt(editor, {x, y})); }
    void drag(float x, float y) { editor.mouseDrag(mouseAt(editor, {x, y})); }
};

TEST(CurveHandle, DefaultAndConstructedValues)
{
    const CurveHandle none;
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.size, 0.0f);
    EXPECT_EQ(none.shape, 1);
    EXPECT_EQ(none.rotation, 2);
    EXPECT_EQ(Argb{none.colour.getARGB()}, Argb{0xff000000});
    EXPECT_EQ(none.flags, 0);
    EXPECT_TRUE(none.text.isEmpty());
    EXPECT_FALSE(none.selected);
    EXPECT_FALSE(none.selectable);

    const CurveHandle made(0.25f, 0.75f, 12.0f, 3, 1, 0x11, juce::Colours::red, "M");
    EXPECT_EQ(made.shape, 3);
    EXPECT_EQ(made.rotation, 1);
    EXPECT_EQ(made.flags, 0x11);
    EXPECT_EQ(made.text, "M");
    EXPECT_FALSE(made.selected);
}

TEST(CurveHandle, TriangleApexTurnsClockwiseWithEachQuarterTurn)
{
    // The apex lies 0.25 from the origin; the opposite side lies on the other side of the origin.
    const juce::Point<float> apexAt[] = {{0.0f, 0.2f}, {-0.2f, 0.0f}, {0.0f, -0.2f}, {0.2f, 0.0f}};
    // Path coordinates have y pointing down, so the apex goes from below to the left, above and
    // the right, which is clockwise on the screen.
    for (int rotation = 0; rotation < 4; ++rotation)
    {
        CurveHandle handle(0, 0, 1, CurveHandle::triangle, rotation, 0, {}, {});
        const auto path = handle.getPath();
        EXPECT_TRUE(path.contains(apexAt[rotation])) << rotation;
        // The mirrored point is 0.3 from the origin and falls beyond the side opposite the apex. A
        // triangle turned the wrong way by a half turn would fail one of the two checks.
        EXPECT_FALSE(path.contains(-apexAt[rotation] * 1.5f)) << rotation;
    }
    EXPECT_EQ(CurveHandle(0, 0, 1, CurveHandle::square, 0, 0, {}, {}).getPath().getBounds(),
              juce::Rectangle<float>(-0.5f, -0.5f, 1.0f, 1.0f));
    // The first point lies in the stem of the T, the second beside the stem at the same height,
    // where a filled square would still be hit.
    EXPECT_TRUE(CurveHandle(0, 0, 1, CurveHandle::tShape, 0, 0, {}, {}).getPath().contains(0.0f, 0.2f));
    EXPECT_FALSE(CurveHandle(0, 0, 1, CurveHandle::tShape, 0, 0, {}, {}).getPath().contains(0.3f, 0.2f));
    // An unknown shape number gives an empty path, so there is nothing to draw and no error.
    EXPECT_TRUE(CurveHandle(0, 0, 1, 7, 0, 0, {}, {}).getPath().isEmpty());
}

TEST(Curve, Defaults)
{
    const Curve curve;
    EXPECT_TRUE(curve.points.isEmpty());
    // Fully transparent, so a default curve has a line but no visible fill.
    EXPECT_EQ(Argb{curve.fillColour.getARGB()}, Argb{0x00000000});
    EXPECT_EQ(Argb{curve.lineColour.getARGB()}, Argb{0xff000000});
    EXPECT_FLOAT_EQ(curve.lineThickness, 1.5f);
    EXPECT_FLOAT_EQ(curve.fillBase, 0.0f);
}

TEST_F(CurveEditorFixture, MappingClampsTheDrawingXAndEveryMousePosition)
{
    EXPECT_EQ(editor.getWidth(), 320);
    EXPECT_EQ(editor.getHeight(), 200);
    EXPECT_FLOAT_EQ(editor.proportionToX(0.0f), 1.0f);
    // The values follow 319 x + 1, limited to 1..319: 0.5 gives 160.5, and 1.0 would give 320 but
    // is held at 319.
    EXPECT_FLOAT_EQ(editor.proportionToX(0.5f), 160.5f);
    EXPECT_FLOAT_EQ(editor.proportionToX(1.0f), 319.0f);
    EXPECT_FLOAT_EQ(editor.proportionToX(3.0f), 319.0f);
    EXPECT_FLOAT_EQ(editor.proportionToX(-3.0f), 1.0f);
    EXPECT_FLOAT_EQ(editor.proportionToY(0.0f), 200.0f);
    EXPECT_FLOAT_EQ(editor.proportionToY(1.0f), 1.0f);
    // Drawing y is limited to -2..2 in normalised terms but not to the component.
    EXPECT_FLOAT_EQ(editor.proportionToY(2.0f), -198.0f);
    // Drawing y is 199 (1 - y) + 1 after limiting y to -2..2. So 5 counts as 2 and gives -198, and
    // -5 counts as -2 and gives 598.
    EXPECT_FLOAT_EQ(editor.proportionToY(5.0f), -198.0f);
    EXPECT_FLOAT_EQ(editor.proportionToY(-5.0f), 598.0f);

    EXPECT_FLOAT_EQ(editor.xToProportion(1.0f), 0.0f);
    // The way back divides by the full width: (161 - 1) / 320 = 0.5. Drawing scales by 319, so the
    // two directions are not exact inverses, and 0.5 is drawn at 160.5 rather than 161.
    EXPECT_FLOAT_EQ(editor.xToProportion(161.0f), 0.5f);
    EXPECT_FLOAT_EQ(editor.xToProportion(-40.0f), 0.0f);
    EXPECT_FLOAT_EQ(editor.xToProportion(900.0f), 1.0f);
    EXPECT_FLOAT_EQ(editor.yToProportion(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(editor.yToProportion(101.0f), 0.5f);
    EXPECT_FLOAT_EQ(editor.yToProportion(-40.0f), 1.0f);
    EXPECT_FLOAT_EQ(editor.yToProportion(900.0f), 0.0f);
}

TEST_F(CurveEditorFixture, HitBoxIsTwiceTheSizeAndTiesGoToTheEarlierHandle)
{
    placeHandle(2, 100, 100);
    // The box reaches the full size of 12 to each side of the centre. Its right and lower ends are
    // exclusive: 88 and 111 hit, 87 and 112 miss.
    EXPECT_EQ(editor.findHandleAt({88, 100}), 2);
    EXPECT_EQ(editor.findHandleAt({111, 100}), 2);
    EXPECT_EQ(editor.findHandleAt({112, 100}), -1);
    EXPECT_EQ(editor.findHandleAt({87, 100}), -1);
    EXPECT_EQ(editor.findHandleAt({100, 88}), 2);
    EXPECT_EQ(editor.findHandleAt({100, 112}), -1);

    // Handle 1 comes before handle 2 in map order; at the midpoint both are 5 pixels away.
    placeHandle(1, 110, 100);
    // Ids come back in ascending order although handle 2 was placed first. The tie below is
    // decided by this order, not by the order of insertion.
    EXPECT_EQ(editor.getHandleIds(), (juce::Array<int>{1, 2}));
    EXPECT_EQ(editor.findHandleAt({105, 100}), 1);
    // Handle 2 is 3 pixels away and handle 1 is 7, so the later id wins here.
    EXPECT_EQ(editor.findHandleAt({103, 100}), 2); // strictly nearer wins
    // An unknown id yields a default handle instead of failing.
    EXPECT_EQ(editor.getHandle(99).shape, CurveHandle().shape);
}

TEST_F(CurveEditorFixture, ClickOnAHandleSelectsStartsMovesAndEnds)
{
    placeHandle(3, 100, 100);
    press(100, 100);
    EXPECT_EQ(editor.getSelectedHandle(), 3);
    EXPECT_EQ(editor.getDragMode(), 1);
    EXPECT_TRUE(editor.isValueTextShown());
    release(100, 100);
    EXPECT_EQ(editor.getDragMode(), 0);
    EXPECT_FALSE(editor.isValueTextShown());
    // Read back after the click, because the expected text has to show the position the handle
    // ended up with.
    const auto h = editor.getHandle(3);
    EXPECT_EQ(listener.events,
              lines({"selection 3", "started 3",
                     "moved 3 " + juce::String(h.x, 3) + " " + juce::String(h.y, 3), "ended 3"}));

    // Already selected: no selection change the second time.
    listener.events.clear();
    press(101, 99);
    release(101, 99);
    EXPECT_EQ(listener.events[0], "started 3");
    // Started, moved and ended; a repeated selection would have made it four.
    EXPECT_EQ(listener.events.size(), 3);

    // A press on the background: only the selection change to -1, and the release sends nothing.
    listener.events.clear();
    press(250, 30);
    release(250, 30);
    EXPECT_EQ(listener.events, lines({"selection -1"}));
    EXPECT_EQ(editor.getSelectedHandle(), -1);
}

TEST_F(CurveEditorFixture, DraggingPutsTheCentreUnderThePointerAndClampsAtTheEdges)
{
    placeHandle(0, 100, 100);
    // Grabbed 5 pixels left of and 4 below the centre. The offset is not kept: the drag to (161,
    // 101) puts the handle at exactly 0.5, 0.5.
    press(95, 104);
    drag(161, 101);
    EXPECT_FLOAT_EQ(editor.getHandle(0).x, 0.5f);
    EXPECT_FLOAT_EQ(editor.getHandle(0).y, 0.5f);
    drag(-100, 500);
    EXPECT_FLOAT_EQ(editor.getHandle(0).x, 0.0f);
    EXPECT_FLOAT_EQ(editor.getHandle(0).y, 0.0f);
    drag(1000, -300);
    EXPECT_FLOAT_EQ(editor.getHandle(0).x, 1.0f);
    EXPECT_FLOAT_EQ(editor.getHandle(0).y, 1.0f);
    release(1000, -300);
    // The selection survives the release; dragging after it does nothing.
    EXPECT_EQ(editor.getSelectedHandle(), 0);
    // A drag without a press must not move the handle, even though it is still selected.
    drag(50, 50);
    EXPECT_FLOAT_EQ(editor.getHandle(0).x, 1.0f);
}

TEST_F(CurveEditorFixture, ListenersMayChangeTheMovedHandleAndSeeTheHooksWorkFirst)
{
    // Overrides the editor's own hook, which has no editor argument, unlike the listener method of
    // the same name.
    struct ClampingEditor : CurveEditor
    {
        void handleMoved(int, CurveHandle* h) override { h->y = juce::jmin(h->y, 0.75f); }
    } clamping;
    RecordingListener recorder;
    recorder.onMoved = [](CurveHandle* h) { h->x = juce::jmax(h->x, 0.25f); };
    clamping.addListener(&recorder);
    clamping.setHandle(1, CurveHandle(0.5f, 0.5f, 12, 1, 0, 0, juce::Colours::red, {}));
    // The centre of the handle, truncated from 160.5 and 100.5 to whole pixels; that is well
    // inside the hit box of 12 pixels to each side.
    const int cx = (int)clamping.proportionToX(0.5f), cy = (int)clamping.proportionToY(0.5f);
    clamping.mouseDown(mouseAt(clamping, {(float)cx, (float)cy}));
    clamping.mouseDrag(mouseAt(clamping, {1.0f, 1.0f})); // x 0, y 1
    // The pointer gives x 0 and y 1. The hook lowers y to 0.75, then the listener raises x to
    // 0.25, and both changes stay in the stored handle.
    EXPECT_FLOAT_EQ(clamping.getHandle(1).x, 0.25f);
    EXPECT_FLOAT_EQ(clamping.getHandle(1).y, 0.75f);
    // The last event is compared, so the number of moves reported before it does not matter.
    EXPECT_EQ(recorder.events[recorder.events.size() - 1],
              "moved 1 0.000 0.750"); // the hook ran first, the listener changed x after
}

TEST_F(CurveEditorFixture, NotificationsRunFromTheLastAddedListener)
{
    juce::StringArray order;
    struct Named : CurveEditor::Listener
    {
        juce::StringArray* order;
        juce::String name;
        void handleSelectionChanged(CurveEditor*, int) override { order->add(name); }
    } first, second;
    first.order = second.order = &order;
    first.name = "first";
    second.name = "second";
    editor.addListener(&first);
    editor.addListener(&second);
    // The second registration is ignored, as is the null one below: "second" appears once in the
    // result.
    editor.addListener(&second); // already present
    editor.addListener(nullptr);
    placeHandle(0, 50, 50);
    // The fixture's own listener is registered too, but it writes to its own list and leaves
    // `order` alone.
    press(50, 50);
    EXPECT_EQ(order, lines({"second", "first"}));
}

TEST_F(CurveEditorFixture, DoubleClicksGoToTheSelectedHandleOrTheBackgroundAndTriplesAreIgnored)
{
    placeHandle(2, 100, 100);
    // No handle is selected yet, so the click goes to the background, with its position converted
    // to proportions: 160 / 320 and 1 - 100 / 200.
    editor.mouseDoubleClick(mouseAt(editor, {161, 101}, 2));
    EXPECT_EQ(listener.events, lines({"background 0.500 0.500"}));

    press(100, 100);
    // Drops the selection and drag events of the press, leaving the list to the double click.
    listener.events.clear();
    editor.mouseDoubleClick(mouseAt(editor, {100, 100}, 2));
    EXPECT_EQ(listener.events, lines({"double 2"}));

    listener.events.clear();
    editor.mouseDoubleClick(mouseAt(editor, {100, 100}, 3));
    EXPECT_TRUE(listener.events.isEmpty());
}

TEST_F(CurveEditorFixture, HoverFollowsThePointerOnlyWhileNotDraggingAndLeavingEndsTheDrag)
{
    placeHandle(1, 100, 100);
    editor.mouseMove(mouseAt(editor, {100, 100}));
    EXPECT_EQ(editor.getHoveredHandle(), 1);
    editor.mouseMove(mouseAt(editor, {200, 100}));
    EXPECT_EQ(editor.getHoveredHandle(), -1);
    press(100, 100);
    editor.mouseMove(mouseAt(editor, {100, 100}));
    // The move just before the press had cleared the hover. A result of 1 here would mean that a
    // move during a drag sets it again.
    EXPECT_EQ(editor.getHoveredHandle(), -1);
    // No release was sent; leaving the component must end the drag by itself, or the hover would
    // stay blocked afterwards.
    editor.mouseExit(mouseAt(editor, {400, 100}));
    EXPECT_EQ(editor.getDragMode(), 0);
    editor.mouseMove(mouseAt(editor, {100, 100}));
    EXPECT_EQ(editor.getHoveredHandle(), 1);
}

TEST_F(CurveEditorFixture, ValueBoxSitsBelowUpperHandlesAboveLowerOnesAndInsideTheWidth)
{
    editor.setValueText("1000.0 Hz (B5)");
    const int tw = juce::roundToInt(juce::Font(13.0f).getStringWidthFloat("1000.0 Hz (B5)"));
    CurveHandle upper(0.5f, 0.75f, 12, 1, 0, 0, {}, {});
    auto box = editor.getValueBoxBounds(upper);
    // The distance is twice the handle size: 50.75 + 24 = 74.75, truncated to 74.
    EXPECT_EQ(box.getY(), (int)(editor.proportionToY(0.75f) + 24.0f));
    EXPECT_EQ(box.getX(), 160 - tw / 2);
    EXPECT_EQ(box.getWidth(), tw);
    EXPECT_EQ(box.getHeight(), 13);

    CurveHandle middle(0.5f, 0.5f, 12, 1, 0, 0, {}, {});
    // A handle at exactly 0.5 already counts as a lower one, so its box goes above: 100.5 - 24 =
    // 76.5, truncated to 76.
    EXPECT_EQ(editor.getValueBoxBounds(middle).getY(), (int)(editor.proportionToY(0.5f) - 24.0f));

    CurveHandle right(1.0f, 0.5f, 12, 1, 0, 0, {}, {});
    // Centred on the handle at 319, the box would stick out on the right, so it is moved left
    // until it ends at the component's edge.
    EXPECT_EQ(editor.getValueBoxBounds(right).getRight(), 320);

    editor.setValueText(juce::String::repeatedString("wide ", 40));
    // This text is wider than the component and cannot fit at both ends. The left edge takes
    // priority, which keeps the start of the text readable.
    EXPECT_EQ(editor.getValueBoxBounds(right).getX(), 0);
}

// Painting, probed through the pixels.
struct PaintFixture : ::testing::Test
{
    DarkTheme dark;
    SteelTheme steel;
    CurveEditor editor;

    // Detaches the theme while both themes still exist, since a component only refers to its
    // look-and-feel and does not own it.
    void TearDown() override { editor.setLookAndFeel(nullptr); }
};

TEST_F(PaintFixture, DrawsBackgroundGridFrameAndTheDarkShadow)
{
    editor.setLookAndFeel(&dark);
    editor.setGridLines({0.5f}, {0.5f});
    const auto image = editor_test::snapshot(editor);
    // This pixel lies away from the frame, the shadow and both grid lines, which cross at about
    // (160, 100).
    EXPECT_EQ(Argb{image.getPixelAt(200, 150).getARGB()}, Argb{0xff232429});
    // Frame in the outline colour.
    EXPECT_EQ(Argb{image.getPixelAt(319, 100).getARGB()}, Argb{0xff4c4c4c});
    // The 6-pixel shadow along the top and the left edge, darkest at the edge.
    const auto atTop = image.getPixelAt(200, 1), below = image.getPixelAt(200, 7);
    EXPECT_LT(atTop.getBrightness(), below.getBrightness());
    EXPECT_EQ(Argb{below.getARGB()}, Argb{0xff232429});
    EXPECT_LT(image.getPixelAt(1, 150).getBrightness(), image.getPixelAt(7, 150).getBrightness());
    // Grid lines 0.5 pixel wide blend with the background.
    EXPECT_NE(Argb{image.getPixelAt(160, 150).getARGB()}, Argb{0xff232429});
}

TEST_F(PaintFixture, SteelThemeAndPlainLookAndFeelPaintNoShadow)
{
    editor.setLookAndFeel(&steel);
    auto image = editor_test::snapshot(editor);
    EXPECT_EQ(Argb{image.getPixelAt(200, 1).getARGB()}, Argb{0xffffffff});
    EXPECT_EQ(Argb{image.getPixelAt(1, 150).getARGB()}, Argb{0xffffffff});

    juce::LookAndFeel_V4 plain;
    // Blue occurs in neither theme here, which shows that the colour comes from the
    // look-and-feel's ids and not from a theme class.
    plain.setColour(BaseTheme::graphBackgroundColourId, juce::Colours::blue);
    for (int id :
         {BaseTheme::graphOutlineColourId, BaseTheme::graphGridColourId, BaseTheme::graphHandleTextColourId})
        plain.setColour(id, juce::Colours::grey);
    editor.setLookAndFeel(&plain);
    image = editor_test::snapshot(editor);
    EXPECT_EQ(Argb{image.getPixelAt(200, 1).getARGB()}, Argb{0xff0000ff});
    // `plain` is destroyed at the end of the test body, before TearDown runs, so it has to be
    // detached here.
    editor.setLookAndFeel(nullptr);

    // A look-and-feel that knows none of the graph colours: the brushed-steel values stand in.
    image = editor_test::snapshot(editor);
    EXPECT_EQ(Argb{image.getPixelAt(200, 100).getARGB()}, Argb{0xffffffff});
    EXPECT_EQ(Argb{image.getPixelAt(319, 100).getARGB()}, Argb{0xff828282});
}

TEST_F(PaintFixture, CurvesNeedTwoPointsAndAVisibleColourAndTheFillCoversTheLine)
{
    editor.setLookAndFeel(&steel);
    const auto blank = editor_test::snapshot(editor);
    // True if a picture differs from the one without curves in at least one pixel.
    auto differs = [&blank](const juce::Image& image)
    {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (image.getPixelAt(x, y) != blank.getPixelAt(x, y))
                    return true;
        return false;
    };

    // Both colours are opaque, so the single point is the sole reason for nothing being drawn.
    editor.setCurve(1, Curve(points({{0.5f, 0.5f}}), juce::Colours::red, juce::Colours::blue, 3.0f));
    EXPECT_FALSE(differs(editor_test::snapshot(editor)));
    // Two points this time, and colours with red and blue parts but an alpha of 0: the alpha
    // decides, not the colour value.
    editor.setCurve(1, Curve(points({{0.0f, 0.5f}, {1.0f, 0.5f}}), juce::Colour(0x00ff0000),
                             juce::Colour(0x000000ff), 3.0f));
    EXPECT_FALSE(differs(editor_test::snapshot(editor)));

    // A horizontal line at 0.5 in red with a blue fill down to 0: the fill covers the lower half of the
    // stroke.
    editor.setCurve(
        1, Curve(points({{0.0f, 0.5f}, {1.0f, 0.5f}}), juce::Colours::red, juce::Colours::blue, 4.0f));
    const auto image = editor_test::snapshot(editor);
    const int lineY = (int)editor.proportionToY(0.5f);
    // The line is centred on 100.5 and 4 pixels thick, so it spans 98.5 to 102.5. Row 99 lies
    // above the fill and stays red. Row 101 is inside the stroke as well but comes out blue,
    // because the fill is painted after the line.
    EXPECT_EQ(Argb{image.getPixelAt(160, lineY - 1).getARGB()}, Argb{0xffff0000});
    EXPECT_EQ(Argb{image.getPixelAt(160, lineY + 1).getARGB()}, Argb{0xff0000ff});
    EXPECT_EQ(Argb{image.getPixelAt(160, 180).getARGB()}, Argb{0xff0000ff});
    EXPECT_EQ(Argb{image.getPixelAt(160, 40).getARGB()}, Argb{0xffffffff});

    // A point far outside is drawn at x = 2 (normalised), then kept inside the component.
    editor.removeCurve(1);
    editor.setCurve(2,
                    Curve(points({{-10.0f, 0.5f}, {0.5f, 0.5f}}), juce::Colours::red, juce::Colour(), 4.0f));
    const auto clamped = editor_test::snapshot(editor);
    EXPECT_EQ(Argb{clamped.getPixelAt(5, lineY - 1).getARGB()}, Argb{0xffff0000});
}

TEST_F(PaintFixture, HandlesShowGuideLinesLabelsHoverAndTheValueBoxWhileDragged)
{
    editor.setLookAndFeel(&dark);
    editor.setHandle(0, CurveHandle(0.5f, 0.25f, 24, CurveHandle::square, 0, CurveHandle::verticalGuide,
                                    juce::Colours::red, {}));
    auto image = editor_test::snapshot(editor);
    // px is 160 and py is 150, truncated from 160.5 and 150.25.
    const int px = (int)editor.proportionToX(0.5f), py = (int)editor.proportionToY(0.25f);
    EXPECT_EQ(Argb{image.getPixelAt(px, py).getARGB()}, Argb{0xffff0000});
    // The square reaches from about 138 to 162 in y, so at row 20 the guide line is what colours
    // the pixel.
    EXPECT_EQ(Argb{image.getPixelAt(px, 20).getARGB()}, Argb{0xffff0000}); // the vertical guide line
    EXPECT_EQ(Argb{image.getPixelAt(px + 30, 20).getARGB()}, Argb{0xff232429});

    editor.mouseMove(mouseAt(editor, {(float)px, (float)py}));
    image = editor_test::snapshot(editor);
    // Hovering brightens the handle's own colour, so the expected value is derived from red
    // instead of written out.
    EXPECT_EQ(Argb{image.getPixelAt(px, py).getARGB()}, Argb{juce::Colours::red.brighter(0.5f).getARGB()});

    editor.setValueText("WWWW");
    editor.mouseDown(mouseAt(editor, {(float)px, (float)py}));
    image = editor_test::snapshot(editor);
    const auto box = editor.getValueBoxBounds(editor.getHandle(0));
    // The handle is in the lower half, so the box lies above it by twice the size of 24. It covers
    // rows 102 to 114 and stays clear of the square.
    EXPECT_EQ(box.getY(), py - 48);
    const juce::Colour background(0xff232429);
    EXPECT_EQ(editor_test::countNear(image, box, background, 2), 0); // half-white box with black text
    EXPECT_GT(editor_test::countNear(image, box, juce::Colours::black, 40), 5);
    editor.mouseUp(mouseAt(editor, {(float)px, (float)py}));
    image = editor_test::snapshot(editor);
    // Only the handle's guide line crosses the box area now.
    EXPECT_EQ(editor_test::countNear(image, box, background, 2), (box.getWidth() - 1) * box.getHeight());
}
} // namespace
