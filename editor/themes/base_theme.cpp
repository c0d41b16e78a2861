/*
 * Supplies the drawing, geometry and colour helpers that the editor's themes share, and creates
 * and swaps the themes themselves. For a rotary slider, layoutRotary works out the ring and the
 * value's angle, which are the inputs drawRotaryTrack needs to paint it. The static helpers work
 * from their arguments alone; the state kept in a theme object is its title font and its text size
 * limit. A theme made by createTheme is put into use by replaceTheme, which controls the order of
 * install and delete.
 */
#include "editor/themes/base_theme.h"

#include "editor/themes/dark_theme.h"
#include "editor/themes/steel_theme.h"

BaseTheme::BaseTheme() : titleFont(juce::Font::getDefaultSansSerifFontName(), "Bold", 24.0f) {}

BaseTheme::~BaseTheme() = default;

juce::Colour BaseTheme::getCurveShadowColour()
{
    return juce::Colour(0x00000000);
}

float BaseTheme::getHeaderTitleWidth(const juce::String& text)
{
    return titleFont.getStringWidthFloat(text);
}

// The disabled test comes first, so a disabled button keeps its thin outline even while the mouse
// is over it.
float BaseTheme::outlineWeight(bool enabled, bool isMouseOver, bool isButtonDown)
{
    if (!enabled)
        return 0.4f;
    return (isMouseOver || isButtonDown) ? 1.2f : 0.7f;
}

void BaseTheme::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                                 bool isButtonDown)
{
    const auto height = (float)button.getHeight();
    // The text takes three quarters of the height up to the limit. With the default limit of 14, a
    // height of 24 gives text 14 and a tick box of 16.8 starting at y 3.6; a height of 16 gives 12
    // and 14.4.
    const float textSize = juce::jmin(textSizeLimit, height * 0.75f);
    const float tickSize = textSize * 1.2f;

    drawTickBox(g, button, 4.0f, (height - tickSize) * 0.5f, tickSize, tickSize, button.getToggleState(),
                button.isEnabled(), isMouseOver, isButtonDown);

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(textSize);
    // This must follow setColour, which would replace the reduced opacity with the colour's own
    // alpha.
    if (!button.isEnabled())
        g.setOpacity(0.5f);

    // A button narrower than its tick box has no room for text; a negative width is not a rectangle.
    const int textX = (int)tickSize + 7;
    const int textWidth = button.getWidth() - textX - 2;
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), textX, 0, textWidth, button.getHeight(),
                         juce::Justification::centredLeft, 10, 0.7f);
}

juce::Colour BaseTheme::createBaseColour(juce::Colour colour, bool hasKeyboardFocus, bool isMouseOver,
                                         bool isButtonDown)
{
    // contrasting() blends towards black for a bright colour and towards white for a dark one, so
    // hover and press stay visible on either.
    const auto base = colour.withMultipliedSaturation(hasKeyboardFocus ? 1.3f : 0.9f);
    if (isButtonDown)
        return base.contrasting(0.2f);
    if (isMouseOver)
        return base.contrasting(0.1f);
    return base;
}

juce::Colour BaseTheme::findOwnColour(const juce::Component& component, int colourId)
{
    // Asking first matters: findColour on an id that nobody registered asserts in debug builds and
    // gives black, so the fixed values below would never be reached.
    if (component.isColourSpecified(colourId) || component.getLookAndFeel().isColourSpecified(colourId))
        return component.findColour(colourId);
    switch (colourId)
    {
    case graphBackgroundColourId:
    case graphHandleTextColourId:
        return juce::Colour(0xffffffff);
    case graphOutlineColourId:
        return juce::Colour(0xff828282);
    case graphGridColourId:
        return juce::Colour(0x26000000);
    case equalizerFillColourId:
        return juce::Colour(0x00000000);
    default:
        return juce::Colour(0xff000000);
    }
}

