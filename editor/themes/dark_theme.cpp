/*
 * Paints the flat dark look of the editor: window and header backgrounds, buttons, tick boxes,
 * menu bar, sliders, group boxes and toolbars. The constructor stores a table of colour ids and
 * builds the header tag; the drawing methods later look colours up by id, from the theme or from
 * the component being drawn, or use the fixed shades below. Enabled, hover, focus and press states
 * are turned into colours and weights by createBaseColour and outlineWeight. Slider track and
 * thumb both take their size from getSliderThumbRadius, so a change there moves both.
 */
#include "editor/themes/dark_theme.h"

namespace
{
// Fixed shades of the palette (the slate at several brightness factors).
constexpr juce::uint32 slateBackgroundTop = 0xff34373f;    // slate x 0.75
constexpr juce::uint32 slateBackgroundBottom = 0xff22242a; // slate x 0.5
constexpr juce::uint32 slateHeaderBottom = 0xff292c32;     // slate x 0.6
constexpr juce::uint32 slateHeaderLine = 0xff3e424c;       // slate x 0.9
constexpr juce::uint32 tagBottom = 0xffcccccc;             // white with brightness 0.8
constexpr juce::uint32 menuBarColour = 0xfff8f8f8;

constexpr float buttonCornerSize = 5.0f;
constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

// The tag is drawn from the origin, so it sits in the top left corner of whatever paints it. Its
// straight part ends at x = 96 and the tip lies at (112, 20), halfway down the 40 pixel height;
// drawHeaderBackground relies on these numbers.
DarkTheme::DarkTheme()
{
    tagPath.startNewSubPath(0.0f, 40.0f);
    tagPath.lineTo(96.0f, 40.0f);
    tagPath.lineTo(112.0f, 20.0f);
    tagPath.lineTo(96.0f, 0.0f);
    tagPath.lineTo(0.0f, 0.0f);
    tagPath.closeSubPath();

    // Values are ARGB with the alpha in the top byte, so 0x33 is 51/255 or 20 % opaque and 0x99 is
    // 60 %. The entries ending in eeac18 repeat amber with a lower alpha and have to be edited by
    // hand when amber changes.
    const std::pair<int, juce::uint32> colours[] = {
        {juce::Label::textColourId, 0xffffffff},
        {juce::Slider::thumbColourId, grey},
        {juce::Slider::rotarySliderFillColourId, amber},
        {juce::Slider::textBoxHighlightColourId, amber},
        {juce::Slider::textBoxBackgroundColourId, grey},
        {juce::Slider::textBoxOutlineColourId, 0x33c3c6cc},
        {juce::TextButton::buttonColourId, grey},
        {juce::TextButton::buttonOnColourId, amber},
        {juce::TextEditor::highlightColourId, amber},
        {juce::TextEditor::focusedOutlineColourId, amber},
        {juce::ComboBox::buttonColourId, amber},
        {juce::ComboBox::backgroundColourId, grey},
        {juce::ToggleButton::textColourId, 0xffffffff},
        {juce::GroupComponent::outlineColourId, 0x10ffffff},
        {juce::GroupComponent::textColourId, 0xffffffff},
        {juce::PopupMenu::highlightedBackgroundColourId, amber},
        {juce::Toolbar::backgroundColourId, grey},
        {juce::Toolbar::buttonMouseOverBackgroundColourId, 0x99eeac18},
        {juce::Toolbar::buttonMouseDownBackgroundColourId, amber},
        {graphBackgroundColourId, 0xff232429},
        {graphOutlineColourId, 0xff4c4c4c},
        {graphGridColourId, 0xff4c4c4c},
        {graphHandleTextColourId, 0xffffffff},
        {equalizerLineColourId, 0xffffffff},
        {equalizerFillColourId, 0x26eeac18},
        {axisTickColourId, grey},
        {axisLabelColourId, grey},
    };
    // Each id is registered once here; if an id were listed twice, the later entry would win.
    for (const auto& [id, argb] : colours)
        setColour(id, juce::Colour(argb));
}

DarkTheme::~DarkTheme() = default;

void DarkTheme::drawEditorBackground(juce::Graphics& g, int width, int height)
{
    // The gradient starts at half height, and above its first point the start colour simply
    // continues. A 600 pixel high window is therefore plain down to 300 and darkens from there to
    // 600.
    const auto h = (float)height;
    g.setGradientFill(juce::ColourGradient(juce::Colour(slateBackgroundTop), 0.0f, h * 0.5f,
                                           juce::Colour(slateBackgroundBottom), 0.0f, h, false));
    g.fillRect(0, 0, width, height);
}

// Paints in layers: bar, tag, title and finally the bottom line, so that the line also runs across
// the tag. Swapping the first two steps would cut off the tip of the tag.
void DarkTheme::drawHeaderBackground(juce::Graphics& g, int width, int height, const juce::String& title)
{
    const auto h = (float)height;
    // Both gradient points share the same x, which makes the shading purely vertical; the 288
    // itself has no visible effect.
    g.setGradientFill(juce::ColourGradient(juce::Colour(slate), 288.0f, 0.0f, juce::Colour(slateHeaderBottom),
                                           288.0f, h, false));
    // Starts where the straight part of the tag ends, so the tip between 96 and 112 lies over the
    // bar. The last pixel row is left to the line drawn at the end.
    g.fillRect(96, 0, width - 96, height - 1);

    g.setGradientFill(
        juce::ColourGradient(juce::Colours::white, 64.0f, 0.0f, juce::Colour(tagBottom), 64.0f, h, false));
    g.fillPath(tagPath);

    g.setColour(juce::Colours::white);
    g.setFont(titleFont);
    // Begins 8 pixels to the right of the tag's tip at 112. The final argument shortens a title
    // that does not fit with an ellipsis.
    g.drawText(title, 120, 0, width - 120, height - 2, juce::Justification::centredLeft, true);

    g.setColour(juce::Colour(slateHeaderLine));
    g.fillRect(0, height - 1, width, 1);
}

juce::Colour DarkTheme::getCurveShadowColour()
{
    return juce::Colour(0x32000000);
}

float DarkTheme::getLineThickness()
{
    return 1.5f;
}

// Scales the alpha of the base instead of replacing it: an opaque base gives a line at 50 % and a
// fill at 20 %, while a base at half alpha gives 25 % and 10 %. Both results go out through the
// reference parameters.
void DarkTheme::getCurveColours(juce::Colour base, juce::Colour& line, juce::Colour& fill)
{
    line = base.withMultipliedAlpha(0.5f);
    fill = base.withMultipliedAlpha(0.2f);
}

void DarkTheme::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                     const juce::Colour& backgroundColour, bool isMouseOver,
                                     bool isButtonDown)
{
    const bool enabled = button.isEnabled();
    // Nothing is stroked here, but the shape is still inset by half the outline weight for the
    // current state.
    const float half = outlineWeight(enabled, isMouseOver, isButtonDown) * 0.5f;
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    // A joined edge keeps an inset of only 0.1, so neighbouring buttons nearly touch; a free edge
    // gets the half weight.
    const float insetLeft = left ? 0.1f : half, insetRight = right ? 0.1f : half;
    const float insetTop = top ? 0.1f : half, insetBottom = bottom ? 0.1f : half;

    const auto colour =
        createBaseColour(backgroundColour, button.hasKeyboardFocus(true), isMouseOver, isButtonDown)
            .withMultipliedAlpha(enabled ? 1.0f : 0.5f);

    // Flat shapes without an outline; joined edges stay straight so button groups read as one bar.
    juce::Path shape;
    // The flags run top left, top right, bottom left, bottom right, and a corner is rounded only
    // if neither of its two edges is joined. A button connected on the left alone gets two
    // straight corners on the left and two rounded ones on the right.
    shape.addRoundedRectangle(insetLeft, insetTop, (float)button.getWidth() - insetLeft - insetRight,
                              (float)button.getHeight() - insetTop - insetBottom, buttonCornerSize,
                              buttonCornerSize, !(left || top), !(right || top), !(left || bottom),
                              !(right || bottom));
    g.setColour(colour);
    g.fillPath(shape);
}

