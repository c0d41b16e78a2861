/*
 * Shows equalizer bands as draggable handles and draws the magnitude responses they produce. The
 * bands map is the source of everything on screen: updateBandHandles and updateResponseCurve
 * derive the handles and curves from it and have to run after it changes. A drag comes in from
 * CurveEditor through handleMoved, is converted from normalised coordinates back to band values,
 * offered to the listeners for correction, and only then stored and drawn. Frequency is laid out
 * logarithmically from minFrequency to half the sample rate, gain linearly from gainMin to
 * gainMax. The selected band also gets auxiliary handles for width and slope and a curve of its
 * own.
 */
#include "editor/equalizer_curve_editor.h"

#include "editor/themes/base_theme.h"

#include "dsp/filters/magnitude_responses.h"

#include <cmath>

namespace
{
using kelm::audio::Signal;

constexpr float bandHandleSize = 12.0f;
constexpr float passHandleSize = 24.0f;
constexpr float auxiliaryHandleSize = 12.0f;
constexpr float handleOffsetPixels = 9.0f;
constexpr float selectedCurveThickness = 0.5f;
// Ids from 0 up to this one select a band in handleSelectionChanged; others, including -1 for no
// handle, leave selectedBand as it was.
constexpr int lastBandSelectionId = 8190;

// Band stop belongs here because it is treated like the passes: its handle sits on the top edge
// and a drag stores a gain of 0 dB.
bool isPassType(int type)
{
    return type == EqualizerBand::highPass || type == EqualizerBand::bandStop ||
           type == EqualizerBand::lowPass;
}

bool isGainType(int type)
{
    return type == EqualizerBand::lowShelf || type == EqualizerBand::bell || type == EqualizerBand::highShelf;
}

bool hasWidth(int type)
{
    return type == EqualizerBand::bell || type == EqualizerBand::bandStop;
}

juce::String channelLabel(int channel)
{
    switch (channel)
    {
    case EqualizerBand::midChannel:
        return "M";
    case EqualizerBand::sideChannel:
        return "S";
    case EqualizerBand::leftChannel:
        return "L";
    case EqualizerBand::rightChannel:
        return "R";
    default:
        return {};
    }
}

// The number is formatted here; only the unit around it goes through the translation, so a translation file
// can never supply a format string.
juce::String numberWithUnit(double value, int decimals, const juce::String& unit)
{
    return juce::String(value, decimals) + " " + unit;
}

// Which bands shape which channel curve: fully (multiplied in) or by half (half their deviation from 1
// added). Rows: left, right, side, mid.
constexpr int fullChannels[4][2] = {{EqualizerBand::allChannels, EqualizerBand::leftChannel},
                                    {EqualizerBand::allChannels, EqualizerBand::rightChannel},
                                    {EqualizerBand::allChannels, EqualizerBand::sideChannel},
                                    {EqualizerBand::allChannels, EqualizerBand::midChannel}};
constexpr int halfChannels[4][2] = {{EqualizerBand::midChannel, EqualizerBand::sideChannel},
                                    {EqualizerBand::midChannel, EqualizerBand::sideChannel},
                                    {EqualizerBand::leftChannel, EqualizerBand::rightChannel},
                                    {EqualizerBand::leftChannel, EqualizerBand::rightChannel}};
} // namespace

EqualizerCurveEditor::EqualizerCurveEditor()
{
    updateGrid();
}

EqualizerCurveEditor::~EqualizerCurveEditor() = default;

// A listener that also implements CurveEditor::Listener is registered for the handle notifications
// too. The check for duplicates keeps one listener from being told twice about the same band
// change.
void EqualizerCurveEditor::addListener(Listener* listener)
{
    if (listener == nullptr || bandListeners.contains(listener))
        return;
    bandListeners.add(listener);
    if (auto* curveListener = dynamic_cast<CurveEditor::Listener*>(listener))
        CurveEditor::addListener(curveListener);
}

