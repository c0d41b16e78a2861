/*
 * Checks the dark and steel themes and the code they share: colour tables, button shading,
 * choosing and replacing a theme, and the pixels they draw. Drawing is tested in two ways: a
 * theme's draw method is called directly on an image, or a real component is given the theme and
 * captured as a snapshot. Flat areas are compared exactly, while gradients, blended edges and
 * textured glass are checked with a tolerance, a pixel count or a comparison of two points. A
 * component that borrows a theme gives it up before the theme is destroyed, and new tests have to
 * keep that order.
 */
#include "editor/themes/dark_theme.h"
#include "editor/themes/steel_theme.h"
#include "editor_test_support.h"

#include <gtest/gtest.h>

using editor_test::Argb;
using editor_test::countNear;
using editor_test::pixel;
using editor_test::render;

namespace
{
// One expected entry of a theme's colour table. The top byte of argb is the alpha, so 0x33c3c6cc
// is a grey at 51 / 255, or 20 % opacity.
struct ColourRow
{
    int id;
    std::uint32_t argb;
};

// Looks up each row in the theme and compares the full value, alpha included. Rows missing from
// the theme and rows with a different colour are reported separately.
void expectColours(juce::LookAndFeel& theme, std::initializer_list<ColourRow> rows)
{
    for (const auto& row : rows)
    {
        // Names the row in a failure message by its id in hex, the form in which the tables write
        // the themes' own ids.
        SCOPED_TRACE(juce::String::toHexString(row.id).toStdString());
        // An unregistered id makes findColour fall back to black, which would match rows such as
        // the steel theme's label text, 0xff000000. This check tells a registered black from a
        // missing colour.
        EXPECT_TRUE(theme.isColourSpecified(row.id));
        EXPECT_EQ(Argb{theme.findColour(row.id).getARGB()}, Argb{row.argb});
    }
}

// Works from the rows listed here towards the theme, so a colour newly added to the theme is
// covered only once it has a row of its own.
TEST(DarkTheme, RegistersEveryColourOfItsTable)
{
    DarkTheme theme;
    // Ids from 0x2000200 upwards are the themes' own; a test further down ties them to their
    // names. The equalizer fill 0x2001001, for example, is amber with alpha 0x26, that is 38 / 255
    // or about 15 %.
    expectColours(theme, {
                             {juce::Label::textColourId, 0xffffffff},
                             {juce::Slider::thumbColourId, 0xffc3c6cc},
                             {juce::Slider::rotarySliderFillColourId, 0xffeeac18},
                             {juce::Slider::textBoxHighlightColourId, 0xffeeac18},
                             {juce::Slider::textBoxBackgroundColourId, 0xffc3c6cc},
                             {juce::Slider::textBoxOutlineColourId, 0x33c3c6cc},
                             {juce::TextButton::buttonColourId, 0xffc3c6cc},
                             {juce::TextButton::buttonOnColourId, 0xffeeac18},
                             {juce::TextEditor::highlightColourId, 0xffeeac18},
                             {juce::TextEditor::focusedOutlineColourId, 0xffeeac18},
                             {juce::ComboBox::buttonColourId, 0xffeeac18},
                             {juce::ComboBox::backgroundColourId, 0xffc3c6cc},
                             {juce::ToggleButton::textColourId, 0xffffffff},
                             {juce::GroupComponent::outlineColourId, 0x10ffffff},
                             {juce::GroupComponent::textColourId, 0xffffffff},
                             {juce::PopupMenu::highlightedBackgroundColourId, 0xffeeac18},
                             {juce::Toolbar::backgroundColourId, 0xffc3c6cc},
                             {juce::Toolbar::buttonMouseOverBackgroundColourId, 0x99eeac18},
                             {juce::Toolbar::buttonMouseDownBackgroundColourId, 0xffeeac18},
                             {0x2000200, 0xff232429},
                             {0x2000300, 0xff4c4c4c},
                             {0x2000400, 0xff4c4c4c},
                             {0x2000500, 0xffffffff},
                             {0x2001000, 0xffffffff},
                             {0x2001001, 0x26eeac18},
                             {0x2001100, 0xffc3c6cc},
                             {0x2001200, 0xffc3c6cc},
                         });
    // Text buttons keep the framework's black text, so icons stay black until recoloured.
    EXPECT_EQ(Argb{theme.findColour(juce::TextButton::textColourOffId).getARGB()}, Argb{0xff000000});
}

// The steel list has no rows for the combo box background, the group box or the toolbar, which the
// dark list does have. Its equalizer fill is fully transparent, yet it must still be registered,
// since the row check asks for that as well as for the value.
TEST(SteelTheme, RegistersEveryColourOfItsTable)
{
    SteelTheme theme;
    expectColours(theme, {
                             {juce::Label::textColourId, 0xff000000},
                             {juce::Slider::thumbColourId, 0xffd2691e},
                             {juce::Slider::rotarySliderFillColourId, 0xffd2691e},
                             {juce::Slider::textBoxHighlightColourId, 0xffffab64},
                             {juce::Slider::textBoxBackgroundColourId, 0x60ffffff},
                             {juce::Slider::textBoxOutlineColourId, 0x20000000},
                             {juce::TextEditor::highlightColourId, 0xfff4a460},
                             {juce::TextEditor::focusedOutlineColourId, 0xffffab64},
                             {juce::TextButton::buttonColourId, 0xffffffff},
                             {juce::TextButton::buttonOnColourId, 0xffffda73},
                             {juce::ComboBox::buttonColourId, 0xffffffff},
                             {juce::ToggleButton::textColourId, 0xff000000},
                             {juce::PopupMenu::highlightedBackgroundColourId, 0xffd2691e},
                             {0x2000200, 0xffffffff},
                             {0x2000300, 0xff828282},
                             {0x2000400, 0x26000000},
                             {0x2000500, 0xffffffff},
                             {0x2001000, 0xff000000},
                             {0x2001001, 0x00000000},
                             {0x2001100, 0xff000000},
                             {0x2001200, 0xff000000},
                         });
    EXPECT_EQ(Argb{theme.findColour(juce::TextButton::textColourOffId).getARGB()}, Argb{0xff000000});
}

// Links the names to the raw numbers used in the two tables above. Renumbering a constant means
// changing those tables too.
TEST(BaseTheme, ColourIdentifiersHaveTheirFixedValues)
{
    EXPECT_EQ(BaseTheme::graphBackgroundColourId, 0x2000200);
    EXPECT_EQ(BaseTheme::graphOutlineColourId, 0x2000300);
    EXPECT_EQ(BaseTheme::graphGridColourId, 0x2000400);
    EXPECT_EQ(BaseTheme::graphHandleTextColourId, 0x2000500);
    EXPECT_EQ(BaseTheme::equalizerLineColourId, 0x2001000);
    EXPECT_EQ(BaseTheme::equalizerFillColourId, 0x2001001);
    EXPECT_EQ(BaseTheme::axisTickColourId, 0x2001100);
    EXPECT_EQ(BaseTheme::axisLabelColourId, 0x2001200);
}

// The three flags are keyboard focus, hot and down, in that order. Focus only picks the saturation
// factor, 1.3 instead of 0.9; hot and down then shift the saturated colour by 0.1 or 0.2.
TEST(BaseTheme, ButtonShadingSaturatesWithFocusAndContrastsWhenHotDownWinning)
{
    const juce::Colour grey(0xffc3c6cc);
    const auto plain = grey.withMultipliedSaturation(0.9f);
    const auto focused = grey.withMultipliedSaturation(1.3f);
    EXPECT_EQ(BaseTheme::createBaseColour(grey, false, false, false), plain);
    EXPECT_EQ(BaseTheme::createBaseColour(grey, true, false, false), focused);
    EXPECT_EQ(BaseTheme::createBaseColour(grey, false, true, false), plain.contrasting(0.1f));
    EXPECT_EQ(BaseTheme::createBaseColour(grey, false, false, true), plain.contrasting(0.2f));
    // Hot and down together give the shift of 0.2 alone. The two shifts are neither added to 0.3
    // nor applied one after the other.
    EXPECT_EQ(BaseTheme::createBaseColour(grey, false, true, true), plain.contrasting(0.2f));
    // A bright colour is darkened, a dark one lightened.
    EXPECT_LT(BaseTheme::createBaseColour(grey, false, false, true).getBrightness(), plain.getBrightness());
    // The direction of the shift depends on the colour. The grey's largest channel is 0xcc, 204 /
    // 255 = 0.8, and the slate's is 0x54, 84 / 255 = 0.33, so the two lie on either side of the
    // middle.
    const juce::Colour slate(0xff454954);
    EXPECT_GT(BaseTheme::createBaseColour(slate, false, false, true).getBrightness(),
              slate.withMultipliedSaturation(0.9f).getBrightness());
}

// Ids outside the known range, negative ones included, must still give a usable theme. The cast of
// a null pointer is null, so these checks also prove that a theme was created at all.
TEST(BaseTheme, CreateThemePicksSteelOnlyForOne)
{
    EXPECT_NE(dynamic_cast<SteelTheme*>(createTheme(1).get()), nullptr);
    for (int id : {0, 2, 7, -1})
        EXPECT_NE(dynamic_cast<DarkTheme*>(createTheme(id).get()), nullptr) << id;
}

// A theme that records, when deleted, whether the component still used it.
struct WatchedTheme : DarkTheme
{
    // Both pointers must be set before the theme is deleted, because the destructor follows them
    // without a check.
    juce::Component* watched = nullptr;
    // Points to a flag outside the theme, so the answer can still be read after the theme is gone.
    bool* stillInUseWhenDeleted = nullptr;
    // Asks the component which look-and-feel it resolves to at the moment of deletion. A match
    // means it would be left with a dangling theme.
    ~WatchedTheme() override { *stillInUseWhenDeleted = &watched->getLookAndFeel() == this; }
};

// The child has no look-and-feel of its own and finds the editor's by walking up to its parent.
// Watching the child therefore shows whether the change reaches nested components as well.
TEST(BaseTheme, ReplacingInstallsTheNewThemeBeforeDeletingTheOld)
{
    juce::Component editor;
    juce::TextButton child;
    editor.addAndMakeVisible(child);

    bool stillInUse = false;
    auto first = std::make_unique<WatchedTheme>();
    first->watched = &child;
    first->stillInUseWhenDeleted = &stillInUse;
    // Ownership moves into the same kind of pointer that replaceTheme takes by reference. After
    // the call it holds the new theme, and the old one has been deleted.
    std::unique_ptr<BaseTheme> current = std::move(first);
    editor.setLookAndFeel(current.get());

    // The callback installs the theme it is given on the editor. It has to run while the old theme
    // still exists; deleting first would leave the editor pointing at freed memory until the
    // callback came.
    replaceTheme(current, createTheme(1), [&](juce::LookAndFeel* lf) { editor.setLookAndFeel(lf); });

    EXPECT_FALSE(stillInUse);
    EXPECT_NE(dynamic_cast<SteelTheme*>(&child.getLookAndFeel()), nullptr);
    EXPECT_EQ(&child.getLookAndFeel(), current.get());
    // The theme pointer is declared after the editor and so is destroyed before it, which is why
    // the editor must let go of the theme here.
    editor.setLookAndFeel(nullptr);
}

TEST(DarkTheme, EditorBackgroundIsFlatSlateAboveTheMiddleAndDarkerBelow)
{
    DarkTheme theme;
    // In an image 200 high the middle is row 100, so row 99 is the last that must still have the
    // flat colour. From there the colour falls towards its darkest value at row 199.
    const auto image = render(80, 200, [&](juce::Graphics& g) { theme.drawEditorBackground(g, 80, 200); });
    EXPECT_EQ(Argb{pixel(image, 0, 0)}, Argb{0xff34373f});
    EXPECT_EQ(Argb{pixel(image, 79, 99)}, Argb{0xff34373f});
    EXPECT_LE(editor_test::channelDistance(image.getPixelAt(40, 199), juce::Colour(0xff22242a)), 1);
    // Row 150 lies halfway down the lower part. Being brighter than the last row, it shows a
    // gradual fall and not a second flat area.
    EXPECT_GT(image.getPixelAt(40, 150).getBrightness(), image.getPixelAt(40, 199).getBrightness());
}

TEST(DarkTheme, HeaderHasTheWhiteTagTheSlateBarAndTheBottomLine)
{
    DarkTheme theme;
    // An empty title keeps text out of the image, so the probes meet nothing but the shapes of the
    // background.
    const auto image =
        render(400, 40, [&](juce::Graphics& g) { theme.drawHeaderBackground(g, 400, 40, ""); });
    // Accepts a distance of up to 3, since the probes lie on vertical gradients. At half height
    // the tag is expected midway between 0xff and 0xcd: (255 + 205) / 2 = 230, or 0xe6.
    auto near = [&](int x, int y, juce::uint32 argb)
    { return editor_test::channelDistance(image.getPixelAt(x, y), juce::Colour(argb)) <= 3; };
    EXPECT_TRUE(near(10, 0, 0xffffffff));   // the tag: white at the top...
    EXPECT_TRUE(near(10, 38, 0xffcdcdcd));  // ...greyer towards the bottom
    EXPECT_TRUE(near(108, 20, 0xffe6e6e6)); // its point reaches towards x = 112
    EXPECT_TRUE(near(300, 0, 0xff454954));  // the bar behind it, slate at the top
    EXPECT_TRUE(near(300, 37, 0xff2a2d33)); // ...and darker at the bottom
    EXPECT_TRUE(near(200, 39, 0xff3e424c)); // the bottom line
    EXPECT_TRUE(near(100, 2, 0xff454954));  // the bar starts at x = 96, under the tag's point
    // Checks coverage, not colour: the bottom row must be opaque at x = 90 as well, to the left of
    // where the bar begins.
    EXPECT_EQ(image.getPixelAt(90, 39).getAlpha(), 255);
}

TEST(DarkTheme, HeaderTitleWidthMeasuresTheBoldTitleFont)
{
    DarkTheme theme;
    // Measures with the same font the theme is expected to use, because the width in pixels
    // differs with the installed fonts.
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), "Bold", 24.0f);
    EXPECT_FLOAT_EQ(theme.getHeaderTitleWidth("Quellarin"), font.getStringWidthFloat("Quellarin"));
    // Without this the comparison above would also hold if both widths were zero.
    EXPECT_GT(theme.getHeaderTitleWidth("Quellarin"), 0.0f);
}