void DarkTheme::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                            bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown)
{
    // The box is sized from the width alone and centred in the height. With w = 20 and h = 24 it
    // is 18 pixels wide and starts 3 below y.
    const float boxSize = w * 0.9f;
    const float boxTop = y + (h - boxSize) * 0.5f;
    const float weight = outlineWeight(component.isEnabled(), isMouseOver, isButtonDown);
    // The colour comes from the theme and not from the component, so a fill colour set on a single
    // component does not reach its tick.
    const auto tickColour = createBaseColour(findColour(juce::Slider::rotarySliderFillColourId),
                                             component.hasKeyboardFocus(true), isMouseOver, isButtonDown)
                                .withMultipliedAlpha(isEnabled ? 1.0f : 0.5f);

    // The cast yields null for a component that is not a toggle button, which then gets the square
    // box. Round boxes are kept for toggles in a radio group, whose id is above 0.
    const auto* toggle = dynamic_cast<juce::ToggleButton*>(&component);
    const bool round = toggle != nullptr && toggle->getRadioGroupId() > 0;

    g.setColour(juce::Colour(0x33000000));
    round ? g.fillEllipse(x, boxTop, boxSize, boxSize) : g.fillRect(x, boxTop, boxSize, boxSize);
    g.setColour(juce::Colour(0x33ffffff));
    if (round)
        g.drawEllipse(x, boxTop, boxSize, boxSize, weight);
    else
        g.drawRect(x, boxTop, boxSize, boxSize, weight);

    if (ticked)
    {
        // The mark is centred by its own height, which puts it in the middle of the box as well.
        // For w = 20 and h = 24 the inset is 3.6, the mark is 10.8 wide, and it starts 6.6 below
        // y, that is 3.6 below the box top.
        const float inset = boxSize * 0.2f;
        const float inner = boxSize - 2.0f * inset;
        g.setColour(tickColour);
        round ? g.fillEllipse(x + inset, y + (h - inner) * 0.5f, inner, inner)
              : g.fillRect(x + inset, y + (h - inner) * 0.5f, inner, inner);
    }
}