void EqualizerCurveEditor::removeListener(Listener* listener)
{
    bandListeners.removeFirstMatchingValue(listener);
    // The cast reads the object's runtime type, so a listener has to be removed while it is still
    // alive.
    if (auto* curveListener = dynamic_cast<CurveEditor::Listener*>(listener))
        CurveEditor::removeListener(curveListener);
}

// Returns a copy; a missing index gives a default band and adds nothing to the map.
EqualizerBand EqualizerCurveEditor::getBand(int index) const
{
    return bands.contains(index) ? bands[index] : EqualizerBand();
}

// Notifies no listener and does not repaint, so an owner can push in its own values without
// getting them back as a change, and repaints when it is done.
void EqualizerCurveEditor::setBand(int index, const EqualizerBand& band)
{
    bands.set(index, band);
    updateBandHandles();
    updateResponseCurve();
}

void EqualizerCurveEditor::setSampleRate(float newSampleRate)
{
    // Half the sample rate is the right end of the frequency axis, so grid lines, handles and
    // curves all shift with it.
    sampleRate = newSampleRate;
    updateGrid();
    updateBandHandles();
    updateResponseCurve();
    repaint();
}

void EqualizerCurveEditor::setMinimumFrequency(float newMinimum)
{
    minFrequency = newMinimum;
    updateGrid();
    updateBandHandles();
    repaint();
}

void EqualizerCurveEditor::setGainRange(float newMinimum, float newMaximum)
{
    gainMin = newMinimum;
    gainMax = newMaximum;
    updateGrid();
    updateBandHandles();
}

// Position is the logarithm of frequency / minFrequency divided by that of the whole range. With a
// minimum of 20 Hz and a sample rate of 40000 Hz the axis spans three decades, so 200 Hz lies at
// 1/3. Frequencies off the axis are clamped to its ends. The minimum must be above 0 and below
// half the sample rate.
float EqualizerCurveEditor::frequencyToProportion(float frequency) const
{
    const double range = std::log10((double)sampleRate / (2.0 * minFrequency));
    return (float)juce::jlimit(0.0, 1.0, std::log10((double)frequency / minFrequency) / range);
}

// The inverse of frequencyToProportion, but without its clamp: an x outside 0 to 1 gives a
// frequency beyond the ends of the axis. handleMoved can pass such values once it has taken the
// handle offset out.
float EqualizerCurveEditor::proportionToFrequency(float x) const
{
    const double range = std::log10((double)sampleRate / (2.0 * minFrequency));
    return (float)(minFrequency * std::pow(10.0, range * x));
}

// Linear and not clamped: with a range of -12 to 12 dB, 0 dB lies at 0.5 and 6 dB at 0.75, while
// 18 dB would give 1.25. The two ends of the range must differ.
float EqualizerCurveEditor::gainToProportion(float gain) const
{
    return (gain - gainMin) / (gainMax - gainMin);
}

float EqualizerCurveEditor::proportionToGain(float y) const
{
    return gainMin + (gainMax - gainMin) * y;
}

juce::String EqualizerCurveEditor::frequencyText(float frequency)
{
    static const char* const noteNames[] = {"A", "Bb", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "Ab"};
    auto text = juce::String(frequency, 1) + " Hz";
    if (!(frequency > 0.0f)) // no note below 0 Hz, and no logarithm of it
        return text;
    // Semitones above the A at 27.5 Hz, rounded to the nearest. 440 Hz is four octaves up, so n =
    // 48 and the name is A; the octave is (48 + 9) / 12 = 4. The 9 is there because octave numbers
    // change at C, three semitones above A, and not at A.
    const int n = juce::roundToInt(12.0 * std::log((double)frequency / 27.5) / std::log(2.0));
    // A negative n would make n % 12 an invalid index, so lower frequencies are shown without a
    // note.
    if (n >= 0)
        text << " (" << noteNames[n % 12] << (n + 9) / 12 << ")";
    return text;
}

