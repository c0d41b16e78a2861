/*
 * Paints a light, textured look with shaded controls that seem pressed in, raised or made of
 * glass. A few shape helpers do the shading with layered gradients, and the drawing methods for
 * buttons, tick boxes and sliders mainly work out geometry and state colour before handing over to
 * them. The constructor loads the background texture and the header drawing and fills the colour
 * table, which later lookups by id rely on.
 */
#include "editor/themes/steel_theme.h"

#include "kq_resources.h"

namespace
{
constexpr float buttonCornerSize = 3.0f;

// Shorthand for a straight, non-radial gradient that keeps each colour next to its point. Outside
// the two points the end colours continue unchanged, which several shapes below make use of.
juce::ColourGradient linear(juce::Colour from, float x1, float y1, juce::Colour to, float x2, float y2)
{
    return juce::ColourGradient(from, x1, y1, to, x2, y2, false);
}
} // namespace

// Every theme object shows the same decoded texture.
SteelTheme::SteelTheme()
    : texture(bitmaps->get(EmbeddedBitmap::steelTexture)),
      decoration(juce::Drawable::createFromImageData(kq_resources::header_wave_svg,
                                                     kq_resources::header_wave_svgSize))
{
    // ARGB values with the alpha first: 0x60ffffff is white at about 38 %, so what lies behind the
    // text boxes shines through, and 0x00000000 leaves the equalizer curve without a fill.
    const std::pair<int, juce::uint32> colours[] = {
        {juce::Label::textColourId, 0xff000000},
        {juce::Slider::thumbColourId, chocolate},
        {juce::Slider::rotarySliderFillColourId, chocolate},
        {juce::Slider::textBoxHighlightColourId, sandyBrownBright},
        {juce::Slider::textBoxBackgroundColourId, 0x60ffffff},
        {juce::Slider::textBoxOutlineColourId, 0x20000000},
        {juce::TextEditor::highlightColourId, sandyBrown},
        {juce::TextEditor::focusedOutlineColourId, sandyBrownBright},
        {juce::TextButton::buttonColourId, 0xffffffff},
        {juce::TextButton::buttonOnColourId, 0xffffda73},
        {juce::ComboBox::buttonColourId, 0xffffffff},
        {juce::ToggleButton::textColourId, 0xff000000},
        {juce::PopupMenu::highlightedBackgroundColourId, chocolate},
        {graphBackgroundColourId, 0xffffffff},
        {graphOutlineColourId, 0xff828282},
        {graphGridColourId, 0x26000000},
        {graphHandleTextColourId, 0xffffffff},
        {equalizerLineColourId, 0xff000000},
        {equalizerFillColourId, 0x00000000},
        {axisTickColourId, 0xff000000},
        {axisLabelColourId, 0xff000000},
    };
    for (const auto& [id, argb] : colours)
        setColour(id, juce::Colour(argb));
}

SteelTheme::~SteelTheme() = default;

void SteelTheme::drawEditorBackground(juce::Graphics& g, int width, int height)
{
    // The tiles are anchored at the origin, so a larger window shows more of the pattern without
    // shifting it.
    g.setTiledImageFill(texture, 0, 0, 1.0f);
    g.fillRect(0, 0, width, height);
}

void SteelTheme::drawHeaderBackground(juce::Graphics& g, int width, int height, const juce::String& title)
{
    g.setColour(juce::Colours::white);
    g.fillRect(0, 0, width, height);

    // The drawing is null if the image data could not be read; the header then stays plain white.
    // The target area ends 2 pixels beyond the right edge, for a width of 600 at 602, and the
    // drawing is stretched to it without keeping its proportions.
    if (decoration != nullptr)
        decoration->drawWithin(g, juce::Rectangle<float>(120.0f, 8.0f, (float)width - 118.0f, 32.0f),
                               juce::RectanglePlacement::stretchToFit, 0.8f);

    g.setColour(juce::Colours::black);
    g.setFont(titleFont);
    // Leaves 80 pixels free at the right: in a header 600 wide the title may run from 120 to 520
    // before it is shortened.
    g.drawText(title, 120, 4, width - 200, 30, juce::Justification::left, true);
}

float SteelTheme::getLineThickness()
{
    return 1.0f;
}

// Curves are lines only in this theme, since the fill is fully transparent whatever the base
// colour is.
void SteelTheme::getCurveColours(juce::Colour base, juce::Colour& line, juce::Colour& fill)
{
    line = base;
    fill = juce::Colour(0x00000000);
}

