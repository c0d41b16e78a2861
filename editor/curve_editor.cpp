/*
 * Shows curves and draggable handles on a graph whose coordinates are proportions, with y growing
 * upwards. Handles and curves live in two maps keyed by id, and the proportion functions convert
 * to and from pixels for both drawing and mouse input. A mouse event finds the handle under the
 * pointer, passes a copy of it to the listeners by pointer, and on a press or drag stores the copy
 * with whatever they changed. The curves are guarded by a lock, the handles are not. The methods
 * that set or remove content do not repaint; the caller has to.
 */
#include "editor/curve_editor.h"

#include "editor/themes/base_theme.h"

#include <cmath>

namespace
{
constexpr float shadowDepth = 6.0f;
constexpr float selectedOutlineThickness = 2.5f;

juce::PathStrokeType curveStroke(float thickness)
{
    return juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
} // namespace

CurveHandle::CurveHandle(float x_, float y_, float size_, int shape_, int rotation_, int flags_,
                         juce::Colour colour_, const juce::String& text_)
    : x(x_), y(y_), size(size_), shape(shape_), rotation(rotation_), colour(colour_), flags(flags_),
      text(text_)
{
}

// Builds the shape at unit size around the origin; drawHandles scales and places it. Rotation
// counts quarter turns, clockwise on screen: the triangle points down at 0, left at 1, up at 2 and
// right at 3. An unknown shape gives an empty path, so nothing of it is drawn, though findHandleAt
// still finds the handle by its size.
juce::Path CurveHandle::getPath() const
{
    juce::Path path;
    switch (shape)
    {
    case circle:
        path.addEllipse(-0.5f, -0.5f, 1.0f, 1.0f);
        break;
    case square:
        path.addRectangle(-0.5f, -0.5f, 1.0f, 1.0f);
        break;
    case triangle:
        path.addTriangle(-0.5f, -0.25f, 0.0f, 0.25f, 0.5f, -0.25f);
        break;
    case tShape:
        path.startNewSubPath(-0.5f, -0.25f);
        path.lineTo(0.5f, -0.25f);
        path.lineTo(0.5f, -0.05f);
        path.lineTo(0.1f, -0.05f);
        path.lineTo(0.1f, 0.25f);
        path.lineTo(-0.1f, 0.25f);
        path.lineTo(-0.1f, -0.05f);
        path.lineTo(-0.5f, -0.05f);
        path.closeSubPath();
        break;
    default:
        return path;
    }
    path.applyTransform(
        juce::AffineTransform::rotation((float)rotation * juce::MathConstants<float>::halfPi));
    return path;
}

// fillBase is not a parameter; it has to be set on the object before setCurve stores a copy.
Curve::Curve(const juce::Array<juce::Point<float>>& points_, juce::Colour lineColour_,
             juce::Colour fillColour_, float lineThickness_)
    : points(points_), fillColour(fillColour_), lineColour(lineColour_), lineThickness(lineThickness_)
{
}

CurveEditor::CurveEditor()
{
    setSize(320, 200);
}

CurveEditor::~CurveEditor() = default;

// Null and repeated listeners are not added, so a single removeListener undoes any number of
// calls.
void CurveEditor::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void CurveEditor::removeListener(Listener* listener)
{
    listeners.removeFirstMatchingValue(listener);
}

// Replaces a handle that already has this id. The id -1 must not be used: findHandleAt and
// selectedHandle take it to mean no handle.
void CurveEditor::setHandle(int id, const CurveHandle& handle)
{
    handles.set(id, handle);
}

void CurveEditor::removeHandle(int id)
{
    handles.remove(id);
}

// Returns a copy, or a default handle for an unknown id; changes take effect only when passed back
// to setHandle.
CurveHandle CurveEditor::getHandle(int id) const
{
    return handles.contains(id) ? handles[id] : CurveHandle();
}

bool CurveEditor::hasHandle(int id) const
{
    return handles.contains(id);
}

int CurveEditor::getNumHandles() const
{
    return handles.size();
}

juce::Array<int> CurveEditor::getHandleIds() const
{
    juce::Array<int> ids;
    for (juce::HashMap<int, CurveHandle>::Iterator i(handles); i.next();)
        ids.add(i.getKey());
    return ids;
}

void CurveEditor::setCurve(int id, const Curve& curve)
{
    // Every access to the curves takes this lock, so another thread can replace a curve while
    // drawCurves is reading them.
    const juce::ScopedLock lock(curveLock);
    curves.set(id, curve);
}

void CurveEditor::removeCurve(int id)
{
    const juce::ScopedLock lock(curveLock);
    curves.remove(id);
}

bool CurveEditor::hasCurve(int id) const
{
    const juce::ScopedLock lock(curveLock);
    return curves.contains(id);
}

Curve CurveEditor::getCurve(int id) const
{
    // Test and lookup share one lock, so the curve cannot be removed between them.
    const juce::ScopedLock lock(curveLock);
    return curves.contains(id) ? curves[id] : Curve();
}

juce::Array<int> CurveEditor::getCurveIds() const
{
    const juce::ScopedLock lock(curveLock);
    juce::Array<int> ids;
    for (juce::HashMap<int, Curve>::Iterator i(curves); i.next();)
        ids.add(i.getKey());
    return ids;
}

// Horizontal lines are given as y proportions, vertical lines as x proportions.
void CurveEditor::setGridLines(const juce::Array<float>& horizontal, const juce::Array<float>& vertical)
{
    horizontalGridLines = horizontal;
    verticalGridLines = vertical;
}

void CurveEditor::setValueText(const juce::String& text)
{
    valueText = text;
}

// Keeps the result inside the component, which must be at least 2 pixels wide for the limits to be
// in order. At a width of 320, 0 gives 1, 0.5 gives 160.5, and 1 gives 320, cut to 319.
float CurveEditor::proportionToX(float x) const
{
    const auto w = (float)getWidth();
    return juce::jlimit(1.0f, w - 1.0f, (w - 1.0f) * juce::jlimit(-2.0f, 2.0f, x) + 1.0f);
}

// Turns y upside down: at a height of 200, 1 gives 1 and 0 gives 200. Unlike x, the pixel is not
// limited, so a curve beyond the range leaves the graph instead of running flat along its edge;
// limiting the input to 2 either way bounds how far it goes.
float CurveEditor::proportionToY(float y) const
{
    return (1.0f - juce::jlimit(-2.0f, 2.0f, y)) * ((float)getHeight() - 1.0f) + 1.0f;
}

// The limits matter during a drag, when the pointer can leave the component. At a width of 320,
// pixel 161 gives 160 / 320 = 0.5 and everything from 321 on gives 1.
float CurveEditor::xToProportion(float mx) const
{
    return juce::jlimit(0.0f, 1.0f, (mx - 1.0f) / (float)getWidth());
}

float CurveEditor::yToProportion(float my) const
{
    return juce::jlimit(0.0f, 1.0f, 1.0f - (my - 1.0f) / (float)getHeight());
}

// Each handle reacts in a square reaching its full size to every side, twice the width it is drawn
// with: size 10 centred on pixel 100 takes 90 to 109. Where squares overlap, the nearest centre
// wins; distances are cut to whole pixels, and on a tie the handle met first stays.
int CurveEditor::findHandleAt(juce::Point<int> position) const
{
    int best = -1, bestDistance = 0;
    for (juce::HashMap<int, CurveHandle>::Iterator i(handles); i.next();)
    {
        const auto& handle = i.getValue();
        const int cx = (int)proportionToX(handle.x), cy = (int)proportionToY(handle.y), s = (int)handle.size;
        if (position.x < cx - s || position.x >= cx + s || position.y < cy - s || position.y >= cy + s)
            continue;
        const int distance = (int)std::hypot((double)(position.x - cx), (double)(position.y - cy));
        if (best == -1 || distance < bestDistance)
        {
            best = i.getKey();
            bestDistance = distance;
        }
    }
    return best;
}

juce::Rectangle<int> CurveEditor::getValueBoxBounds(const CurveHandle& handle) const
{
    const juce::Font font((float)valueBoxFontHeight);
    const int textWidth = juce::roundToInt(font.getStringWidthFloat(valueText));
    const float px = proportionToX(handle.x), py = proportionToY(handle.y);
    // A handle in the upper half gets its box below, one in the lower half above, so the box stays
    // clear of the nearer edge.
    const int top = (int)(handle.y > 0.5f ? py + 2.0f * handle.size : py - 2.0f * handle.size);
    int left = (int)px - textWidth / 2;
    // The right edge is corrected first and the left edge last, so text wider than the component
    // starts at 0. A 60-pixel text around pixel 310 of 320 moves from 280 to 260.
    if (left + textWidth > getWidth())
        left = getWidth() - textWidth;
    if (left < 0)
        left = 0;
    return {left, top, textWidth, valueBoxFontHeight};
}

void CurveEditor::mouseMove(const juce::MouseEvent& e)
{
    // The hovered handle stays fixed during a drag, even when the pointer passes over another one.
    if (dragMode == 0)
    {
        const int id = findHandleAt(e.getPosition());
        if (id != hoveredHandle)
        {
            hoveredHandle = id;
            repaint();
        }
    }
    if (valueTextShown)
        repaint();
}

void CurveEditor::mouseEnter(const juce::MouseEvent&) {}

void CurveEditor::mouseExit(const juce::MouseEvent&)
{
    // Stops the drag but keeps the selection; mouseDrag does nothing until the next press sets the
    // mode again.
    dragMode = 0;
    repaint();
}

void CurveEditor::mouseDown(const juce::MouseEvent& e)
{
    const int id = findHandleAt(e.getPosition());
    // A press on empty background gives -1, which clears the selection and is reported like any
    // other change.
    if (id != selectedHandle)
    {
        selectedHandle = id;
        handleSelectionChanged(id);
        callListeners([this, id](Listener& l) { l.handleSelectionChanged(this, id); });
    }
    if (selectedHandle == -1)
        return;

    dragMode = 1;
    valueTextShown = true;
    CurveHandle handle = getHandle(selectedHandle);
    // Cleared in the copy, so the handle is stored without its white outline unless a listener
    // sets the flag again.
    handle.selected = false;
    callListeners([this, id, &handle](Listener& l) { l.handleDragStarted(this, id, &handle); });
    // A press counts as a move too, before the pointer has moved. The copy is stored only after
    // the listeners have run: what they change through the pointer is kept, while a setHandle of
    // their own for this id is overwritten.
    callListeners([this, id, &handle](Listener& l) { l.handleMoved(this, id, &handle); });
    setHandle(id, handle);
    repaint();
}

void CurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (selectedHandle == -1 || dragMode != 1)
        return;
    // No threshold and no grab offset: the first drag event puts the handle's centre under the pointer.
    const int id = selectedHandle;
    CurveHandle handle = getHandle(id);
    handle.x = xToProportion(e.position.x);
    handle.y = yToProportion(e.position.y);
    // The hook and then the listeners see the new position before it is stored, so they can limit
    // it or snap it to a value.
    handleMoved(id, &handle);
    callListeners([this, id, &handle](Listener& l) { l.handleMoved(this, id, &handle); });
    setHandle(id, handle);
    repaint();
}

