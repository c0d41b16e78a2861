/*
 * Builds the dialog directly, without a desktop window, and reads it back through its getters, its
 * look-and-feel and, in the theme test, its pixels. Layout, texts, fonts and colours are compared
 * with tables of expected rows. The glyph test lays the label texts out a second time to measure
 * their outlines. The last two tests put the dialog into a plain parent component, because
 * inheriting a theme and hiding the surrounding window both need a parent.
 */
#include "editor/about_dialog.h"
#include "editor/themes/dark_theme.h"
#include "editor_test_support.h"

#include <gtest/gtest.h>

namespace
{
TEST(AboutDialog, LaysOutItsChildrenAndShowsTheVersion)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 400, 240));

    struct Row
    {
        juce::Component* child;
        const char* name;
        juce::Rectangle<int> bounds;
    };
    // The row index doubles as the child index, so a child inserted or reordered in the dialog
    // needs its row moved as well. Two labels share the name "kelmLabel", which is why the getters
    // and not the names identify the children.
    const Row rows[] = {
        {&dialog.getOkButton(), "okButton", {288, 200, 94, 24}},
        {&dialog.getVersionLabel(), "versionLabel", {16, 112, 368, 24}},
        {&dialog.getCopyrightLabel(), "copyrightLabel", {16, 192, 256, 40}},
        {&dialog.getMakerLabel(), "kelmLabel", {16, 32, 368, 32}},
        {&dialog.getNameLabel(), "kelmLabel", {13, 60, 371, 56}},
    };
    for (int i = 0; i < (int)std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(dialog.getChildComponent(i), rows[i].child); // creation order is the order of the children
        EXPECT_EQ(rows[i].child->getName(), rows[i].name);
        EXPECT_EQ(rows[i].child->getBounds(), rows[i].bounds);
        EXPECT_TRUE(rows[i].child->isVisible());
    }

    // Without a translation file: the plain texts, the name placeholder until the header sets the name.
    EXPECT_EQ(dialog.getOkButton().getButtonText(), "OK");
    EXPECT_EQ(dialog.getVersionLabel().getText(), "Version 1.6.2");
    EXPECT_EQ(dialog.getMakerLabel().getText(), "Kelm");
    EXPECT_EQ(dialog.getNameLabel().getText(), "#NAME");
    EXPECT_EQ(juce::StringArray::fromLines(dialog.getCopyrightLabel().getText()).size(), 2);
    dialog.setProductName("Quellarin");
    EXPECT_EQ(dialog.getNameLabel().getText(), "Quellarin");
}

TEST(AboutDialog, LabelFontsColoursAndTheOkButtonColours)
{
    AboutDialog dialog;
    struct Row
    {
        juce::Label* label;
        float height;
        bool bold;
        juce::Justification justification;
    };
    const Row rows[] = {
        {&dialog.getVersionLabel(), 15.0f, false, juce::Justification::centredLeft},
        {&dialog.getCopyrightLabel(), 14.0f, false, juce::Justification::topLeft},
        {&dialog.getMakerLabel(), 26.0f, true, juce::Justification::bottomLeft},
        {&dialog.getNameLabel(), 48.0f, false, juce::Justification::centredLeft},
    };
    for (const auto& row : rows)
    {
        // The text identifies the row in a failure message, since the component name is the same
        // for two of the labels.
        SCOPED_TRACE(row.label->getText().toStdString());
        EXPECT_FLOAT_EQ(row.label->getFont().getHeight(), row.height);
        EXPECT_EQ(row.label->getFont().isBold(), row.bold);
        EXPECT_EQ(row.label->getJustificationType(), row.justification);
        EXPECT_FALSE(row.label->isEditable());
        EXPECT_EQ(row.label->findColour(juce::Label::textColourId), juce::Colours::black);
        EXPECT_EQ(row.label->findColour(juce::TextEditor::backgroundColourId), juce::Colour(0x00000000));
    }
    // The family alone is compared: height and weight differ on purpose, 26 bold against 48 plain.
    EXPECT_EQ(dialog.getMakerLabel().getFont().getTypefaceName(),
              dialog.getNameLabel().getFont().getTypefaceName());
    EXPECT_EQ(dialog.getOkButton().findColour(juce::TextButton::buttonColourId), juce::Colour(0xffffda73));
    EXPECT_EQ(dialog.getOkButton().findColour(juce::TextButton::buttonOnColourId), juce::Colour(0xffffda73));
}