void DarkTheme::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    const juce::Colour colour(menuBarColour);
    juce::Rectangle<int> r(width, height);
    g.setColour(colour.contrasting(0.15f));
    // Both removeFrom calls shrink r, so the border lines have to be cut off before the gradient
    // is set up. At a height of 24 the lines take rows 0 and 23, and the gradient fills rows 1 to
    // 22.
    g.fillRect(r.removeFromTop(1));
    g.fillRect(r.removeFromBottom(1));
    g.setGradientFill(
        juce::ColourGradient::vertical(colour, 0.0f, colour.darker(0.08f), (float)r.getBottom()));
    g.fillRect(r);
}

// Limits the radius to half the shorter side and to 12, then adds 2. A slider of 100 x 20 gives
// min(12, 10, 50) + 2 = 12; the result lies between 2 for an empty slider and 14.
int DarkTheme::getSliderThumbRadius(juce::Slider& slider)
{
    return juce::jmin(12, slider.getHeight() / 2, slider.getWidth() / 2) + 2;
}

void DarkTheme::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // The track is as thick as the thumb radius, not the diameter, and is centred across the
    // slider. With r = 14 it is 14 pixels thick and the value bar inside it is 8, leaving 3 on
    // either side.
    const auto r = (float)getSliderThumbRadius(slider);
    const float half = r * 0.5f;
    const bool hot = slider.isMouseOverOrDragging() && slider.isEnabled();
    // withAlpha replaces the alpha of the slider's own colour, so a translucent fill colour does
    // not stay translucent in its own way. A disabled slider keeps the 0.7 even under the mouse.
    const auto valueColour =
        slider.findColour(juce::Slider::rotarySliderFillColourId).withAlpha(hot ? 1.0f : 0.7f);
    const auto fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;
    const auto dark = juce::Colours::black.withAlpha(0.25f), light = juce::Colours::black.withAlpha(0.15f);

    if (isHorizontalStyle(style))
    {
        const float top = fy + fh * 0.5f - half;
        g.setGradientFill(juce::ColourGradient(dark, 0.0f, top, light, 0.0f, top + half, false));
        // The groove reaches 3 pixels past both ends, so that the value bar, which starts exactly
        // at x, keeps the same margin there as it has above and below.
        g.fillRect(fx - 3.0f, top, fw + 6.0f, r);
        g.setColour(valueColour);
        g.fillRect(fx, top + 3.0f, sliderPos - fx, r - 6.0f);
    }
    else
    {
        // The value grows from the bottom of a vertical track.
        const float left = fx + fw * 0.5f - half;
        g.setGradientFill(juce::ColourGradient(dark, left, 0.0f, light, left + half, 0.0f, false));
        g.fillRect(left, fy - 3.0f, r, fh + 6.0f);
        g.setColour(valueColour);
        // Pixel positions grow downwards, so the bar runs from sliderPos to the lower end. With y
        // = 10, height = 100 and sliderPos = 40 it is 70 high and ends at 110.
        g.fillRect(left + 3.0f, sliderPos, r - 6.0f, fy + fh - sliderPos);
    }
}