void EqualizerCurveEditor::updateGrid()
{
    juce::Array<float> vertical, horizontal;
    const float nyquist = sampleRate / 2.0f;
    // The loop below adds a line before it tests the limit, so this check keeps it from starting
    // when even the first line would be off the axis.
    if (nyquist > minFrequency + 10.0f)
    {
        float f = minFrequency + 10.0f, step = 10.0f;
        do
        {
            vertical.add(frequencyToProportion(f));
            // The step grows tenfold at each decade: from a minimum of 20 Hz the lines fall at 30,
            // 40 and so on to 100, then 200, 300 up to 1000, then 2000.
            if (f >= 10.0f * step)
                step *= 10.0f;
            f += step;
        } while (nyquist > f);
    }
    // Widened to double, so that eleven steps of 1/12 stay below 1 and the twelfth does not.
    for (double c = gridStep; c < 1.0; c += gridStep)
        horizontal.add((float)c);
    setGridLines(horizontal, vertical);
}

// Brings the handles in line with the bands: auxiliary handles and those without a band go first,
// then each band's handle is refreshed, and last the auxiliary handles are placed around the
// selected band. It does not repaint.
void EqualizerCurveEditor::updateBandHandles()
{
    // Relies on the ids of the four auxiliary handles being consecutive, with these two at the
    // ends.
    for (int id = lowerWidthHandle; id <= rightSlopeHandle; ++id)
        removeHandle(id);
    // getHandleIds returns a separate array, so removing handles does not disturb the loop.
    for (int id : getHandleIds())
        if (!bands.contains(id))
            removeHandle(id);

    for (juce::HashMap<int, EqualizerBand>::Iterator i(bands); i.next();)
    {
        const int index = i.getKey();
        const auto& band = i.getValue();
        CurveHandle handle = hasHandle(index) ? getHandle(index) : CurveHandle();
        handle.text = channelLabel(band.channel);
        handle.colour = band.colour;
        handle.rotation = 0;
        handle.x = frequencyToProportion(band.frequency);
        handle.selectable = true;
        handle.selected = false;
        if (isGainType(band.type))
        {
            handle.shape = CurveHandle::circle;
            handle.size = bandHandleSize;
            handle.flags = 0;
            handle.y = gainToProportion(band.gain);
        }
        else if (isPassType(band.type))
        {
            // Pass bands have no gain: their handle stays on the top edge with a guide line down.
            handle.shape = CurveHandle::triangle;
            handle.size = passHandleSize;
            handle.flags = CurveHandle::verticalGuide;
            handle.y = 1.0f;
        }
        else
        {
            // Other types show no handle; the removal covers a band that had one before its type
            // changed.
            removeHandle(index);
            continue;
        }
        setHandle(index, handle);
    }

    if (!bands.contains(selectedBand))
        return;
    const auto band = bands[selectedBand];
    // The width is in octaves, half of it on each side of the centre: for 1000 Hz and a width of
    // 2, k is 2 and the edges are 500 and 2000 Hz.
    const float k = std::pow(2.0f, band.width / 2.0f);
    const float low = band.frequency / k, high = band.frequency * k;
    // Turns the slope into a frequency ratio that shrinks towards 1 as the slope gets steeper: 12
    // gives 2, 24 gives 1.5. handleMoved inverts this formula, so the two must change together.
    const float q = 12.0f / band.slope + 1.0f;
    const float y = gainToProportion(band.gain);
    auto place = [this, &band, y](int id, float x, int rotation)
    {
        setHandle(
            id, CurveHandle(x, y, auxiliaryHandleSize, CurveHandle::triangle, rotation, 0, band.colour, {}));
    };
    // Pointing away from the band, one offset outside the position they stand for (possibly past the edge).
    auto leftOf = [this](float f) { return frequencyToProportion(f) - handleOffset; };
    auto rightOf = [this](float f) { return frequencyToProportion(f) + handleOffset; };

    if (hasWidth(band.type))
    {
        place(lowerWidthHandle, leftOf(low), 1);
        place(upperWidthHandle, rightOf(high), 3);
    }
    // The width handles placed above stay; only the slope handles are left out.
    if (band.fixedSlope)
        return;
    // Types with one flank get one slope handle: with a slope of 12, a high pass at 1000 Hz has it
    // at 2000 Hz and a low pass at 500 Hz, before the offset.
    switch (band.type)
    {
    case EqualizerBand::lowShelf:
    case EqualizerBand::highPass:
        place(rightSlopeHandle, rightOf(q * band.frequency), 3);
        break;
    case EqualizerBand::highShelf:
    case EqualizerBand::lowPass:
        place(leftSlopeHandle, leftOf(band.frequency / q), 1);
        break;
    case EqualizerBand::bell:
    case EqualizerBand::bandStop:
        // Counted from the band edges and not from the centre: 1000 Hz, a width of 2 and a slope
        // of 12 put the slope handles at 250 and 4000 Hz.
        place(leftSlopeHandle, leftOf(low / q), 1);
        place(rightSlopeHandle, rightOf(q * high), 3);
        break;
    default:
        break;
    }
}