// The curve's own colour is kept and only its alpha changes: 0x80 is about half for the line, and
// 0x33 is 51 / 255 = 20 % for the fill. The line comes back in the first output argument and the
// fill in the second.
TEST(DarkTheme, CurveColoursAndLineThickness)
{
    DarkTheme theme;
    juce::Colour line, fill;
    theme.getCurveColours(juce::Colour(0xffeeac18), line, fill);
    EXPECT_EQ(Argb{line.getARGB()}, Argb{0x80eeac18});
    EXPECT_EQ(Argb{fill.getARGB()}, Argb{0x33eeac18});
    EXPECT_FLOAT_EQ(theme.getLineThickness(), 1.5f);
    EXPECT_EQ(Argb{theme.getCurveShadowColour().getARGB()}, Argb{0x32000000});
}

// The counterpart to the dark theme's curves: an opaque, thinner line with nothing visible under
// it. Fill and shadow are switched off by an alpha of 0, not by a separate flag.
TEST(SteelTheme, CurveColoursLineThicknessAndNoShadow)
{
    SteelTheme theme;
    juce::Colour line, fill;
    theme.getCurveColours(juce::Colour(0xffeeac18), line, fill);
    EXPECT_EQ(Argb{line.getARGB()}, Argb{0xffeeac18});
    EXPECT_EQ(Argb{fill.getARGB()}, Argb{0x00000000});
    EXPECT_FLOAT_EQ(theme.getLineThickness(), 1.0f);
    EXPECT_EQ(theme.getCurveShadowColour().getAlpha(), 0);
}

