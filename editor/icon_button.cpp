#include "editor/icon_button.h"

#include "kq_resources.h"

juce::Typeface::Ptr getIconTypeface()
{
    // Made on first use rather than in a static initialiser, so that no framework object is touched while the
    // library is still being loaded; the static's destructor releases it when the library is unloaded.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(
        kq_resources::fontawesomewebfont_ttf, (size_t)kq_resources::fontawesomewebfont_ttfSize);
    return typeface;
}

IconButton::IconButton(const juce::String& componentName) : juce::TextButton(componentName, {}) {}

IconButton::~IconButton() = default;

void IconButton::setDrawable(std::unique_ptr<juce::Drawable> newDrawable)
{
    if (newDrawable.get() == drawable.get())
        newDrawable.release(); // the same object handed in again: it is already ours
    else
        drawable = std::move(newDrawable);
    repaint();
}

void IconButton::setIconText(const juce::String& text)
{
    iconText = text;
    repaint();
}

juce::Rectangle<float> IconButton::getIconArea() const
{
    const int margin = juce::roundToInt((float)getHeight() * 0.27f);
    return {(float)margin, (float)margin, (float)(getWidth() - 2 * margin),
            (float)(getHeight() - 2 * margin)};
}

void IconButton::paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const bool on = getToggleState();
    getLookAndFeel().drawButtonBackground(g, *this, findColour(on ? buttonOnColourId : buttonColourId),
                                          isMouseOverButton, isButtonDown);

    const auto iconColour = findColour(on ? textColourOnId : textColourOffId);
    const auto area = getIconArea();
    if (drawable != nullptr)
    {
        // Recoloured in place: only what is still black changes, so an icon keeps its first colour.
        drawable->replaceColour(juce::Colours::black, iconColour);
        drawable->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
        return;
    }
    if (iconText.isNotEmpty())
    {
        juce::Font font(getIconTypeface());
        font.setHeight(area.getHeight());
        g.setFont(font);
        g.setColour(iconColour);
        g.drawText(iconText, area.toNearestInt(), juce::Justification::centredTop, true);
    }
}
