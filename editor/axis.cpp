/*
 * Turns an integer range into tick marks with value labels and a title. computeTicks chooses the
 * tick values from the current size and range and stores each with its proportion, which
 * tickPixelPosition maps to a pixel inside the margins. Both paint and computeVisibleTickPositions
 * run computeTicks first and read the list only when it returned true. The setters just store
 * values and ask for a repaint, so the list keeps its old ticks until computeTicks runs again.
 */
#include "editor/axis.h"

#include "editor/themes/base_theme.h"

#include <cmath>

namespace
{
// Step candidates run up to 5 * 10^9, far beyond any range of the editor, so the search always ends.
constexpr int maxStepCandidates = 30;
} // namespace

Axis::Axis()
{
    setSize(96, 256);
}

Axis::~Axis() = default;

void Axis::setTitle(const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void Axis::setHorizontalLogarithmic()
{
    horizontal = true;
    scale = 1;
    repaint();
}

void Axis::setRange(int newMinimum, int newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    repaint();
}

// A logarithmic axis needs a minimum above 0. For 20 to 20000 the value 200 gives log10(10) /
// log10(1000) = 0.333, so every factor of ten takes the same length.
float Axis::valueToProportion(int value) const
{
    if (scale == 1)
        return (float)(std::log10((double)value / minimum) / std::log10((double)maximum / minimum));
    return (float)((double)(value - minimum) / (double)(maximum - minimum));
}

bool Axis::computeTicks()
{
    const double length = horizontal ? getWidth() : getHeight();
    const double pixelsPerUnit = length / (double)(maximum - minimum);
    // Written as a negation so that NaN is refused too, along with a zero length and a maximum
    // below the minimum. The old ticks stay in the list on this path, so callers must go by the
    // result.
    if (!(pixelsPerUnit > 0.0))
        return false;

    // Labels side by side need more room the more digits they have: for 20000 it is (4.3 + 3) * 12
    // * 0.8, about 70 pixels. Stacked labels need 14.4.
    const double minSpacing =
        horizontal
            ? (std::log10((double)juce::jmax(std::abs(maximum), std::abs(minimum))) + 3.0) * fontHeight * 0.8
            : fontHeight * 1.2;

    static constexpr int mantissas[] = {1, 2, 5};
    juce::int64 step = 0;
    for (int i = 0; i < maxStepCandidates && step == 0; ++i)
    {
        // The integer division i / 3 makes the candidates 1, 2, 5, 10, 20, 50 and so on. For 0 to
        // 100 on 256 pixels a unit takes 2.56 pixels: 5 units give 12.8, below 14.4, so the step
        // becomes 10.
        const auto candidate = mantissas[i % 3] * (juce::int64)std::ceil(std::pow(10.0, i / 3));
        if ((double)candidate * std::abs(pixelsPerUnit) >= minSpacing)
            step = candidate;
    }
    if (step == 0)
        return false;

    juce::int64 value = minimum;
    if (scale == 1)
    {
        // A logarithmic range has no power of ten to start from at 0 or below, and multiplying 0 by ten would
        // never leave the range: such an axis draws nothing.
        if (minimum <= 0)
            return false;
        // Rounds up to a power of ten but leaves an exact one alone: 20 gives trunc(2.301) = 2,
        // and 100 gives trunc(2.9999999) = 2, so both start at 100.
        value = (juce::int64)std::pow(10.0, std::trunc(std::log10((double)minimum) + 0.9999999));
    }

    ticks.clear();
    const auto low = juce::jmin(minimum, maximum), high = juce::jmax(minimum, maximum);
    while (value >= low && value <= high)
    {
        auto* tick = ticks.add(new AxisTick());
        tick->text = juce::String(value);
        tick->position = valueToProportion((int)value);
        if (scale == 1)
            value *= 10;
        else
            value += minimum < maximum ? step : -step;
    }
    return true;
}

float Axis::tickPixelPosition(const AxisTick& tick) const
{
    if (horizontal)
        return (float)margin + (float)(getWidth() - 2 * margin) * tick.position;
    // Pixels count downwards, so the minimum sits at the bottom: with 0 to 100 on 256 pixels, 50
    // lands at 256 - (17 + 222 * 0.5) = 128.
    return (float)getHeight() - ((float)margin + (float)(getHeight() - 2 * margin) * tick.position);
}

float Axis::overlapLimit(const juce::Font& font) const
{
    if (!horizontal)
        return font.getHeight();
    float widest = 0.0f;
    for (const auto* tick : ticks)
        widest = juce::jmax(widest, font.getStringWidthFloat(tick->text + "  "));
    return widest;
}

juce::Array<float> Axis::computeVisibleTickPositions()
{
    juce::Array<float> positions;
    if (!computeTicks())
        return positions;
    const float limit = overlapLimit(juce::Font(fontHeight));
    for (const auto* tick : ticks)
    {
        const float pos = tickPixelPosition(*tick);
        // The same test as in paint; change both together, or the reported positions no longer
        // match the drawn ones.
        if (positions.isEmpty() || std::abs(pos - positions.getLast()) > limit)
            positions.add(pos);
    }
    return positions;
}

void Axis::paint(juce::Graphics& g)
{
    if (!computeTicks())
        return;

    const juce::Font font(fontHeight);
    g.setFont(font);
    const float h = font.getHeight();
    const float limit = overlapLimit(font);
    const auto width = (float)getWidth();

    bool anyDrawn = false;
    float lastPos = 0.0f;
    for (const auto* tick : ticks)
    {
        const float pos = tickPixelPosition(*tick);
        if (anyDrawn && !(std::abs(pos - lastPos) > limit))
            continue;
        anyDrawn = true;
        lastPos = pos;

        const float w = font.getStringWidthFloat(tick->text);
        g.setColour(BaseTheme::findOwnColour(*this, BaseTheme::axisTickColourId));
        if (horizontal)
            g.drawLine(pos, 0.0f, pos, (float)tickLength, 0.5f);
        else
            g.drawLine(width, pos, width - (float)tickLength, pos, 0.5f);

        g.setColour(BaseTheme::findOwnColour(*this, BaseTheme::axisLabelColourId));
        const auto box = horizontal
                             ? juce::Rectangle<int>((int)(pos - w / 2.0f), tickLength, (int)w, (int)h)
                             : juce::Rectangle<int>((int)(width - (float)tickLength - w - (float)labelGap),
                                                    (int)(pos - h / 2.0f), (int)w, (int)h);
        g.drawText(tick->text, box, juce::Justification::centredLeft, false);
    }

    if (horizontal)
    {
        g.drawSingleLineText(title, getWidth() / 2, (int)((float)getHeight() - h),
                             juce::Justification::horizontallyCentred);
        return;
    }
    // Reads from bottom to top: rotated a quarter turn back about the origin.
    juce::Graphics::ScopedSaveState rotated(g);
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi));
    // The rotation takes (x, y) to (y, -x), so this point lands h pixels from the left edge,
    // halfway down.
    g.drawSingleLineText(title, -(getHeight() / 2), (int)h, juce::Justification::horizontallyCentred);
}

void Axis::resized() {}