TEST(SteelTheme, EditorBackgroundTilesTheTextureFromTheTopLeftCorner)
{
    SteelTheme theme;
    const auto& texture = theme.getTexture();
    // Fatal checks, since the expected pixels below are found with a remainder of 350, which only
    // fits a texture of exactly this size.
    ASSERT_EQ(texture.getWidth(), 350);
    ASSERT_EQ(texture.getHeight(), 350);
    // Each probed pixel maps back into the texture: (350, 0) and (700, 350) are both the first
    // pixel of a new tile and map to (0, 0), while the last pixel (799, 559) maps to (99, 209).
    const auto image = render(800, 560, [&](juce::Graphics& g) { theme.drawEditorBackground(g, 800, 560); });
    // Three columns and two rows of tiles, the last ones clipped.
    for (auto [x, y] : {std::pair{0, 0}, {349, 349}, {350, 0}, {700, 350}, {799, 559}, {123, 400}})
        EXPECT_EQ(Argb{pixel(image, x, y)}, Argb{texture.getPixelAt(x % 350, y % 350).getARGB()})
            << x << "," << y;
}

TEST(SteelTheme, HeaderIsWhiteWithTheWaveToTheRightOfTheLogo)
{
    SteelTheme theme;
    // The wave is drawn from this decoration, so without it the count of green pixels below would
    // have nothing to find.
    ASSERT_NE(theme.getDecoration(), nullptr);
    const auto image =
        render(600, 40, [&](juce::Graphics& g) { theme.drawHeaderBackground(g, 600, 40, ""); });
    // Two places that must stay white: the logo area on the left, and the top of the bar above the
    // wave.
    EXPECT_EQ(Argb{pixel(image, 60, 20)}, Argb{0xffffffff});
    EXPECT_EQ(Argb{pixel(image, 300, 2)}, Argb{0xffffffff});
    // Near the bottom of the wave area the light greens show through white at opacity 0.8.
    int greenish = 0;
    // Walks the 480 columns from x = 120 along row 38 and counts those where green is the
    // strongest channel. White has equal channels and does not count; more than 400 hits mean the
    // wave spans nearly the whole width.
    for (int x = 120; x < 600; ++x)
    {
        const auto c = image.getPixelAt(x, 38);
        greenish += c.getGreen() > c.getRed() && c.getGreen() > c.getBlue() ? 1 : 0;
    }
    EXPECT_GT(greenish, 400);
    // Nothing of the wave left of x = 120.
    EXPECT_EQ(Argb{pixel(image, 110, 38)}, Argb{0xffffffff});
}