void DarkTheme::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    // Half-size unit for the thumb shapes, taken from the same radius as the track; the largest
    // radius of 14 gives 8.
    const float p = (float)getSliderThumbRadius(slider) - 6.0f;
    const bool enabled = slider.isEnabled();
    // Each state is combined with enabled, so a disabled slider shows no focus, hover or press.
    // Focus counts only on the slider itself, not on a child such as its text box.
    const auto knobColour = createBaseColour(
        slider.findColour(juce::Slider::thumbColourId), slider.hasKeyboardFocus(false) && enabled,
        slider.isMouseOverOrDragging() && enabled, slider.isMouseButtonDown() && enabled);
    g.setColour(knobColour);

    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical)
    {
        // Two triangles whose tips point at each other across the track.
        juce::Path thumb;
        // The polygons start with a corner at the given angle, clockwise from the top, so pi / 2
        // points right. Centres at 1.2 p and a radius of 0.8 p leave the tips 0.4 p from the
        // middle; with p = 8 the gap between them is 6.4.
        thumb.addPolygon({-1.2f * p, 0.0f}, 3, 0.8f * p, pi * 0.5f);
        thumb.addPolygon({1.2f * p, 0.0f}, 3, 0.8f * p, -pi * 0.5f);
        // The shape is built for a vertical track, with one triangle on each side. A horizontal
        // track needs a quarter turn first, about the origin, and only then the move to the slider
        // position.
        if (style == juce::Slider::LinearVertical)
            g.fillPath(thumb, juce::AffineTransform::translation((float)x + (float)width * 0.5f, sliderPos));
        else
            g.fillPath(thumb, juce::AffineTransform::rotation(pi * 0.5f).translated(
                                  sliderPos, (float)y + (float)height * 0.5f));
        return;
    }
    drawMultiValueThumbs(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, p, knobColour,
                         enabled ? 0.8f : 0.3f);
}