// Computes each band's response as linear factors, keyed by band index, and marks in needed which
// curves to draw (0 left, 1 right, 2 side, 3 mid). Flags are set but not cleared, so the caller
// starts with all of them false.
std::map<int, Signal<float>>
EqualizerCurveEditor::computeBandMagnitudes(const std::vector<float>& frequencies, bool needed[4]) const
{
    using namespace kelm::audio;
    std::map<int, Signal<float>> magnitudes;
    needed[3] = true; // mid, the combined response, always
    for (juce::HashMap<int, EqualizerBand>::Iterator i(bands); i.next();)
    {
        const auto& b = i.getValue();
        // Each order contributes 6 dB per octave, so a slope of 24 becomes order 4.
        const float order = b.slope / 6.0f;
        Signal<float> magnitude;
        switch (b.type)
        {
        case EqualizerBand::lowShelf:
            magnitude = lowShelfMagnitude(frequencies, b.gain, b.frequency, order, b.resonance);
            break;
        case EqualizerBand::bell:
            magnitude = bellMagnitude(frequencies, b.gain, b.frequency, b.width, order);
            break;
        case EqualizerBand::highShelf:
            magnitude = highShelfMagnitude(frequencies, b.gain, b.frequency, order, b.resonance);
            break;
        case EqualizerBand::highPass:
            magnitude = highPassMagnitude(frequencies, b.frequency, order, b.resonance);
            break;
        case EqualizerBand::bandStop:
            magnitude = bandStopMagnitude(frequencies, b.frequency, b.width, order);
            break;
        case EqualizerBand::lowPass:
            magnitude = lowPassMagnitude(frequencies, b.frequency, order, b.resonance);
            break;
        default:
            // A neutral response of ones, so that this band too has the entry that
            // combineBandMagnitudes looks up.
            magnitude = Signal<float>(1, (int)frequencies.size(), 1.0f);
            break;
        }
        magnitudes[i.getKey()] = magnitude;
        if (b.channel == EqualizerBand::sideChannel)
            needed[2] = true;
        if (b.channel == EqualizerBand::leftChannel || b.channel == EqualizerBand::rightChannel)
            needed[0] = needed[1] = true;
    }
    return magnitudes;
}