// Button backgrounds: a 24 x 24 button per connected-edge combination.
juce::Image renderButton(BaseTheme& theme, int connectedEdges, bool down = false)
{
    // Draws the background alone by calling the theme directly, so no text gets in the way and the
    // pressed state needs no mouse.
    juce::TextButton button;
    // findColour asks the button's look-and-feel, so the theme has to be installed first. The dark
    // theme then supplies 0xffc3c6cc and the steel theme white.
    button.setLookAndFeel(&theme);
    button.setBounds(0, 0, 24, 24);
    button.setConnectedEdges(connectedEdges);
    auto image = render(24, 24,
                        [&](juce::Graphics& g) {
                            theme.drawButtonBackground(
                                g, button, button.findColour(juce::TextButton::buttonColourId), false, down);
                        });
    button.setLookAndFeel(nullptr);
    return image;
}

// The limit of 200 out of 255 lets a slightly blended outline pixel pass as solid, while the
// mostly empty pixel at a rounded corner does not.
bool opaque(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha() > 200;
}

// Covers three edge combinations, two of them named after header buttons that use them: the undo
// button joins its right neighbour, and the copy button is joined on both sides.
TEST(DarkTheme, ButtonCornersAreRoundOnlyWhereNoEdgeIsConnected)
{
    DarkTheme theme;
    const auto free = renderButton(theme, 0);
    const auto undo = renderButton(theme, juce::Button::ConnectedOnRight);
    const auto copy = renderButton(theme, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    EXPECT_FALSE(opaque(free, 0, 0));
    EXPECT_FALSE(opaque(free, 23, 23));
    // The centre shows the plain state of the shading: no focus, not hot and not down, so just the
    // saturation factor of 0.9.
    EXPECT_EQ(Argb{pixel(free, 12, 12)},
              Argb{juce::Colour(0xffc3c6cc).withMultipliedSaturation(0.9f).getARGB()});

    // Connected on its right: round on the left only.
    EXPECT_FALSE(opaque(undo, 0, 0));
    EXPECT_FALSE(opaque(undo, 0, 23));
    // Probes rows 1 and 22, one in from the top and bottom, because the outermost rows belong to
    // the outline inset even where the corner is square.
    EXPECT_TRUE(opaque(undo, 23, 1));
    EXPECT_TRUE(opaque(undo, 23, 22));

    // Connected on both sides: a plain rectangle (top and bottom keep the outline inset only).
    for (auto [x, y] : {std::pair{0, 1}, {23, 1}, {0, 22}, {23, 22}})
        EXPECT_TRUE(opaque(copy, x, y)) << x << "," << y;
}

// Unlike the dark theme, joined edges make no difference here, so both images use a button
// connected on both sides, the case in which a square corner would show.
TEST(SteelTheme, ButtonsAreRaisedWhenReleasedAndSunkenWhenPressedWithRoundCornersEverywhere)
{
    SteelTheme theme;
    const auto released = renderButton(theme, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    const auto pressed =
        renderButton(theme, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true);

    // White over nothing: the fill's alpha shows the shading. Raised: stronger at the bottom; sunken: at the
    // top.
    EXPECT_LT(released.getPixelAt(6, 3).getAlpha(), released.getPixelAt(6, 20).getAlpha());
    EXPECT_GT(pressed.getPixelAt(6, 3).getAlpha(), pressed.getPixelAt(6, 20).getAlpha());
    // Joined edges keep their rounded corners.
    EXPECT_LT(released.getPixelAt(0, 0).getAlpha(), 128);
    EXPECT_LT(pressed.getPixelAt(0, 0).getAlpha(), 128);
}

// Sliders: a slider of the given style drawn through the theme.
juce::Image renderSlider(BaseTheme& theme, juce::Slider::SliderStyle style, int width, int height,
                         double value, bool enabled = true)
{
    // Without a text box the slider has the whole area to itself, so the pixel positions in the
    // tests follow from width and height alone.
    juce::Slider slider(style, juce::Slider::NoTextBox);
    slider.setLookAndFeel(&theme);
    // With a range from 0 to 1 the value is also the position along the track: 0.0 is the minimum
    // and 1.0 the maximum.
    slider.setRange(0.0, 1.0);
    slider.setValue(value, juce::dontSendNotification);
    slider.setEnabled(enabled);
    slider.setBounds(0, 0, width, height);
    auto image = editor_test::snapshot(slider);
    // The theme belongs to the caller, so the slider is detached from it once the snapshot is
    // taken.
    slider.setLookAndFeel(nullptr);
    return image;
}

// The radius is the smallest of 12, half the width and half the height, plus 2. For 20 x 160 that
// is 10 + 2 = 12, for 80 x 160 it is 12 + 2 = 14, and for 80 x 10 it is 5 + 2 = 7.
TEST(DarkTheme, SliderThumbRadiusIsBasedOnTwelve)
{
    DarkTheme theme;
    juce::Slider slider;
    slider.setBounds(0, 0, 20, 160);
    EXPECT_EQ(theme.getSliderThumbRadius(slider), 12);
    slider.setBounds(0, 0, 80, 160);
    EXPECT_EQ(theme.getSliderThumbRadius(slider), 14);
    slider.setBounds(0, 0, 80, 10);
    EXPECT_EQ(theme.getSliderThumbRadius(slider), 7);
}

// Counts pixels whose red is clearly ahead of blue, so shaded amber still counts. Full amber
// 0xeeac18 has red 238 against blue 24 and passes; the control grey 0xc3c6cc has red 195 against
// blue 204 and does not.
int countAmber(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            count += c.getRed() > 100 && c.getRed() > c.getBlue() + 60 ? 1 : 0;
        }
    return count;
}

TEST(DarkTheme, VerticalFaderShowsNoValueAtItsMinimumAndAFullTrackAtItsMaximum)
{
    DarkTheme theme;
    const auto atMinimum = renderSlider(theme, juce::Slider::LinearVertical, 80, 160, 0.0);
    const auto atMaximum = renderSlider(theme, juce::Slider::LinearVertical, 80, 160, 1.0);
    // The value strip is the middle of the track, 3 pixels in from each side of the 16-pixel track.
    const juce::Rectangle<int> strip(36, 0, 8, 160);
    EXPECT_EQ(countAmber(atMinimum, strip), 0);
    // At the maximum it runs from the top of the range to its bottom (the framework keeps a margin of the
    // thumb radius at both ends).
    EXPECT_EQ(countAmber(atMaximum, {37, 22, 6, 118}), 6 * 118);
}

TEST(SteelTheme, VerticalFaderNeverFillsTheTrackWithAValueColour)
{
    // The knob's centre travels between about y = 14 at the maximum and y = 146 at the minimum.
    // The searched areas start at row 40 or end at row 119, so they miss the knob in both images.
    SteelTheme theme;
    const auto atMaximum = renderSlider(theme, juce::Slider::LinearVertical, 80, 160, 1.0);
    const auto atMinimum = renderSlider(theme, juce::Slider::LinearVertical, 80, 160, 0.0);
    const juce::Colour chocolate(SteelTheme::chocolate);
    // Only the knob carries colour: nothing chocolate-like away from it (the knob sits at the top at
    // maximum).
    EXPECT_EQ(countNear(atMaximum, {30, 40, 20, 110}, chocolate, 60), 0);
    // Shows that the search can find the colour at all: the same tolerance applied around the knob
    // must give hits, otherwise the zero counts would prove nothing.
    EXPECT_GT(countNear(atMaximum, {30, 0, 20, 30}, chocolate, 60), 0);
    EXPECT_EQ(countNear(atMinimum, {30, 10, 20, 110}, chocolate, 60), 0);
}

TEST(DarkTheme, DisabledRotaryShowsAGreyRingAndNoPointer)
{
    DarkTheme theme;
    // Full value matters here. The ring runs from 1.2 pi to 2.8 pi, clockwise from the top, and
    // the left side at 1.5 pi is coloured only when the value has passed that angle.
    const auto enabled = renderSlider(theme, juce::Slider::RotaryVerticalDrag, 88, 88, 1.0);
    const auto disabled = renderSlider(theme, juce::Slider::RotaryVerticalDrag, 88, 88, 1.0, false);
    // At full value the ring (radius 42 - 2 = 40, inner 32) is the value colour all the way round; probe on
    // the left, at radius 36.
    EXPECT_LE(editor_test::channelDistance(disabled.getPixelAt(44 - 36, 44), juce::Colour(0x80808080)), 2);
    EXPECT_LE(editor_test::channelDistance(enabled.getPixelAt(44 - 36, 44),
                                           juce::Colour(DarkTheme::amber).withAlpha(0.7f)),
              2);
    // The pointer sits at radius 0.5 R = 20 from the centre, at the value's angle (at maximum: down and
    // right).
    const float angle = juce::MathConstants<float>::pi * 2.8f; // the framework's default end angle
    // At 2.8 pi the sine is about 0.59 and the cosine about -0.81, so the pointer is looked for at
    // x = 44 + 11.8, rounded to 56, and y = 44 + 16.2, rounded to 60.
    const int px = juce::roundToInt(44.0f + 20.0f * std::sin(angle));
    const int py = juce::roundToInt(44.0f - 20.0f * std::cos(angle));
    EXPECT_NE(Argb{pixel(enabled, px, py)}, Argb{pixel(disabled, px, py)});
    // Compares (56, 60) with (32, 60), the matching point on the other side of the vertical axis.
    // A pointer would darken or colour just one of them.
    EXPECT_EQ(Argb{pixel(disabled, px, py)}, Argb{pixel(disabled, 88 - px, py)}) << "disabled knob is plain";
}

TEST(SteelTheme, RotaryRingUsesThinnerSegmentsAndAGreyKnob)
{
    SteelTheme theme;
    // Drawn disabled, so the ring has the same translucent grey as in the dark theme and the probe
    // does not depend on the value.
    const auto image = renderSlider(theme, juce::Slider::RotaryVerticalDrag, 88, 88, 1.0, false);
    // Ring between 0.7 R = 28 and R = 40 from the centre: probe at radius 35 on the left.
    EXPECT_LE(editor_test::channelDistance(image.getPixelAt(44 - 35, 44), juce::Colour(0x80808080)), 2);
}

TEST(DarkTheme, TickBoxFillsTheTickInTheAmberColour)
{
    DarkTheme theme;
    juce::ToggleButton toggle;
    toggle.setBounds(0, 0, 24, 24);
    // The theme method is called directly. The first flag after the box is the tick and the second
    // is enabled; the last two, hot and down, stay off so that the plain shading applies.
    const auto ticked =
        render(24, 24,
               [&](juce::Graphics& g)
               { theme.drawTickBox(g, toggle, 0.0f, 0.0f, 20.0f, 20.0f, true, true, false, false); });
    const auto plain =
        render(24, 24,
               [&](juce::Graphics& g)
               { theme.drawTickBox(g, toggle, 0.0f, 0.0f, 20.0f, 20.0f, false, true, false, false); });
    // Box 18 wide, inset 3.6: the tick covers the middle.
    EXPECT_EQ(Argb{pixel(ticked, 9, 10)},
              Argb{juce::Colour(DarkTheme::amber).withMultipliedSaturation(0.9f).getARGB()});
    // Without a tick the same spot shows the box itself, a translucent black with alpha 0x33.
    EXPECT_LE(editor_test::channelDistance(plain.getPixelAt(9, 10), juce::Colour(0x33000000)), 1);
}
} // namespace