void DarkTheme::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                 float startAngle, float endAngle, juce::Slider& slider)
{
    // The names bind by position, so reordering the members that layoutRotary returns would swap
    // values here without an error.
    const auto [radius, cx, cy, ring, angle, enabled, hot] =
        layoutRotary(x, y, width, height, sliderPos, startAngle, endAngle, slider);
    drawRotaryTrack(g, slider, ring, startAngle, angle, endAngle, 0.8f, juce::Colour(0x20000000));

    // Uses the same 0.8 that goes to drawRotaryTrack and takes another tenth off. A radius of 50
    // gives a knob 72 pixels across.
    const float diameter = 2.0f * radius * 0.8f * 0.9f;
    g.setColour(createBaseColour(slider.findColour(juce::Slider::thumbColourId),
                                 slider.hasKeyboardFocus(true), hot, false));
    g.fillEllipse(cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter);

    if (enabled)
    {
        juce::Path pointer;
        // The pointer is drawn upwards around the origin, then turned and moved to the centre. Its
        // tip reaches 0.67 of the radius and the knob 0.72, so it stays inside the knob. A
        // disabled slider shows none.
        pointer.addPolygon({0.0f, -0.5f * radius}, 3, 0.17f * radius, 0.0f);
        g.setColour(juce::Colour(0x60000000));
        g.fillPath(pointer, juce::AffineTransform::rotation(angle).translated(cx, cy));
    }
}

void DarkTheme::drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                          const juce::Justification&, juce::GroupComponent& group)
{
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), "Bold", textSizeLimit);
    const float textHeight = font.getHeight();
    // Leaves 12 pixels at either side of the text and 6 above and below it. The justification
    // argument is ignored: the tab sits at the left.
    const float tabWidth = font.getStringWidthFloat(text) + 24.0f;
    const float tabHeight = textHeight + 12.0f;
    const float cx = juce::jmin(tabWidth * 0.5f, 5.0f), cy = juce::jmin(tabHeight * 0.5f, 5.0f);
    // Control points at 0.45 of the corner size, as the framework's rounded rectangles.
    const float kx = cx * 0.45f, ky = cy * 0.45f;

    juce::Path outline;
    outline.startNewSubPath(0.0f, cy);
    outline.cubicTo(0.0f, ky, kx, 0.0f, cx, 0.0f);
    outline.lineTo(tabWidth - cx, 0.0f);
    outline.cubicTo(tabWidth - kx, 0.0f, tabWidth, ky, tabWidth, cy);
    outline.lineTo(tabWidth, tabHeight);
    outline.lineTo(0.0f, tabHeight);
    outline.closeSubPath();
    // The body overlaps the lowest 6 pixels of the tab. Because both are in one path and filled
    // once, the overlap is blended once; two separate fills with the nearly transparent outline
    // colour would show a brighter strip.
    outline.addRectangle(0.0f, textHeight + 6.0f, (float)width, (float)height - tabHeight);

    g.setColour(group.findColour(juce::GroupComponent::outlineColourId));
    g.fillPath(outline);

    g.setColour(group.findColour(juce::GroupComponent::textColourId));
    g.setFont(font);
    g.drawText(text, juce::Rectangle<float>(0.0f, 0.0f, tabWidth, tabHeight), juce::Justification::centred,
               true);
}

void DarkTheme::paintToolbarBackground(juce::Graphics& g, int width, int height, juce::Toolbar& toolbar)
{
    const auto background = toolbar.findColour(juce::Toolbar::backgroundColourId);
    // Shades across the bar: left to right on a vertical toolbar, top to bottom on a horizontal
    // one. fillAll then covers the whole clip region, so width and height only place the end of
    // the gradient.
    const auto end = toolbar.isVertical() ? juce::Point<float>((float)width - 1.0f, 0.0f)
                                          : juce::Point<float>(0.0f, (float)height - 1.0f);
    g.setGradientFill(juce::ColourGradient(background.withMultipliedBrightness(1.1f), {0.0f, 0.0f},
                                           background.withMultipliedBrightness(0.9f), end, false));
    g.fillAll();
}
