#pragma once

#include "editor/curve_editor.h"

#include "dsp/signal/signal.h"

#include <map>

// One band of the equaliser graph.
struct EqualizerBand
{
    enum Types
    {
        lowShelf = 0,
        bell = 1,
        highShelf = 2,
        highPass = 3,
        bandStop = 4,
        flat = 5,
        lowPass = 6,
    };
    enum Channels
    {
        allChannels = 0,
        midChannel = 1,
        sideChannel = 2,
        leftChannel = 3,
        rightChannel = 4,
    };

    int type = bell;
    float frequency = 0.0f; // Hz
    float gain = 0.0f;      // dB
    float width = 1.0f;     // octaves (bell and band-stop)
    float slope = 12.0f;    // dB per octave; the filter order is slope / 6
    float resonance = 0.0f; // dB (passes and shelves)
    int channel = allChannels;
    bool fixedSlope = false;
    juce::Colour colour{0xff000000};
};

// A curve editor that edits equaliser bands on a logarithmic frequency axis and a dB gain axis: one handle
// per band, width and slope handles for the selected band, the combined response and the selected band's own
// response as curves. Drags, wheel movements and double clicks become band changes for its listeners.
class EqualizerCurveEditor : public CurveEditor
{
  public:
    class Listener
    {
      public:
        virtual ~Listener() = default;
        // The listener may change the band (clamp it to its parameter ranges); the changed band is stored.
        virtual void bandChanged(EqualizerCurveEditor*, int, EqualizerBand*) {}
        virtual void bandReset(EqualizerCurveEditor*, int) {}
        virtual void bandSelectionChanged(EqualizerCurveEditor*, int) {}
        virtual void emptyAreaDoubleClicked(EqualizerCurveEditor*, float, float) {}
        // First flag: ctrl (command) held without shift; second: shift held without ctrl.
        virtual void dragStateChanged(EqualizerCurveEditor*, bool, bool) {}
    };

    enum HandleIds
    {
        lowerWidthHandle = 8192,
        upperWidthHandle = 8193,
        leftSlopeHandle = 8194,
        rightSlopeHandle = 8195,
    };
    enum CurveIds
    {
        selectedBandCurve = 4096,
        leftCurve = 4097,
        rightCurve = 4098,
        sideCurve = 4099,
        midCurve = 4100,
    };

    EqualizerCurveEditor();
    ~EqualizerCurveEditor() override;

    // A listener that is also a CurveEditor::Listener receives the curve editor's notifications too. These
    // hide the curve editor's own addListener, so an object of both kinds (the editor window) registers once
    // here.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    EqualizerBand getBand(int index) const;
    // Stores the band and rebuilds handles and curves; the caller repaints.
    void setBand(int index, const EqualizerBand& band);
    int getNumBands() const { return bands.size(); }
    int getSelectedBand() const { return selectedBand; }

    void setSampleRate(float newSampleRate);
    void setMinimumFrequency(float newMinimum);
    void setGainRange(float newMinimum, float newMaximum);
    float getHandleOffset() const { return handleOffset; }

    void updateBandHandles();
    void updateResponseCurve();
    void updateValueText();

    float frequencyToProportion(float frequency) const;
    float proportionToFrequency(float x) const;
    float gainToProportion(float gain) const;
    float proportionToGain(float y) const;

    // "440.0 Hz (A4)": the frequency with one decimal and, from 27.5 Hz (A0) on, the nearest note.
    static juce::String frequencyText(float frequency);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void resized() override;
    void colourChanged() override;

  protected:
    void handleMoved(int id, CurveHandle* handle) override;
    void handleSelectionChanged(int id) override;
    void handleDoubleClicked(int id, CurveHandle* handle) override;
    void backgroundDoubleClicked(juce::Point<float>* position) override;

  private:
    template <typename F> void callBandListeners(F&& f)
    {
        for (int i = bandListeners.size(); --i >= 0;)
            if (i < bandListeners.size())
                f(*bandListeners.getUnchecked(i));
    }

    void updateGrid();
    bool isBandHandle(int id) const { return id >= 0 && id < bands.size(); }
    void applyBandChange(int index, EqualizerBand band, int handleId, CurveHandle* handle);
    void sendDragState(juce::ModifierKeys modifiers);
    std::map<int, kelm::audio::Signal<float>> computeBandMagnitudes(const std::vector<float>& frequencies,
                                                                    bool needed[4]) const;
    kelm::audio::Signal<float>
    combineBandMagnitudes(int curve, const std::map<int, kelm::audio::Signal<float>>&, int numSamples) const;
    void updateChannelCurve(int curve, const kelm::audio::Signal<float>& response);

    juce::Array<Listener*> bandListeners;
    juce::HashMap<int, EqualizerBand> bands{101};
    int selectedBand = -1;
    float gainMin = -10.0f;
    float gainMax = 10.0f;
    float minFrequency = 20.0f;
    float sampleRate = 44100.0f;
    float handleOffset = 0.0f;
    float gridStep = 1.0f / 12.0f;
};