// The maker and the name are drawn by the face they ask for (a family this system has, the maker's in bold),
// and the name's letters lie wholly inside its label: the tail of its "Q" is not cut off.
TEST(AboutDialog, MakerAndNameUseAnInstalledFaceAndAreNotClipped)
{
    AboutDialog dialog;
    dialog.setProductName("Quellarin");
    const auto installed = juce::Font::findAllTypefaceNames();
    for (auto* label : {&dialog.getMakerLabel(), &dialog.getNameLabel()})
    {
        SCOPED_TRACE(label->getText().toStdString());
        auto& lookAndFeel = label->getLookAndFeel();
        // The font is asked of the look-and-feel because that is the one a label is drawn with; it
        // may differ from the font stored in the label.
        const auto font = lookAndFeel.getLabelFont(*label);
        EXPECT_TRUE(installed.contains(font.getTypefaceName())) << font.getTypefaceName();
        // The typeface pointer stands for the face really loaded. When a family is missing,
        // another face is substituted and the two names no longer agree.
        EXPECT_EQ(font.getTypefacePtr()->getName(), font.getTypefaceName());
        EXPECT_TRUE(juce::Font::findAllTypefaceStyles(font.getTypefaceName())
                        .contains(font.getTypefacePtr()->getStyle()))
            << font.getTypefacePtr()->getStyle() << " for " << font.getTypefaceStyle();

        // The letters as the label lays them out, as outlines.
        const auto area = lookAndFeel.getLabelBorderSize(*label).subtractedFrom(label->getLocalBounds());
        juce::GlyphArrangement glyphs;
        // The line limit is the number of whole lines that fit, but at least 1. The name label is
        // 56 high with a 48 font, so it gets one line; without the lower bound an area shorter
        // than the font would allow none.
        glyphs.addFittedText(font, label->getText(), (float)area.getX(), (float)area.getY(),
                             (float)area.getWidth(), (float)area.getHeight(), label->getJustificationType(),
                             juce::jmax(1, (int)((float)area.getHeight() / font.getHeight())),
                             label->getMinimumHorizontalScale());
        juce::Path ink;
        glyphs.createPath(ink);
        // The ink is held against the whole label, border included, because drawing is clipped at
        // the component's bounds and not at the text area.
        EXPECT_TRUE(label->getLocalBounds().toFloat().contains(ink.getBounds()))
            << ink.getBounds().toString() << " in " << label->getLocalBounds().toString();
    }
    EXPECT_TRUE(dialog.getMakerLabel().getFont().getTypefacePtr()->getStyle().containsIgnoreCase("bold"));
}

TEST(AboutDialog, AlwaysDrawsWithTheSteelThemeWhateverTheEditorUses)
{
    DarkTheme dark;
    SteelTheme steel;
    juce::Image pictures[2];
    BaseTheme* themes[] = {&dark, &steel};
    for (int i = 0; i < 2; ++i)
    {
        juce::Component window;
        window.setLookAndFeel(themes[i]);
        window.setSize(400, 240);
        AboutDialog dialog;
        window.addAndMakeVisible(dialog);
        dialog.setProductName("Quellarin");
        // A component without a look-and-feel of its own takes its parent's. Under the dark window
        // the cast therefore succeeds only if the dialog or its button sets the steel theme
        // itself.
        EXPECT_NE(dynamic_cast<SteelTheme*>(&dialog.getOkButton().getLookAndFeel()), nullptr);
        pictures[i] = editor_test::snapshot(dialog);
        window.removeChildComponent(&dialog);
        window.setLookAndFeel(nullptr);
    }
    // ASSERT stops at the first differing pixel; EXPECT could report up to 96000 failures.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(pictures[0].getPixelAt(x, y), pictures[1].getPixelAt(x, y)) << x << "," << y;

    // White background, the labels in black over the logo, the OK button in its yellow.
    EXPECT_EQ(pictures[0].getPixelAt(5, 5), juce::Colours::white);
    EXPECT_GT(editor_test::countNear(pictures[0], {16, 64, 371, 48}, juce::Colours::black, 40), 100);
    // The area lies 2 pixels inside the button's bounds of {288, 200, 94, 24}, which keeps its
    // edge out of the count.
    EXPECT_GT(editor_test::countNear(pictures[0], {290, 202, 90, 20}, juce::Colour(0xffffda73), 40), 200);
}

TEST(AboutDialog, OkHidesTheWindowItSitsInWithoutDeletingAnything)
{
    juce::Component window;
    // JUCE components start out invisible, so without this the check after the null click would
    // fail.
    window.setVisible(true);
    AboutDialog dialog;
    window.addAndMakeVisible(dialog);
    dialog.buttonClicked(nullptr);
    EXPECT_TRUE(window.isVisible());
    dialog.buttonClicked(&dialog.getOkButton());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(dialog.getParentComponent(), &window);
    window.removeChildComponent(&dialog);

    // Without a parent the click does nothing.
    AboutDialog alone;
    // Made visible first, otherwise the final check could not tell an ignored click from a hidden
    // dialog.
    alone.setVisible(true);
    alone.buttonClicked(&alone.getOkButton());
    EXPECT_TRUE(alone.isVisible());
}
} // namespace