bool BaseTheme::isHorizontalStyle(juce::Slider::SliderStyle style)
{
    // LinearBar counts as horizontal; LinearBarVertical and the rotary styles give false.
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar ||
           style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

BaseTheme::RotaryLayout BaseTheme::layoutRotary(int x, int y, int width, int height, float sliderPos,
                                                float startAngle, float endAngle, const juce::Slider& slider)
{
    // The halves are whole pixels, less a margin of 2, while the centre keeps its fraction: 61 by
    // 80 gives radius 28 around x + 30.5, y + 40.
    const auto radius = (float)(juce::jmin(width / 2, height / 2) - 2);
    const float cx = (float)x + (float)width * 0.5f, cy = (float)y + (float)height * 0.5f;
    const bool enabled = slider.isEnabled();
    return {radius,
            cx,
            cy,
            juce::Rectangle<float>(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius),
            startAngle + sliderPos * (endAngle - startAngle),
            enabled,
            slider.isMouseOverOrDragging() && enabled};
}

void BaseTheme::drawRotaryTrack(juce::Graphics& g, const juce::Slider& slider, juce::Rectangle<float> ring,
                                float startAngle, float angle, float endAngle, float thickness,
                                juce::Colour restColour)
{
    const bool enabled = slider.isEnabled();
    const bool hot = slider.isMouseOverOrDragging() && enabled;
    juce::Path value;
    // The last argument is the inner circle's size as a proportion of the outer one, so a larger
    // thickness gives a thinner ring.
    value.addPieSegment(ring, startAngle, angle, thickness);
    g.setColour(enabled
                    ? slider.findColour(juce::Slider::rotarySliderFillColourId).withAlpha(hot ? 1.0f : 0.7f)
                    : juce::Colour(0x80808080));
    g.fillPath(value);

    juce::Path rest;
    // Starts where the value segment ends, so the translucent value colour is not blended with
    // restColour.
    rest.addPieSegment(ring, angle, endAngle, thickness);
    g.setColour(restColour);
    g.fillPath(rest);
}

void BaseTheme::drawMultiValueThumbs(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                     float radius, juce::Colour knobColour, float outlineThickness)
{
    using juce::Slider;
    const auto fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;

    if (style == Slider::ThreeValueVertical)
        drawGlassSphere(g, fx + fw * 0.5f - radius, sliderPos - radius, radius * 2.0f, knobColour,
                        outlineThickness);
    else if (style == Slider::ThreeValueHorizontal)
        drawGlassSphere(g, sliderPos - radius, fy + fh * 0.5f - radius, radius * 2.0f, knobColour,
                        outlineThickness);

    // The pointers sit on opposite sides of the centre line and are clamped to the track. With x
    // 0, width 20 and radius 7, the minimum's left edge is max(0, 10 - 14) = 0 and the maximum's
    // is min(20 - 14, 10) = 6.
    if (style == Slider::TwoValueVertical || style == Slider::ThreeValueVertical)
    {
        const auto sr = juce::jmin(radius, fw * 0.4f);
        drawGlassPointer(g, juce::jmax(0.0f, fx + fw * 0.5f - radius * 2.0f), minSliderPos - radius,
                         radius * 2.0f, knobColour, outlineThickness, 1);
        drawGlassPointer(g, juce::jmin(fx + fw - radius * 2.0f, fx + fw * 0.5f), maxSliderPos - sr,
                         radius * 2.0f, knobColour, outlineThickness, 3);
    }
    else if (style == Slider::TwoValueHorizontal || style == Slider::ThreeValueHorizontal)
    {
        const auto sr = juce::jmin(radius, fh * 0.4f);
        drawGlassPointer(g, minSliderPos - sr, juce::jmax(0.0f, fy + fh * 0.5f - radius * 2.0f),
                         radius * 2.0f, knobColour, outlineThickness, 2);
        drawGlassPointer(g, maxSliderPos - radius, juce::jmin(fy + fh - radius * 2.0f, fy + fh * 0.5f),
                         radius * 2.0f, knobColour, outlineThickness, 4);
    }
}

std::unique_ptr<BaseTheme> createTheme(int themeId)
{
    if (themeId == 1)
        return std::make_unique<SteelTheme>();
    return std::make_unique<DarkTheme>();
}

void replaceTheme(std::unique_ptr<BaseTheme>& current, std::unique_ptr<BaseTheme> next,
                  const std::function<void(juce::LookAndFeel*)>& install)
{
    // Install first, delete afterwards: deleting first would leave every component and menu on a dead
    // look-and-feel until the install reaches it.
    std::unique_ptr<BaseTheme> old = std::move(current);
    // current already holds the new theme when install runs. On the first call old is null and its
    // reset does nothing.
    current = std::move(next);
    install(current.get());
    old.reset();
}
