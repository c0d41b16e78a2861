#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The common base of the editor's visual themes. Besides the framework's look-and-feel methods it draws the
// editor and header backgrounds and supplies the graph colours that only our own components ask for; those
// components find it with a dynamic cast of their look-and-feel and fall back to fixed values without it.
class BaseTheme : public juce::LookAndFeel_V3
{
  public:
    // Our own colour identifiers, in the range the framework leaves to applications.
    enum ColourIds
    {
        graphBackgroundColourId = 0x2000200,
        graphOutlineColourId = 0x2000300,
        graphGridColourId = 0x2000400,
        graphHandleTextColourId = 0x2000500,
        equalizerLineColourId = 0x2001000,
        equalizerFillColourId = 0x2001001,
        axisTickColourId = 0x2001100,
        axisLabelColourId = 0x2001200,
    };

    BaseTheme();
    ~BaseTheme() override;

    virtual void drawEditorBackground(juce::Graphics& g, int width, int height) = 0;
    virtual void drawHeaderBackground(juce::Graphics& g, int width, int height,
                                      const juce::String& title) = 0;
    // Transparent means no inner shadow on the curve editors.
    virtual juce::Colour getCurveShadowColour();
    // The width of text in the header's title font.
    virtual float getHeaderTitleWidth(const juce::String& text);
    virtual float getLineThickness() = 0;
    // The caller sets line to the band colour and fill to transparent black before the call.
    virtual void getCurveColours(juce::Colour base, juce::Colour& line, juce::Colour& fill) = 0;

    // One of our colour ids as the component sees it (its own colour, else its look-and-feel's); under a
    // look-and-feel that does not know the id, the fixed value the brushed-steel theme registers.
    static juce::Colour findOwnColour(const juce::Component& component, int colourId);

    // The button shading both themes share: more saturated with keyboard focus, contrasted when hovered and
    // more so when pressed (pressed wins).
    static juce::Colour createBaseColour(juce::Colour colour, bool hasKeyboardFocus, bool isMouseOver,
                                         bool isButtonDown);

    // The tick box (the theme's own drawTickBox) with the button text to its right, both scaled to the
    // height.
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                          bool isButtonDown) override;

  protected:
    // Outline thickness of buttons and tick boxes: thin when disabled, heavier when hovered or pressed.
    static float outlineWeight(bool enabled, bool isMouseOver, bool isButtonDown);

    // The framework's thumbs for the two- and three-value slider styles, with our radius, colour and outline.
    static void drawMultiValueThumbs(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                     float radius, juce::Colour knobColour, float outlineThickness);

    static bool isHorizontalStyle(juce::Slider::SliderStyle style);

    // Where a rotary slider draws: the ring's radius and centre, its bounds, the value's angle, and whether
    // the slider is enabled and hot (hovered or dragged while enabled).
    struct RotaryLayout
    {
        float radius, cx, cy;
        juce::Rectangle<float> ring;
        float angle;
        bool enabled, hot;
    };
    static RotaryLayout layoutRotary(int x, int y, int width, int height, float sliderPos, float startAngle,
                                     float endAngle, const juce::Slider& slider);

    // The ring of a rotary slider: from startAngle to the value in the slider's fill colour (dimmed unless
    // hot, grey when disabled), the rest in restColour; thickness as Path::addPieSegment takes it.
    static void drawRotaryTrack(juce::Graphics& g, const juce::Slider& slider, juce::Rectangle<float> ring,
                                float startAngle, float angle, float endAngle, float thickness,
                                juce::Colour restColour);

    float textSizeLimit = 14.0f;
    juce::Font titleFont;
};

// Theme 1 is the brushed-steel theme; every other id gives the dark theme.
std::unique_ptr<BaseTheme> createTheme(int themeId);

// Replaces the current theme by next: install() must hand next to every user of the old theme (the editor,
// its menus) before the old theme is deleted, so that no component is ever left on a deleted look-and-feel.
void replaceTheme(std::unique_ptr<BaseTheme>& current, std::unique_ptr<BaseTheme> next,
                  const std::function<void(juce::LookAndFeel*)>& install);
