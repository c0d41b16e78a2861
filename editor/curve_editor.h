#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One draggable handle of a curve editor, in normalised coordinates (x and y from 0 to 1, y pointing up).
struct CurveHandle
{
    enum Flags
    {
        horizontalGuide = 0x01,
        verticalGuide = 0x10,
    };
    enum Shapes
    {
        circle = 1,
        square = 2,
        triangle = 3,
        tShape = 4,
    };

    CurveHandle() = default;
    CurveHandle(float x, float y, float size, int shape, int rotation, int flags, juce::Colour colour,
                const juce::String& text);

    // The shape at unit size around the origin (y down), turned clockwise by the rotation in quarter turns.
    // Unknown shapes give an empty path.
    juce::Path getPath() const;

    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f; // edge of the drawn shape in pixels; the hit box is twice as wide
    int shape = circle;
    int rotation = 2;
    juce::Colour colour{0xff000000};
    int flags = 0;
    juce::String text;
    bool selected = false;
    bool selectable = false;
};

// One curve of a graph: normalised points, a line and a fill down (or up) to the fill base.
class Curve
{
  public:
    Curve() = default;
    Curve(const juce::Array<juce::Point<float>>& points, juce::Colour lineColour, juce::Colour fillColour,
          float lineThickness);
    virtual ~Curve() = default;

    juce::Array<juce::Point<float>> points;
    juce::Colour fillColour{0x00000000};
    juce::Colour lineColour{0xff000000};
    float lineThickness = 1.5f;
    float fillBase = 0.0f;
};

// A graph in normalised coordinates with grid lines, curves and draggable handles kept under integer ids. It
// turns mouse input on the handles into notifications to its listeners and to its own hooks, which subclasses
// override; what the handles mean is up to the owner.
class CurveEditor : public juce::Component
{
  public:
    class Listener
    {
      public:
        virtual ~Listener() = default;
        virtual void handleDragStarted(CurveEditor*, int, CurveHandle*) {}
        virtual void handleDragEnded(CurveEditor*, int, CurveHandle*) {}
        // The listener may change the handle; the changed handle is stored.
        virtual void handleMoved(CurveEditor*, int, CurveHandle*) {}
        virtual void handleSelectionChanged(CurveEditor*, int) {}
        virtual void handleDoubleClicked(CurveEditor*, int, CurveHandle*) {}
        virtual void backgroundDoubleClicked(CurveEditor*, juce::Point<float>*) {}
        // Declared for listeners; the editor never sends it.
        virtual void backgroundClicked(CurveEditor*, juce::Point<float>*) {}
    };

    CurveEditor();
    ~CurveEditor() override;

    // Notifications run from the most recently added listener to the first.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Handles: no lock, no repaint (the caller repaints). A missing id reads as a default handle.
    void setHandle(int id, const CurveHandle& handle);
    void removeHandle(int id);
    CurveHandle getHandle(int id) const;
    bool hasHandle(int id) const;
    int getNumHandles() const;
    juce::Array<int> getHandleIds() const; // in map order

    // Curves: stored and removed under the curve lock, which painting holds too; no repaint.
    void setCurve(int id, const Curve& curve);
    void removeCurve(int id);
    bool hasCurve(int id) const;
    Curve getCurve(int id) const;
    juce::Array<int> getCurveIds() const; // in map order
    juce::CriticalSection& getCurveLock() { return curveLock; }

    void setGridLines(const juce::Array<float>& horizontal, const juce::Array<float>& vertical);
    const juce::Array<float>& getHorizontalGridLines() const { return horizontalGridLines; }
    const juce::Array<float>& getVerticalGridLines() const { return verticalGridLines; }

    void setValueText(const juce::String& text);
    const juce::String& getValueText() const { return valueText; }

    // The handle whose hit box contains the point and whose centre is nearest (ties: the earlier in map
    // order), or -1.
    int findHandleAt(juce::Point<int> position) const;

    // Drawing direction (normalised to pixels) and mouse direction (pixels to normalised, clamped to 0..1).
    // The mouse direction divides by the full size, so the two are not exact inverses.
    float proportionToX(float x) const;
    float proportionToY(float y) const;
    float xToProportion(float mx) const;
    float yToProportion(float my) const;

    int getSelectedHandle() const { return selectedHandle; }
    int getHoveredHandle() const { return hoveredHandle; }
    int getDragMode() const { return dragMode; }
    bool isValueTextShown() const { return valueTextShown; }

    // Where the value box of a dragged handle goes: below a handle in the upper half, above it otherwise,
    // kept inside the component horizontally.
    juce::Rectangle<int> getValueBoxBounds(const CurveHandle& handle) const;

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void resized() override;

  protected:
    // Hooks for subclasses; where a notification has one, it runs before the listeners, which then see the
    // object as the hook left it. The editor calls handleMoved, handleSelectionChanged, handleDoubleClicked
    // and backgroundDoubleClicked.
    virtual void handleDragStarted(int, CurveHandle*) {}
    virtual void handleDragEnded(int, CurveHandle*) {}
    virtual void handleMoved(int, CurveHandle*) {}
    virtual void handleSelectionChanged(int) {}
    virtual void handleDoubleClicked(int, CurveHandle*) {}
    virtual void backgroundDoubleClicked(juce::Point<float>*) {}
    virtual void backgroundClicked(juce::Point<float>*) {}

    void drawGrid(juce::Graphics& g);
    void drawCurves(juce::Graphics& g);
    void drawGuideLines(juce::Graphics& g);
    void drawHandles(juce::Graphics& g);

    // Calls f on every listener, from the most recently added to the first; a listener that removes
    // listeners during the call does not make the loop skip or repeat the others.
    template <typename F> void callListeners(F&& f)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                f(*listeners.getUnchecked(i));
    }

    juce::Array<Listener*> listeners;

  private:
    static constexpr int mapSlots = 101;
    static constexpr int valueBoxFontHeight = 13;

    juce::CriticalSection curveLock;
    juce::HashMap<int, Curve> curves{mapSlots};
    juce::HashMap<int, CurveHandle> handles{mapSlots};
    int selectedHandle = -1;
    int hoveredHandle = -1;
    int dragMode = 0; // 0 idle, 1 a handle is being dragged
    juce::String valueText;
    bool valueTextShown = false;
    juce::Array<float> horizontalGridLines;
    juce::Array<float> verticalGridLines;
};