// Builds the glass look from four layers: tinted body, white highlight, shaded edge and outline.
// The order matters, as each layer is blended over the ones before. Keep outlineThickness at 2 or
// below, because it is multiplied into alpha values that have to stay within 0 to 1.
void SteelTheme::drawGlassRoundedRectangle(juce::Graphics& g, float x, float y, float w, float h,
                                           float cornerSize, juce::Colour colour, float outlineThickness)
{
    juce::Path shape;
    shape.addRoundedRectangle(x, y, w, h, cornerSize);

    // Overlaying on white gives an opaque result, so a translucent colour, as used for disabled
    // controls, makes the body paler but not see-through.
    const auto pale = juce::Colours::white.overlaidWith(colour.withMultipliedAlpha(0.3f));
    auto body = linear(pale, 0.0f, y, pale, 0.0f, y + h);
    // The tint is strongest at 40 % of the height and fades to the pale tone at the top and
    // bottom. With y = 10 and h = 20 the peak lies at 18.
    body.addColour(0.4, juce::Colours::white.overlaidWith(colour));
    g.setGradientFill(body);
    g.fillPath(shape);

    juce::Path highlight;
    // The highlight covers the middle 60 % of the width, but its white is gone at 30 % of the
    // height, so the lower edge of this shape at 45 % is not visible.
    highlight.addRoundedRectangle(x + 0.2f * w, y + 0.05f * h, 0.6f * w, 0.4f * h, cornerSize);
    g.setGradientFill(linear(juce::Colours::white, 0.0f, y + 0.06f * h, juce::Colours::white.withAlpha(0.0f),
                             0.0f, y + 0.3f * h));
    g.fillPath(highlight);

    const float alpha = colour.getFloatAlpha();
    // Runs from the centre to the left edge and stays clear for the first 70 % of the way. At w =
    // 100 the shade begins 15 pixels from that edge and gets darker towards it.
    auto edge = linear(juce::Colours::transparentBlack, x + w * 0.5f, y + h * 0.5f,
                       juce::Colours::black.withAlpha(alpha * outlineThickness * 0.5f), x, y + h * 0.5f);
    edge.addColour(0.7, juce::Colours::transparentBlack);
    edge.addColour(0.8, juce::Colours::black.withAlpha(0.1f * outlineThickness));
    g.setGradientFill(edge);
    g.fillPath(shape);

    g.setColour(juce::Colours::black.withAlpha(alpha * 0.5f));
    // The stroke is centred on the border, so half of outlineThickness falls outside the given
    // rectangle; callers that need it within bounds have to inset by that half.
    g.drawRoundedRectangle(x, y, w, h, cornerSize, outlineThickness);
}

// The darker fill and rim at the top suggest a shadow falling into a hollow. The fill fades to 30
// % of its alpha at the bottom, the rim from half to a quarter opacity.
void SteelTheme::drawSunkenEllipse(juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour,
                                   float outlineThickness)
{
    g.setGradientFill(linear(colour, x, y, colour.withMultipliedAlpha(0.3f), x, y + h));
    g.fillEllipse(x, y, w, h);
    g.setGradientFill(linear(juce::Colour(0x80000000), x, y, juce::Colour(0x40000000), x, y + h));
    g.drawEllipse(x, y, w, h, outlineThickness);
}

void SteelTheme::drawSunkenRoundedRectangle(juce::Graphics& g, float x, float y, float w, float h,
                                            float cornerSize, juce::Colour colour, float outlineThickness)
{
    // Shaded from the top and the left: the surface lies below its surroundings.
    const float s = juce::jmin(w, h);
    // Both fades are as long as the shorter side, so they look alike on long shapes: at 100 x 20
    // the left one ends after 20 pixels and continues faintly.
    const auto faint = colour.withMultipliedAlpha(0.3f);
    g.setGradientFill(linear(colour, x, y, faint, x, y + s));
    g.fillRoundedRectangle(x, y, w, h, cornerSize);
    // This second fill is blended over the first, so the top left corner gets both at full
    // strength. With black at 10 % that adds up to about 19 % there, and to about 6 % away from
    // the two edges.
    g.setGradientFill(linear(colour, x, y, faint, x + s, y));
    g.fillRoundedRectangle(x, y, w, h, cornerSize);
    g.setGradientFill(linear(juce::Colour(0x80000000), x, y, juce::Colour(0x40000000), x, y + s));
    g.drawRoundedRectangle(x, y, w, h, cornerSize, outlineThickness);
}

void SteelTheme::drawRaisedRoundedRectangle(juce::Graphics& g, float x, float y, float w, float h,
                                            float cornerSize, juce::Colour colour, float outlineThickness)
{
    // Shaded towards the bottom and the right: the surface stands out of its surroundings.
    const float s = juce::jmin(w, h);
    const auto faint = colour.withMultipliedAlpha(0.3f);
    // Mirrors the sunken version: the fades end at the far edges instead of starting at the near
    // ones. At 100 x 20 the vertical one spans the full height and the horizontal one only the
    // last 20 pixels.
    g.setGradientFill(linear(faint, x, y + h - s, colour, x, y + h));
    g.fillRoundedRectangle(x, y, w, h, cornerSize);
    g.setGradientFill(linear(faint, x + w - s, y, colour, x + w, y));
    g.fillRoundedRectangle(x, y, w, h, cornerSize);
    // The rim is light at the top and dark further down, the reverse of the sunken one. This
    // reversal and the side of the shading tell a released button from a pressed one.
    g.setGradientFill(linear(juce::Colour(0x40000000), x, y, juce::Colour(0x80000000), x, y + s));
    g.drawRoundedRectangle(x, y, w, h, cornerSize, outlineThickness);
}