// Merges the band responses into one channel curve, chosen by the row of the two channel tables.
// The map must hold an entry for each current band, since at() throws on a missing one; a band
// whose channel is in neither row leaves the curve as it is.
Signal<float> EqualizerCurveEditor::combineBandMagnitudes(int curve,
                                                          const std::map<int, Signal<float>>& magnitudes,
                                                          int numSamples) const
{
    const Signal<float> ones(1, numSamples, 1.0f);
    Signal<float> response = ones.clone();
    for (juce::HashMap<int, EqualizerBand>::Iterator i(bands); i.next();)
    {
        const int channel = i.getValue().channel;
        const auto& magnitude = magnitudes.at(i.getKey());
        if (channel == fullChannels[curve][0] || channel == fullChannels[curve][1])
            response *= magnitude;
        else if (channel == halfChannels[curve][0] || channel == halfChannels[curve][1])
            response += 0.5f * (magnitude - ones);
    }
    return response;
}

void EqualizerCurveEditor::updateChannelCurve(int curve, const Signal<float>& response)
{
    const int n = response.numSamples;
    Curve c;
    // The x positions j / n match the frequencies that updateResponseCurve computed for the same
    // j. Factors become decibels here: 1 is 0 dB, and 2 is about 6 dB.
    for (int j = 0; j < n; ++j)
        c.points.add({(float)j / (float)n, gainToProportion(20.0f * std::log10(response[0][j]))});
    switch (curve)
    {
    case 0:
        c.lineColour = juce::Colours::red.withAlpha(0.5f);
        break;
    case 1:
        c.lineColour = juce::Colours::green.withAlpha(0.5f);
        break;
    case 2:
        c.lineColour = juce::Colours::steelblue.withAlpha(0.8f);
        break;
    default:
        c.lineColour = BaseTheme::findOwnColour(*this, BaseTheme::equalizerLineColourId);
        break;
    }
    // Colours and thickness are copied into the curve, so a change of colour shows only after a
    // rebuild; colourChanged does that.
    c.fillColour = BaseTheme::findOwnColour(*this, BaseTheme::equalizerFillColourId);
    auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel());
    c.lineThickness = theme != nullptr ? theme->getLineThickness() : 1.0f;
    c.fillBase = 0.0f;
    // Needs the four curve ids to be consecutive from leftCurve, in the row order of the channel
    // tables.
    setCurve(leftCurve + curve, c);
}

void EqualizerCurveEditor::updateResponseCurve()
{
    if (bands.size() == 0)
        return;

    // One sample for each pixel column. Without a width there is nothing to sample, and the code
    // below removes the curves.
    const int n = getWidth();
    const double range = std::log10((double)sampleRate / (2.0 * minFrequency));
    std::vector<float> frequencies((size_t)juce::jmax(0, n));
    // The same mapping as proportionToFrequency at x = j / n: for 20 Hz, a sample rate of 40000 Hz
    // and 300 columns, column 100 stands for 200 Hz.
    for (int j = 0; j < n; ++j)
        frequencies[(size_t)j] = (float)(minFrequency * std::pow(10.0, (double)j / n * range));

    bool needed[4] = {false, false, false, false};
    const auto magnitudes = computeBandMagnitudes(frequencies, needed);
    for (int curve = 0; curve < 4; ++curve)
    {
        if (needed[curve] && n > 0)
            updateChannelCurve(curve, combineBandMagnitudes(curve, magnitudes, n));
        else
            removeCurve(leftCurve + curve);
    }

    // Reuses the response already computed for the selected band. With no such band its curve is
    // removed.
    const auto selected = magnitudes.find(selectedBand);
    if (selected == magnitudes.end() || n == 0)
    {
        removeCurve(selectedBandCurve);
        return;
    }
    const auto band = bands[selectedBand];
    Curve c;
    for (int j = 0; j < n; ++j)
        c.points.add({(float)j / (float)n, gainToProportion(20.0f * std::log10(selected->second[0][j]))});
    c.lineColour = band.colour;
    c.fillColour = juce::Colour(0x00000000);
    if (auto* theme = dynamic_cast<BaseTheme*>(&getLookAndFeel()))
        theme->getCurveColours(band.colour, c.lineColour, c.fillColour);
    c.lineThickness = selectedCurveThickness;
    c.fillBase = 0.5f; // the band's own response is filled towards the 0 dB middle
    setCurve(selectedBandCurve, c);
}