void CurveEditor::mouseUp(const juce::MouseEvent&)
{
    valueTextShown = false;
    if (selectedHandle != -1)
    {
        const int id = selectedHandle;
        CurveHandle handle = getHandle(id);
        // This copy is not stored afterwards, so changes a listener makes to it have no effect.
        callListeners([this, id, &handle](Listener& l) { l.handleDragEnded(this, id, &handle); });
        repaint();
    }
    if (dragMode != 0)
    {
        dragMode = 0;
        repaint();
    }
}

void CurveEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    // JUCE also calls this for the third and later clicks of a quick series, which would repeat
    // the action.
    if (e.getNumberOfClicks() > 2)
        return;
    const int id = findHandleAt(e.getPosition());
    // The last press has already been through mouseDown, so the selection tells whether it hit a
    // handle or the background. The handle passed on is a copy that is not stored back.
    if (selectedHandle != -1)
    {
        const int selected = selectedHandle;
        CurveHandle handle = getHandle(selected);
        handleDoubleClicked(id, &handle);
        callListeners([this, selected, &handle](Listener& l)
                      { l.handleDoubleClicked(this, selected, &handle); });
        return;
    }
    juce::Point<float> position(xToProportion(e.position.x), yToProportion(e.position.y));
    // The position is a local variable in proportions, not pixels; a listener must copy it to keep
    // it.
    backgroundDoubleClicked(&position);
    callListeners([this, &position](Listener& l) { l.backgroundDoubleClicked(this, &position); });
}