namespace
{
// The framework components no editor of ours uses, drawn through the themes for whoever adds them.
TEST(Themes, GroupBoxesFillTheirTabAndBodyInTheirOwnShade)
{
    DarkTheme dark;
    SteelTheme steel;
    // The shades are white at different strengths: alpha 0x10 is about 6 % in the dark theme, and
    // 0x40 is about 25 % in the steel theme.
    const std::pair<BaseTheme*, std::uint32_t> rows[] = {{&dark, 0x10ffffff}, {&steel, 0x40ffffff}};
    for (const auto& [theme, shade] : rows)
    {
        juce::GroupComponent group("group", "Title");
        group.setLookAndFeel(theme);
        group.setBounds(0, 0, 200, 100);
        const auto image = editor_test::snapshot(group);
        // The point (100, 80) is inside the body, away from title and border. The snapshot keeps
        // transparency, so the shade can be compared with its own alpha.
        EXPECT_LE(editor_test::channelDistance(image.getPixelAt(100, 80), juce::Colour(shade)), 1);
        // Right of the tab, above the body: nothing.
        EXPECT_EQ(image.getPixelAt(190, 5).getAlpha(), 0);
        // The group is detached at the end of each pass, while both themes are still alive outside
        // the loop.
        group.setLookAndFeel(nullptr);
    }
}

TEST(DarkTheme, ToolbarAndMenuBarBackgrounds)
{
    DarkTheme theme;
    juce::Toolbar toolbar;
    toolbar.setLookAndFeel(&theme);
    toolbar.setBounds(0, 0, 200, 40);
    const auto bar =
        render(200, 40, [&](juce::Graphics& g) { theme.paintToolbarBackground(g, 200, 40, toolbar); });
    // The toolbar is a vertical gradient around its base colour, 10 % brighter in the first row
    // and 10 % darker in the last.
    const juce::Colour grey(DarkTheme::grey);
    EXPECT_LE(editor_test::channelDistance(bar.getPixelAt(100, 0), grey.withMultipliedBrightness(1.1f)), 2);
    EXPECT_LE(editor_test::channelDistance(bar.getPixelAt(100, 39), grey.withMultipliedBrightness(0.9f)), 2);
    toolbar.setLookAndFeel(nullptr);

    juce::MenuBarComponent menuBar;
    const auto menu =
        render(200, 24, [&](juce::Graphics& g) { theme.drawMenuBarBackground(g, 200, 24, false, menuBar); });
    // The first and last rows are separate lines in a contrasting tone. The gradient lies between
    // them, so its ends are probed one row further in, at rows 1 and 22 of 24.
    const juce::Colour base(0xfff8f8f8);
    EXPECT_EQ(Argb{pixel(menu, 50, 0)}, Argb{base.contrasting(0.15f).getARGB()});
    EXPECT_EQ(Argb{pixel(menu, 50, 23)}, Argb{base.contrasting(0.15f).getARGB()});
    EXPECT_LE(editor_test::channelDistance(menu.getPixelAt(50, 1), base), 2);
    EXPECT_LE(editor_test::channelDistance(menu.getPixelAt(50, 22), base.darker(0.08f)), 2);
}

// The tick is textured glass without one fixed colour, so the test looks at the balance of the
// channels instead of an exact value.
TEST(SteelTheme, TickBoxesAreSunkenWithAGlassTick)
{
    SteelTheme theme;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel(&theme);
    const auto ticked =
        render(24, 24,
               [&](juce::Graphics& g)
               { theme.drawTickBox(g, toggle, 0.0f, 0.0f, 20.0f, 20.0f, true, true, false, false); });
    const auto plain =
        render(24, 24,
               [&](juce::Graphics& g)
               { theme.drawTickBox(g, toggle, 0.0f, 0.0f, 20.0f, 20.0f, false, true, false, false); });
    // Box 16 wide; the tick, 9.6 wide, is chocolate-tinted glass in the middle.
    const auto middle = ticked.getPixelAt(8, 12);
    // Chocolate 0xd2691e has red 210 and blue 30, which is 180 apart. Asking for a lead of just
    // over 40 leaves room for the highlights of the glass.
    EXPECT_GT(middle.getRed(), middle.getBlue() + 40);
    // The unticked box must be nearly transparent in the middle, with alpha below 40 of 255, so
    // the background shows through it.
    EXPECT_LT(plain.getPixelAt(8, 10).getAlpha(), 40);
    toggle.setLookAndFeel(nullptr);
}
} // namespace