// The listeners get a pointer to this local copy and run before it is stored, so the limits they
// apply reach the map, the handles and the curves alike.
void EqualizerCurveEditor::applyBandChange(int index, EqualizerBand band, int handleId, CurveHandle* handle)
{
    callBandListeners([this, index, &band](Listener& l) { l.bandChanged(this, index, &band); });
    bands.set(index, band);
    updateBandHandles();
    updateResponseCurve();
    // The dragged handle follows the band as the listeners left it (clamped, or back on the top edge).
    *handle = getHandle(handleId);
}

void EqualizerCurveEditor::handleMoved(int id, CurveHandle* handle)
{
    if (isBandHandle(id))
    {
        auto band = getBand(id);
        band.frequency = proportionToFrequency(handle->x);
        // The vertical position of a pass handle is ignored, so dragging it up or down changes
        // nothing but its frequency.
        band.gain = isPassType(band.type) ? 0.0f : proportionToGain(handle->y);
        applyBandChange(id, band, id, handle);
        repaint();
    }
    else if (bands.contains(selectedBand))
    {
        auto band = getBand(selectedBand);
        const bool isWidth = id == lowerWidthHandle || id == upperWidthHandle;
        const bool isRight = id == upperWidthHandle || id == rightSlopeHandle;
        // Takes out the offset that updateBandHandles added, to get the frequency the handle
        // stands for and not the one it is drawn at.
        const float fh = proportionToFrequency(isRight ? handle->x - handleOffset : handle->x + handleOffset);
        const float k = std::pow(2.0f, band.width / 2.0f);
        float reference = band.frequency;
        // Slope is measured from the band edge on the side of the dragged position, matching where
        // the slope handles are placed.
        if (!isWidth && hasWidth(band.type))
            reference = fh > band.frequency ? band.frequency * k : band.frequency / k;
        float r = 1.0f;
        // Dragging a handle across the centre gives ratio 1 instead of turning the band inside
        // out.
        if (isRight)
            r = fh > band.frequency ? fh / reference : 1.0f;
        else
            r = band.frequency > fh ? reference / fh : 1.0f;
        // A slope handle between the centre and the band edge gives an r below 1, raised to 1
        // here. With a ratio of 2 the width becomes 2 octaves; with 1.5 the slope becomes 12 / 0.5
        // = 24.
        const float ratio = juce::jmax(r, 1.0f);
        if (isWidth)
            band.width = 2.0f * std::log2(ratio);
        else
            band.slope =
                12.0f / juce::jmax(ratio - 1.0f, 0.0f); // infinite at ratio 1: the listener clamps it
        applyBandChange(selectedBand, band, id, handle);
    }
    updateValueText();
}

void EqualizerCurveEditor::handleSelectionChanged(int id)
{
    if (id >= 0 && id <= lastBandSelectionId)
    {
        // Set before the handles and curves are rebuilt, because the auxiliary handles and the
        // band's own curve are chosen by it.
        selectedBand = id;
        callBandListeners([this, id](Listener& l) { l.bandSelectionChanged(this, id); });
        updateBandHandles();
        updateResponseCurve();
        repaint();
    }
    updateValueText();
}

void EqualizerCurveEditor::handleDoubleClicked(int id, CurveHandle*)
{
    if (id >= 0 && id < getNumHandles())
        callBandListeners([this, id](Listener& l) { l.bandReset(this, id); });
}

// Only reports the spot as a frequency and a gain; whether a band is added there is up to the
// listeners.
void EqualizerCurveEditor::backgroundDoubleClicked(juce::Point<float>* position)
{
    const float frequency = proportionToFrequency(position->x), gain = proportionToGain(position->y);
    callBandListeners([this, frequency, gain](Listener& l)
                      { l.emptyAreaDoubleClicked(this, frequency, gain); });
}