// Nothing to lay out: positions are kept as proportions and converted to pixels on each paint.
void CurveEditor::resized() {}

void CurveEditor::drawGrid(juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    g.setColour(BaseTheme::findOwnColour(*this, BaseTheme::graphGridColourId));
    for (float v : verticalGridLines)
        g.drawLine(proportionToX(v), 0.0f, proportionToX(v), h, 0.5f);
    g.setColour(BaseTheme::findOwnColour(*this, BaseTheme::graphGridColourId));
    for (float v : horizontalGridLines)
        g.drawLine(0.0f, proportionToY(v), w, proportionToY(v), 0.5f);
}

void CurveEditor::drawGuideLines(juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    for (juce::HashMap<int, CurveHandle>::Iterator i(handles); i.next();)
    {
        const auto& handle = i.getValue();
        const float px = proportionToX(handle.x), py = proportionToY(handle.y);
        g.setColour(handle.colour);
        if ((handle.flags & CurveHandle::horizontalGuide) != 0)
            g.drawLine(0.0f, py, w, py, 1.0f);
        if ((handle.flags & CurveHandle::verticalGuide) != 0)
            g.drawLine(px, 0.0f, px, h, 1.0f);
    }
}

void CurveEditor::drawCurves(juce::Graphics& g)
{
    // Held for the whole drawing, so a setCurve from another thread waits until the curves are
    // painted.
    const juce::ScopedLock lock(curveLock);
    for (juce::HashMap<int, Curve>::Iterator i(curves); i.next();)
    {
        const auto& curve = i.getValue();
        if (curve.points.size() < 2)
            continue;
        if (curve.lineColour.getAlpha() != 0)
        {
            juce::Path line;
            line.startNewSubPath(proportionToX(curve.points[0].x), proportionToY(curve.points[0].y));
            for (int p = 1; p < curve.points.size(); ++p)
                line.lineTo(proportionToX(curve.points[p].x), proportionToY(curve.points[p].y));
            g.setColour(curve.lineColour);
            g.strokePath(line, curveStroke(curve.lineThickness));
        }
        // The fill comes after the line and covers the part of the stroke inside the filled area.
        if (curve.fillColour.getAlpha() != 0)
        {
            const float base = proportionToY(curve.fillBase);
            juce::Path area;
            // The area starts and ends at the base line on the component's edges, not under the
            // first and last point. A curve that begins at x = 0.25 therefore gets a slanting side
            // from the left edge.
            area.startNewSubPath(0.0f, base);
            for (const auto& point : curve.points)
                area.lineTo(proportionToX(point.x), proportionToY(point.y));
            area.lineTo((float)getWidth(), base);
            area.closeSubPath();
            g.setColour(curve.fillColour);
            g.fillPath(area);
        }
    }
}

