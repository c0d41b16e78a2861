/*
 * Declares a JUCE look that replaces the base theme's painting of the editor's background and
 * header, its curve colours and its standard controls. The drawing overrides work on the Graphics
 * they are handed. The shape helpers are static and take everything as arguments, so other code
 * can use them without a theme instance. The artwork is held for the theme's lifetime and exposed
 * read-only.
 */
#pragma once

#include "editor/embedded_art.h"
#include "editor/themes/base_theme.h"

// Theme 1, "Brushed steel": a tiled brushed-metal texture, a white header with a green wave, and bevelled,
// glassy controls in white, chocolate and sandy-brown tones.
class SteelTheme : public BaseTheme
{
  public:
    // Colours are 0xAARRGGBB; the leading ff makes them opaque.
    static constexpr juce::uint32 chocolate = 0xffd2691e;
    static constexpr juce::uint32 sandyBrown = 0xfff4a460;
    // The largest channel sets the brightness: 244 x 1.3 = 317 is capped at 255. The others scale
    // by 255/244 to keep the hue, 164 to 171 (ab) and 96 to 100 (64).
    static constexpr juce::uint32 sandyBrownBright = 0xffffab64; // sandy brown with brightness x 1.3

    SteelTheme();
    ~SteelTheme() override;

    void drawEditorBackground(juce::Graphics& g, int width, int height) override;
    void drawHeaderBackground(juce::Graphics& g, int width, int height, const juce::String& title) override;
    float getLineThickness() override;
    void getCurveColours(juce::Colour base, juce::Colour& line, juce::Colour& fill) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    void drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider) override;
    void drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                               juce::Slider& slider) override;
    // JUCE passes sliderPos here as a proportion from 0 to 1 between the two angles (radians), not
    // as a pixel position as in the linear slider calls.
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider& slider) override;

    void drawGroupComponentOutline(juce::Graphics& g, int width, int height, const juce::String& text,
                                   const juce::Justification& justification,
                                   juce::GroupComponent& group) override;

    static void drawGlassRoundedRectangle(juce::Graphics& g, float x, float y, float w, float h,
                                          float cornerSize, juce::Colour colour, float outlineThickness);
    static void drawSunkenEllipse(juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour,
                                  float outlineThickness);
    static void drawSunkenRoundedRectangle(juce::Graphics& g, float x, float y, float w, float h,
                                           float cornerSize, juce::Colour colour, float outlineThickness);
    static void drawRaisedRoundedRectangle(juce::Graphics& g, float x, float y, float w, float h,
                                           float cornerSize, juce::Colour colour, float outlineThickness);

    const juce::Image& getTexture() const { return texture; }
    // Null while no decoration is held. The theme keeps ownership, so the pointer must not outlive
    // it.
    const juce::Drawable* getDecoration() const { return decoration.get(); }

  private:
    // Holders share one EmbeddedBitmaps, which lives until the last of them goes.
    juce::SharedResourcePointer<EmbeddedBitmaps> bitmaps; // before texture: the texture comes from it
    juce::Image texture;
    std::unique_ptr<juce::Drawable> decoration;
};
