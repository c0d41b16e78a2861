/*
 * Declares a theme that supplies its own palette and overrides the painting hooks of BaseTheme.
 * The object holds just one piece of state of its own, the tag outline built in the constructor;
 * the drawing methods take what else they need from their arguments, the palette and the colour
 * table.
 */
#pragma once

#include "editor/themes/base_theme.h"

// Theme 0, "Simplistic dark": a dark slate editor with light grey controls, amber accents and flat shapes.
class DarkTheme : public BaseTheme
{
  public:
    // The three palette colours are opaque ARGB values, usable in constant expressions.
    static constexpr juce::uint32 grey = 0xffc3c6cc;
    static constexpr juce::uint32 amber = 0xffeeac18;
    // The darker slate shades in the source file are written out as numbers and do not follow a
    // change made here.
    static constexpr juce::uint32 slate = 0xff454954;

    DarkTheme();
    ~DarkTheme() override;

    void drawEditorBackground(juce::Graphics& g, int width, int height) override;
    void drawHeaderBackground(juce::Graphics& g, int width, int height, const juce::String& title) override;
    juce::Colour getCurveShadowColour() override;
    float getLineThickness() override;
    void getCurveColours(juce::Colour base, juce::Colour& line, juce::Colour& fill) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;

    void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider) override;
    void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                               juce::Slider& slider) override;
    // Sets the thickness of the track as well as the size of the thumb, so both drawing methods
    // depend on it.
    int getSliderThumbRadius(juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider& slider) override;

    void drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                   const juce::Justification& justification,
                                   juce::GroupComponent& group) override;

    // Picks the direction of the shading from the toolbar's orientation.
    void paintToolbarBackground(juce::Graphics& g, int width, int height, juce::Toolbar& toolbar) override;

    // The label-shaped white tag behind the logo, 112 x 40 with a pointed right end.
    const juce::Path& getTagPath() const { return tagPath; }

  private:
    // Filled once by the constructor and only read afterwards. getTagPath hands out a reference to
    // it, so a caller must not keep that reference longer than the theme lives.
    juce::Path tagPath;
};