void SteelTheme::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                      const juce::Colour& backgroundColour, bool isMouseOver,
                                      bool isButtonDown)
{
    const bool enabled = button.isEnabled();
    const float weight = outlineWeight(enabled, isMouseOver, isButtonDown);
    // Free edges move in by half the stroke, which keeps the outline inside the button. Joined
    // edges move in by only 0.1, so the outlines of neighbours close up.
    const float half = weight * 0.5f;
    const float left = button.isConnectedOnLeft() ? 0.1f : half;
    const float right = button.isConnectedOnRight() ? 0.1f : half;
    const float top = button.isConnectedOnTop() ? 0.1f : half;
    const float bottom = button.isConnectedOnBottom() ? 0.1f : half;

    const auto colour =
        createBaseColour(backgroundColour, button.hasKeyboardFocus(true), isMouseOver, isButtonDown)
            .withMultipliedAlpha(enabled ? 1.0f : 0.5f);
    // Takes off both insets: at 80 x 24 with a weight of 1 and no joined edges, the shape is 79 x
    // 23.
    const float w = (float)button.getWidth() - left - right, h = (float)button.getHeight() - top - bottom;

    // Joined edges only move the insets: every corner stays rounded.
    if (isButtonDown)
        drawSunkenRoundedRectangle(g, left, top, w, h, buttonCornerSize, colour, weight);
    else
        drawRaisedRoundedRectangle(g, left, top, w, h, buttonCornerSize, colour, weight);
}

void SteelTheme::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                             float h, bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown)
{
    // Sized from the width and centred in the height. With w = 20 the box is 16 wide, the inset
    // 3.2 and the mark 9.6.
    const float boxSize = w * 0.8f;
    const float boxTop = y + (h - boxSize) * 0.5f;
    const float weight = outlineWeight(component.isEnabled(), isMouseOver, isButtonDown);
    // Looked up in the theme, so a thumb colour set on one component does not change its tick.
    // Disabling halves the alpha.
    const auto tickColour = createBaseColour(findColour(juce::Slider::thumbColourId),
                                             component.hasKeyboardFocus(true), isMouseOver, isButtonDown)
                                .withMultipliedAlpha(isEnabled ? 1.0f : 0.5f);
    const float inset = boxSize * 0.2f;
    const float inner = boxSize - 2.0f * inset;

    // A component that is not a toggle button gives null and falls through to the square box; only
    // toggles with a radio group id above 0 are drawn round.
    const auto* toggle = dynamic_cast<juce::ToggleButton*>(&component);
    if (toggle != nullptr && toggle->getRadioGroupId() > 0)
    {
        drawSunkenEllipse(g, x, boxTop, boxSize, boxSize, juce::Colour(0x1a000000), weight);
        if (ticked)
            drawGlassSphere(g, x + inset, y + (h - inner) * 0.5f, inner, tickColour, 0.3f);
        return;
    }
    drawSunkenRoundedRectangle(g, x, boxTop, boxSize, boxSize, 2.0f, juce::Colour(0x14000000), weight);
    // The mark has to be larger than its 0.3 outline, otherwise nothing is drawn; this covers
    // boxes with no room at all.
    if (ticked && inner > 0.3f)
        drawGlassRoundedRectangle(g, x + inset, y + (h - inner) * 0.5f, inner, inner, 1.0f, tickColour, 0.3f);
}

void SteelTheme::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float,
                                            float, float, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    // A groove only: the thumb alone shows the value.
    const auto r = (float)getSliderThumbRadius(slider);
    // The groove is r thick, centred across the slider, and extends r / 2 past both ends. With r =
    // 14 it reaches 7 pixels further on each side, which gives the thumb some ground at the end
    // positions.
    const auto fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;
    if (isHorizontalStyle(style))
        drawSunkenRoundedRectangle(g, fx - r * 0.5f, fy + fh * 0.5f - r * 0.5f, fw + r, r, 2.0f,
                                   juce::Colour(0x1a000000), 0.5f);
    else
        drawSunkenRoundedRectangle(g, fx + fw * 0.5f - r * 0.5f, fy - r * 0.5f, r, fh + r, 2.0f,
                                   juce::Colour(0x1a000000), 0.5f);
}

