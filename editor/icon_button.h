#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The process-wide icon typeface, made from the embedded icon font on first use and shared by every button;
// released when the library is unloaded.
juce::Typeface::Ptr getIconTypeface();

// A text button that shows a vector icon instead of its text: an SVG drawable recoloured from black to the
// button's text colour, over the theme's button background (so icon buttons join the theme's button groups).
// Without a drawable it draws its icon text in the icon typeface; the button text itself is never drawn.
class IconButton : public juce::TextButton
{
  public:
    explicit IconButton(const juce::String& componentName);
    ~IconButton() override;

    // Takes ownership; the old drawable is deleted unless it is the same object. Null removes the icon.
    void setDrawable(std::unique_ptr<juce::Drawable> newDrawable);
    juce::Drawable* getDrawable() const { return drawable.get(); }

    void setIconText(const juce::String& text);
    const juce::String& getIconText() const { return iconText; }

    // Where the icon goes: the button less a margin of 27 % of its height on every side.
    juce::Rectangle<float> getIconArea() const;

    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

  private:
    std::unique_ptr<juce::Drawable> drawable;
    juce::String iconText;
};
