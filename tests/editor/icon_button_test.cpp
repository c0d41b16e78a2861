/*
 * Renders an icon button off screen and checks single pixels, or counts of pixels near a colour,
 * to establish where the icon lands and which colours it takes. A plain black square stands in for
 * an icon, so its edges show the exact drawing area, and the theme's own base colour serves as the
 * reference for the background. The remaining tests check that the embedded font and drawings load
 * and that the drawings can be recoloured the way the button needs.
 */
#include "editor/embedded_art.h"
#include "editor/icon_button.h"
#include "editor/themes/dark_theme.h"
#include "editor_test_support.h"

#include <gtest/gtest.h>

using editor_test::Argb;
using editor_test::channelDistance;

namespace
{
// A black square filling its whole canvas: the icon area shows exactly where it lands.
std::unique_ptr<juce::Drawable> blackSquare()
{
    // The size passed below is one less than the array, because the terminating null is not part
    // of the SVG text.
    const char svg[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
        "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#000000\"/></svg>";
    return juce::Drawable::createFromImageData(svg, sizeof svg - 1);
}

struct IconButtonFixture : ::testing::Test
{
    DarkTheme theme;
    IconButton button{"undoButton"};

    void SetUp() override { button.setLookAndFeel(&theme); }
    void TearDown() override { button.setLookAndFeel(nullptr); }

    juce::Colour background() const
    {
        // Computes the expected colour with the theme's own function, so the tests follow a change
        // in its shading. The toggled test makes the same call with amber.
        return BaseTheme::createBaseColour(juce::Colour(DarkTheme::grey), false, false, false);
    }
};

TEST_F(IconButtonFixture, IconAreaKeepsAMarginOf27PercentOfTheHeight)
{
    button.setSize(24, 24);
    // The margin is rounded to whole pixels: 27 percent of 24 is 6.48, giving 6, and of 40 is
    // 10.8, giving 11. It depends on the height alone, so the 32 by 24 button has 6 on every side
    // and an area 20 wide.
    EXPECT_EQ(button.getIconArea(), juce::Rectangle<float>(6, 6, 12, 12));
    button.setSize(32, 24);
    EXPECT_EQ(button.getIconArea(), juce::Rectangle<float>(6, 6, 20, 12));
    button.setSize(40, 40);
    EXPECT_EQ(button.getIconArea(), juce::Rectangle<float>(11, 11, 18, 18));
}

TEST_F(IconButtonFixture, DrawsTheDrawableCentredInTheIconAreaOverTheThemeBackground)
{
    button.setSize(24, 24);
    button.setDrawable(blackSquare());
    auto image = editor_test::snapshot(button);
    EXPECT_EQ(Argb{image.getPixelAt(12, 12).getARGB()}, Argb{0xff000000});
    // Pixels 6 and 17 are the first and last inside an area that starts at 6 and is 12 wide, so an
    // icon that is shifted or too small fails here; 4 and 19 lie just outside.
    EXPECT_EQ(Argb{image.getPixelAt(6, 6).getARGB()}, Argb{0xff000000});
    EXPECT_EQ(Argb{image.getPixelAt(17, 17).getARGB()}, Argb{0xff000000});
    EXPECT_EQ(Argb{image.getPixelAt(4, 12).getARGB()}, Argb{background().getARGB()});
    EXPECT_EQ(Argb{image.getPixelAt(19, 12).getARGB()}, Argb{background().getARGB()});

    // A wider button keeps the square's aspect: 12 x 12 centred in (6, 6, 20, 12), so x from 10 to 22.
    button.setSize(32, 24);
    image = editor_test::snapshot(button);
    EXPECT_EQ(Argb{image.getPixelAt(8, 12).getARGB()}, Argb{background().getARGB()});
    EXPECT_EQ(Argb{image.getPixelAt(10, 12).getARGB()}, Argb{0xff000000});
    EXPECT_EQ(Argb{image.getPixelAt(21, 12).getARGB()}, Argb{0xff000000});
    EXPECT_EQ(Argb{image.getPixelAt(23, 12).getARGB()}, Argb{background().getARGB()});
}

TEST_F(IconButtonFixture, ToggledOnUsesTheOnColoursForBackgroundAndIcon)
{
    button.setSize(24, 24);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::red);
    // The icon itself is black, so red at the centre proves that it is recoloured for the toggled
    // state. Pixel 3 is left of the icon area and shows the background.
    button.setToggleState(true, juce::dontSendNotification);
    button.setDrawable(blackSquare());
    const auto image = editor_test::snapshot(button);
    EXPECT_EQ(Argb{image.getPixelAt(12, 12).getARGB()}, Argb{0xffff0000});
    EXPECT_EQ(
        Argb{image.getPixelAt(3, 12).getARGB()},
        Argb{BaseTheme::createBaseColour(juce::Colour(DarkTheme::amber), false, false, false).getARGB()});
}

TEST_F(IconButtonFixture, SettingTheSameDrawableAgainKeepsItAndNullRemovesIt)
{
    button.setSize(24, 24);
    button.setDrawable(blackSquare());
    auto* drawable = button.getDrawable();
    // Wraps a pointer the button already owns in a second owner, so setDrawable has to recognise
    // its own object. Deleting the old drawable before storing the new one would destroy both; the
    // snapshot below draws it to show that it is still alive.
    button.setDrawable(std::unique_ptr<juce::Drawable>(drawable));
    ASSERT_EQ(button.getDrawable(), drawable);
    EXPECT_EQ(Argb{editor_test::snapshot(button).getPixelAt(12, 12).getARGB()}, Argb{0xff000000});

    button.setDrawable(nullptr);
    EXPECT_EQ(button.getDrawable(), nullptr);
    // Neither drawable nor icon text: only the theme's background.
    const auto image = editor_test::snapshot(button);
    EXPECT_EQ(Argb{image.getPixelAt(12, 12).getARGB()}, Argb{background().getARGB()});
}

TEST_F(IconButtonFixture, WithoutDrawableTheIconTextIsDrawnInTheIconFont)
{
    button.setSize(24, 24);
    button.setIconText(juce::String::charToString((juce::juce_wchar)0xf0e2)); // a circular arrow
    const auto image = editor_test::snapshot(button);
    // Glyph edges are smoothed, so dark pixels are counted with a tolerance instead of being
    // compared one by one. The strip above the icon area must stay free of them.
    EXPECT_GT(editor_test::countNear(image, {6, 6, 12, 12}, juce::Colours::black, 60), 10);
    EXPECT_EQ(editor_test::countNear(image, {0, 0, 24, 5}, juce::Colours::black, 60), 0);
}

TEST(IconTypeface, IsMadeOnceFromTheEmbeddedFont)
{
    const auto first = getIconTypeface();
    ASSERT_NE(first, nullptr);
    // Comparing the pointers shows that the second call returns the same object and does not load
    // the font again.
    EXPECT_EQ(first.get(), getIconTypeface().get());
    EXPECT_TRUE(first->getName().containsIgnoreCase("awesome")) << first->getName();
    // The glyph of the fallback path exists in the font.
    juce::Path glyph;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // Turns the character into the font's own glyph number, which the outline call needs. An empty
    // outline would leave the button blank without any error.
    first->getGlyphPositions(juce::String::charToString((juce::juce_wchar)0xf0e2), glyphs, offsets);
    ASSERT_FALSE(glyphs.isEmpty());
    first->getOutlineForGlyph(glyphs[0], glyph);
    EXPECT_FALSE(glyph.isEmpty());
}

TEST(EmbeddedArt, EverySvgParsesAndTheLogoIs83By32)
{
    for (auto which :
         {EmbeddedSvg::padlock, EmbeddedSvg::undoArrow, EmbeddedSvg::redoArrow, EmbeddedSvg::arrowRight,
          EmbeddedSvg::arrowLeft, EmbeddedSvg::triangleRight, EmbeddedSvg::triangleLeft, EmbeddedSvg::menu,
          EmbeddedSvg::aboutLogo, EmbeddedSvg::headerWave})
    {
        auto drawable = createEmbeddedDrawable(which);
        ASSERT_NE(drawable, nullptr) << (int)which;
        EXPECT_FALSE(drawable->getDrawableBounds().isEmpty()) << (int)which;
    }
    const auto logo = getHeaderLogoImage();
    EXPECT_EQ(logo.getWidth(), 83);
    EXPECT_EQ(logo.getHeight(), 32);
}

TEST(EmbeddedArt, IconsAreDrawnInPureBlackSoThatTheButtonCanRecolourThem)
{
    for (auto which :
         {EmbeddedSvg::padlock, EmbeddedSvg::undoArrow, EmbeddedSvg::arrowLeft, EmbeddedSvg::menu})
    {
        auto drawable = createEmbeddedDrawable(which);
        // Replacement matches the exact colour, so a drawing in a very dark grey would be left as
        // it is. The result is true only if something was replaced, and the black count below,
        // with its wide tolerance, catches parts that were missed.
        ASSERT_TRUE(drawable->replaceColour(juce::Colours::black, juce::Colours::red)) << (int)which;
        const auto image = editor_test::render(
            64, 48,
            [&](juce::Graphics& g) {
                drawable->drawWithin(g, {0, 0, 64, 48}, juce::RectanglePlacement::centred, 1.0f);
            });
        EXPECT_EQ(editor_test::countNear(image, {0, 0, 64, 48}, juce::Colours::black, 100), 0) << (int)which;
        EXPECT_GT(editor_test::countNear(image, {0, 0, 64, 48}, juce::Colours::red, 0), 50) << (int)which;
    }
}
} // namespace