void SteelTheme::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float minSliderPos, float maxSliderPos,
                                       juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Half the side of the square thumb: a radius of 14 gives p = 12 and a thumb of 24 x 24.
    const float p = (float)getSliderThumbRadius(slider) - 2.0f;
    const bool enabled = slider.isEnabled();
    // A disabled slider passes false for focus, hover and press, so its knob does not react.
    const auto knobColour = createBaseColour(
        slider.findColour(juce::Slider::thumbColourId), slider.hasKeyboardFocus(false) && enabled,
        slider.isMouseOverOrDragging() && enabled, slider.isMouseButtonDown() && enabled);
    const float outline = enabled ? 0.8f : 0.3f;

    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical)
    {
        // The slider position sets the coordinate along the track, the middle of the area the one
        // across it.
        const float cx = style == juce::Slider::LinearVertical ? (float)x + (float)width * 0.5f : sliderPos;
        const float cy = style == juce::Slider::LinearVertical ? sliderPos : (float)y + (float)height * 0.5f;
        // Skips thumbs that would be no larger than their own outline, as on very small sliders.
        if (outline < 2.0f * p)
            drawGlassRoundedRectangle(g, cx - p, cy - p, 2.0f * p, 2.0f * p, 3.0f, knobColour, outline);
        return;
    }
    // The remaining styles go to the shared helper with the same p, colour and outline.
    drawMultiValueThumbs(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, p, knobColour,
                         outline);
}

void SteelTheme::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float startAngle, float endAngle, juce::Slider& slider)
{
    // Bound by position: the order has to match the members that layoutRotary returns.
    const auto [radius, cx, cy, ring, angle, enabled, hot] =
        layoutRotary(x, y, width, height, sliderPos, startAngle, endAngle, slider);
    drawRotaryTrack(g, slider, ring, startAngle, angle, endAngle, 0.7f, juce::Colour(0x19000000));

    // The knob body is a fixed grey and only the pointer carries the thumb colour. The pressed
    // flag is always false, so a knob shows hover and focus but no press.
    const auto knob = createBaseColour(juce::Colour(0xff808080), slider.hasKeyboardFocus(true), hot, false);
    // The 0.7 is the same factor that is passed to drawRotaryTrack; change the two together.
    const float d = 2.0f * radius * 0.7f;
    const float kx = cx - d * 0.5f, ky = cy - d * 0.5f;
    // Both gradient ends take their y from the knob's left edge, which slants the shading on knobs whose
    // drawing area is not square.
    g.setGradientFill(linear(knob.withMultipliedAlpha(0.3f), kx, ky, knob, kx + d, kx + 0.3f * d));
    g.fillEllipse(kx, ky, d, d);
    g.setGradientFill(linear(juce::Colours::white.withMultipliedAlpha(0.5f), kx, ky,
                             juce::Colours::black.withMultipliedAlpha(0.5f), kx + d, kx + d));
    g.drawEllipse(kx, ky, d, d, 3.0f);

    // A disabled slider keeps its pointer, in the grey of the knob, so the value can still be
    // read.
    const auto pointerColour = enabled ? createBaseColour(findColour(juce::Slider::thumbColourId),
                                                          slider.hasKeyboardFocus(true), hot, false)
                                       : juce::Colour(0xff808080);
    // Angle 0 points up and grows clockwise, hence sine for x and minus cosine for y; subtracting
    // 3 centres the 6 pixel sphere. At a radius of 40 and an angle of pi / 2 its centre lies 18 to
    // the right, well inside the knob's 28.
    drawGlassSphere(g, cx + 0.45f * radius * std::sin(angle) - 3.0f,
                    cy - 0.45f * radius * std::cos(angle) - 3.0f, 6.0f, pointerColour, 0.3f);
}

void SteelTheme::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                           const juce::Justification&, juce::GroupComponent& group)
{
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), "Bold", textSizeLimit);
    // The text gets 12 pixels at each side and 6 above and below.
    const float tabWidth = font.getStringWidthFloat(text) + 24.0f;
    const float tabHeight = font.getHeight() + 12.0f;

    // A fixed white at 25 %, so the group's outline colour has no effect here.
    g.setColour(juce::Colour(0x40ffffff));
    g.fillRoundedRectangle(0.0f, 0.0f, tabWidth, tabHeight, 3.0f);
    // The body starts exactly where the tab ends. The two translucent shapes are filled
    // separately, so an overlap would show up as a brighter strip.
    g.fillRoundedRectangle(0.0f, tabHeight, (float)width, (float)height - tabHeight, 3.0f);

    g.setColour(group.findColour(juce::GroupComponent::textColourId));
    g.setFont(font);
    g.drawText(text, juce::Rectangle<float>(0.0f, 0.0f, tabWidth, tabHeight), juce::Justification::centred,
               true);
}