void EqualizerCurveEditor::updateValueText()
{
    if (!bands.contains(selectedBand))
    {
        setValueText({});
        return;
    }
    const auto band = bands[selectedBand];
    const int handle = getSelectedHandle();
    juce::String text;
    // The text follows the selected handle, not just the band: a bell's own handle reads like
    // "440.0 Hz (A4), -3.0 dB", a width handle gives octaves.
    if (handle == selectedBand)
    {
        if (isGainType(band.type) || band.type == EqualizerBand::bandStop)
            text = frequencyText(band.frequency) + ", " + juce::String(band.gain, 1) + " dB";
        else if (band.type == EqualizerBand::highPass || band.type == EqualizerBand::lowPass)
            text = frequencyText(band.frequency);
    }
    else if (handle == lowerWidthHandle || handle == upperWidthHandle)
        text = numberWithUnit(band.width, 2, TRANS("oct."));
    else
        text = numberWithUnit(band.slope, 1, TRANS("dB / oct."));
    setValueText(text);
}

// Each flag means its key is held alone; with both held, both are false. The command key is Ctrl
// on Windows and Linux and Cmd on macOS.
void EqualizerCurveEditor::sendDragState(juce::ModifierKeys modifiers)
{
    const bool ctrl = modifiers.isCommandDown() && !modifiers.isShiftDown();
    const bool shift = modifiers.isShiftDown() && !modifiers.isCommandDown();
    callBandListeners([this, ctrl, shift](Listener& l) { l.dragStateChanged(this, ctrl, shift); });
}

void EqualizerCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    CurveEditor::mouseDown(e);
    sendDragState(e.mods);
}

void EqualizerCurveEditor::mouseUp(const juce::MouseEvent& e)
{
    CurveEditor::mouseUp(e);
    // Empty modifiers clear both flags on release, even if a key is still held.
    sendDragState({});
}

void EqualizerCurveEditor::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // Key changes matter only while a handle is being dragged; mouseDown reports the keys held at
    // its start.
    if (getDragMode() == 1)
        sendDragState(modifiers);
}

// Changes the selected band wherever the pointer is. A deltaY of 0.5 adds 3 dB per octave to the
// slope of a shelf or pass, or a quarter octave to the width of a bell or band stop when neither
// Ctrl nor Shift is held.
void EqualizerCurveEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!bands.contains(selectedBand))
        return;
    auto band = getBand(selectedBand);
    switch (band.type)
    {
    case EqualizerBand::lowShelf:
    case EqualizerBand::highShelf:
    case EqualizerBand::highPass:
    case EqualizerBand::lowPass:
        if (!band.fixedSlope)
            band.slope += 6.0f * wheel.deltaY;
        break;
    case EqualizerBand::bell:
    case EqualizerBand::bandStop:
        if (e.mods.isCtrlDown())
            band.slope += 6.0f * wheel.deltaY;
        else if (e.mods.isShiftDown())
            band.gain += wheel.deltaY;
        else
        {
            band.width += 0.5f * wheel.deltaY;
            band.slope += 6.0f * wheel.deltaX;
        }
        break;
    default:
        break;
    }
    const int index = selectedBand;
    // The same order as in applyBandChange, so listeners can limit the new values before they are
    // stored; there is no dragged handle to write back.
    callBandListeners([this, index, &band](Listener& l) { l.bandChanged(this, index, &band); });
    bands.set(index, band);
    updateBandHandles();
    updateResponseCurve();
    repaint();
}

void EqualizerCurveEditor::resized()
{
    // Keeps the gap between an auxiliary handle and its true position at a fixed number of pixels:
    // at a width of 450 it is 9 / 450 = 0.02.
    handleOffset = handleOffsetPixels / (float)getWidth();
}

void EqualizerCurveEditor::colourChanged()
{
    updateResponseCurve();
}
