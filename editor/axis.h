#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One labelled tick of an axis: 0 at the minimum end of the range, 1 at the maximum end.
struct AxisTick
{
    juce::String text;
    float position = 0.0f;
};

// Labels one side of a graph: tick marks with value labels and a title over a linear or logarithmic integer
// range. The owner places it beside the graph and gives it the graph's range.
class Axis : public juce::Component
{
  public:
    Axis();
    ~Axis() override;

    void setTitle(const juce::String& newTitle);
    void setHorizontalLogarithmic();
    void setRange(int newMinimum, int newMaximum);

    float valueToProportion(int value) const;
    // Rebuilds the tick list for the current size; false when nothing can be drawn.
    bool computeTicks();
    const juce::OwnedArray<AxisTick>& getTicks() const { return ticks; }
    // Pixel positions (along the axis) of the ticks that painting draws: later ticks too close to the last
    // drawn one are skipped so that labels never overlap. Computes the ticks first.
    juce::Array<float> computeVisibleTickPositions();

    bool isHorizontal() const { return horizontal; }
    int getScale() const { return scale; }
    int getMinimum() const { return minimum; }
    int getMaximum() const { return maximum; }
    const juce::String& getTitle() const { return title; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr int tickLength = 6;
    static constexpr int margin = 17;
    static constexpr int labelGap = 2;
    static constexpr float fontHeight = 12.0f;

  private:
    float tickPixelPosition(const AxisTick& tick) const;
    // The overlap limit: the widest label and two blanks along a horizontal axis, the text height along a
    // vertical one.
    float overlapLimit(const juce::Font& font) const;

    bool horizontal = false;
    int minimum = 0;
    int maximum = 100;
    int scale = 0; // 0 linear, 1 logarithmic
    juce::OwnedArray<AxisTick> ticks;
    juce::String title;
};
