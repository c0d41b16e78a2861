#include "editor/axis.h"
#include "editor/themes/dark_theme.h"
#include "editor_test_support.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> tickTexts(const Axis& axis)
{
    std::vector<std::string> texts;
    for (const auto* tick : axis.getTicks())
        texts.push_back(tick->text.toStdString());
    return texts;
}

TEST(Axis, DefaultsToAVerticalLinearRangeOfNinetySixBy256)
{
    Axis axis;
    EXPECT_EQ(axis.getWidth(), 96);
    EXPECT_EQ(axis.getHeight(), 256);
    EXPECT_FALSE(axis.isHorizontal());
    EXPECT_EQ(axis.getScale(), 0);
    EXPECT_EQ(axis.getMinimum(), 0);
    EXPECT_EQ(axis.getMaximum(), 100);
    axis.setHorizontalLogarithmic();
    EXPECT_TRUE(axis.isHorizontal());
    EXPECT_EQ(axis.getScale(), 1);
}

TEST(Axis, ValueToProportionLinearAndLogarithmic)
{
    Axis axis;
    axis.setRange(-24, 24);
    EXPECT_FLOAT_EQ(axis.valueToProportion(-24), 0.0f);
    EXPECT_FLOAT_EQ(axis.valueToProportion(0), 0.5f);
    axis.setHorizontalLogarithmic();
    axis.setRange(10, 1000);
    EXPECT_FLOAT_EQ(axis.valueToProportion(100), 0.5f);
    axis.setRange(15, 22050);
    // Not an integer division: 100 / 15 keeps its fraction.
    EXPECT_NEAR(axis.valueToProportion(100), std::log10(100.0 / 15.0) / std::log10(22050.0 / 15.0), 1e-6);
}

struct LinearCase
{
    int height, minimum, maximum;
    std::vector<std::string> expected;
};

TEST(Axis, LinearTicksStartAtTheMinimumWithTheFirstStepWideEnough)
{
    const LinearCase cases[] = {
        // 1 pixel per unit: 1, 2, 5 and 10 give less than 14.4 pixels, 20 does not.
        {200, 0, 200, {"0", "20", "40", "60", "80", "100", "120", "140", "160", "180", "200"}},
        // 220 / 48 pixels per unit: step 5, starting at the minimum, not at a multiple of the step.
        {220, -24, 24, {"-24", "-19", "-14", "-9", "-4", "1", "6", "11", "16", "21"}},
        // Range running downwards: the step is subtracted.
        {200, 200, 0, {}},
        // Exactly 15 pixels per unit: step 1.
        {240,
         0,
         16,
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}},
    };
    for (const auto& c : cases)
    {
        Axis axis;
        axis.setBounds(0, 0, 44, c.height);
        axis.setRange(c.minimum, c.maximum);
        SCOPED_TRACE(c.minimum);
        if (c.expected.empty())
        {
            EXPECT_FALSE(axis.computeTicks());
            continue;
        }
        ASSERT_TRUE(axis.computeTicks());
        EXPECT_EQ(tickTexts(axis), c.expected);
    }
}

TEST(Axis, LogarithmicTicksArePowersOfTenFromTheFirstOneInRange)
{
    Axis axis;
    axis.setHorizontalLogarithmic();
    axis.setBounds(0, 0, 464, 40);
    axis.setRange(10, 22050);
    ASSERT_TRUE(axis.computeTicks());
    EXPECT_EQ(tickTexts(axis), (std::vector<std::string>{"10", "100", "1000", "10000"}));
    EXPECT_FLOAT_EQ(axis.getTicks()[0]->position, 0.0f);

    axis.setRange(15, 22050);
    ASSERT_TRUE(axis.computeTicks());
    EXPECT_EQ(tickTexts(axis), (std::vector<std::string>{"100", "1000", "10000"}));

    // No power of ten exists for a minimum of 0 or below: no ticks, and the computation ends.
    axis.setRange(0, 22050);
    EXPECT_FALSE(axis.computeTicks());
    axis.setRange(-5, 22050);
    EXPECT_FALSE(axis.computeTicks());
}

TEST(Axis, VisibleTicksSkipThoseCloserThanTheOverlapLimit)
{
    Axis vertical;
    vertical.setBounds(0, 0, 44, 200);
    vertical.setRange(0, 200);
    // 166 usable pixels for 10 steps: 16.6 apart, more than the 12-pixel text height, so all are drawn.
    EXPECT_EQ(vertical.computeVisibleTickPositions().size(), 11);

    Axis squeezed;
    squeezed.setBounds(0, 0, 44, 60);
    squeezed.setRange(0, 200);
    // 26 usable pixels: step 50 (5 ticks) leaves 6.5 pixels between ticks; every other tick is drawn.
    const auto drawn = squeezed.computeVisibleTickPositions();
    ASSERT_TRUE(squeezed.computeTicks());
    EXPECT_EQ(squeezed.getTicks().size(), 5);
    ASSERT_EQ(drawn.size(), 3);
    EXPECT_FLOAT_EQ(drawn[0], 60.0f - 17.0f); // the first tick is always drawn
    for (int i = 1; i < drawn.size(); ++i)
        EXPECT_GT(std::abs(drawn[i] - drawn[i - 1]), 12.0f);
}

TEST(Axis, PaintsTicksInTheThemeColoursAndNothingForAnImpossibleRange)
{
    DarkTheme theme;
    Axis axis;
    axis.setLookAndFeel(&theme);
    axis.setBounds(0, 0, 44, 200);
    axis.setRange(0, 200);
    axis.setTitle("Gain (dB)");
    const auto image = editor_test::snapshot(axis);
    // The tick mark of 0 lies at y = 200 - 17 = 183, from x = 38 to 44, 0.5 pixel thick.
    const auto mark = image.getPixelAt(41, 183);
    EXPECT_GT(mark.getAlpha(), 0);
    EXPECT_LE(editor_test::channelDistance(mark.withAlpha((juce::uint8)255), juce::Colour(DarkTheme::grey)),
              2);
    // The title runs vertically near the left edge.
    EXPECT_GT(editor_test::countNear(image, {0, 60, 14, 80}, juce::Colour(DarkTheme::grey), 255), 0);
    int inked = 0;
    for (int y = 60; y < 140; ++y)
        for (int x = 0; x < 14; ++x)
            inked += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT(inked, 20);

    axis.setRange(200, 0);
    const auto empty = editor_test::snapshot(axis);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 44; ++x)
            ASSERT_EQ(empty.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
    axis.setLookAndFeel(nullptr);
}
} // namespace