void CurveEditor::drawHandles(juce::Graphics& g)
{
    for (juce::HashMap<int, CurveHandle>::Iterator i(handles); i.next();)
    {
        const int id = i.getKey();
        const auto& handle = i.getValue();
        const float px = proportionToX(handle.x), py = proportionToY(handle.y);
        juce::Path placed = handle.getPath();
        // Scales before moving; the other way round the position would be scaled too. A circle of
        // size 10 at pixel 160.5 covers 155.5 to 165.5.
        placed.applyTransform(juce::AffineTransform::scale(handle.size).translated(px, py));

        if (handle.selected)
        {
            // The stroke is centred on the outline and the fill is painted over it, so with an
            // opaque colour just the outer 1.25 of its 2.5 pixels shows.
            g.setColour(juce::Colours::white);
            g.strokePath(placed, curveStroke(selectedOutlineThickness));
        }
        g.setColour(id == hoveredHandle ? handle.colour.brighter(0.5f) : handle.colour);
        g.fillPath(placed);

        if (handle.text.isNotEmpty())
        {
            g.setColour(BaseTheme::findOwnColour(*this, BaseTheme::graphHandleTextColourId));
            g.setFont(handle.size);
            g.drawText(handle.text,
                       juce::Rectangle<float>(px - handle.size / 2.0f, py - handle.size / 2.0f, handle.size,
                                              handle.size),
                       juce::Justification::centred, false);
        }

        // Both flags are needed: mouseExit clears dragMode alone, while mouseUp clears
        // valueTextShown as well.
        if (dragMode != 0 && id == selectedHandle && valueTextShown)
        {
            const auto box = getValueBoxBounds(handle);
            g.setFont((float)valueBoxFontHeight);
            g.setColour(juce::Colours::white.withAlpha(0.5f));
            g.fillRect(box);
            g.setColour(juce::Colours::black);
            g.drawText(valueText, box, juce::Justification::topLeft, false);
        }
    }
}

void CurveEditor::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour(BaseTheme::findOwnColour(*this, BaseTheme::graphBackgroundColourId));
    g.fillRect(0, 0, w, h);

    // Later layers cover earlier ones: guide lines run beneath the curves, handles stay on top of
    // both, and the outline comes after them so that nothing at the edge hides it.
    drawGrid(g);
    drawGuideLines(g);
    drawCurves(g);
    drawHandles(g);

    g.setColour(BaseTheme::findOwnColour(*this, BaseTheme::graphOutlineColourId));
    g.drawRect(0, 0, w, h, 1);

    // The shadow is optional and has to stay the last step, because a look-and-feel that is not a
    // BaseTheme, or a fully transparent shadow colour, ends the painting here.
    auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel());
    if (theme == nullptr)
        return;
    const auto shadow = theme->getCurveShadowColour();
    if (shadow.getAlpha() == 0)
        return;
    // Two strips, each fading to nothing over 6 pixels, one down from the top edge and one in from
    // the left; they overlap in the corner.
    g.setGradientFill(
        juce::ColourGradient(shadow, 0.0f, 0.0f, juce::Colour(0x00000000), 0.0f, shadowDepth, false));
    g.fillRect(0.0f, 0.0f, (float)w, shadowDepth);
    g.setGradientFill(
        juce::ColourGradient(shadow, 0.0f, 0.0f, juce::Colour(0x00000000), shadowDepth, 0.0f, false));
    g.fillRect(0.0f, 0.0f, shadowDepth, (float)h);
}
