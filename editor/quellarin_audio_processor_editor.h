#pragma once

#include "editor/axis.h"
#include "editor/base_plugin_editor.h"
#include "editor/curve_editor.h"
#include "editor/equalizer_curve_editor.h"
#include "editor/icon_button.h"
#include "editor/parameter_slider.h"
#include "editor/plug_in_editor_header.h"

#include "plugin/base_plug_in_processor.h"

#include <atomic>
#include <memory>

namespace kelm::audio
{
class Reverberation;
}

// The plug-in's editor window: the parameter sliders and their labels, the early-reflection model list, the
// enable toggles, the two level locks, the header bar, and the decay and output-equaliser graphs with their
// axes. Edits go straight to the reverberation processor by parameter index and are reported to the host;
// changes made elsewhere only raise a flag that the 100 ms timer turns into one refresh.
class QuellarinAudioProcessorEditor : public BasePluginEditor,
                                      public juce::Timer,
                                      public CurveEditor::Listener,
                                      public EqualizerCurveEditor::Listener,
                                      public BasePlugInProcessor::Listener,
                                      public PlugInEditorHeader::Listener,
                                      public juce::Slider::Listener,
                                      public juce::ComboBox::Listener,
                                      public juce::Button::Listener
{
  public:
    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 560;
    static constexpr int maximumStoredSize = 4096;
    static constexpr int timerPeriodMs = 100;

    // One edge of a child's bounds: a fixed pixel count, or an offset from the window's width or height, from
    // the graph panels' height (upper) or from the lower panel's top (lower). The panels split the height
    // with the framework's rounding, so upper + lower need not be the height.
    struct Extent
    {
        enum Anchor
        {
            fixed,
            width,
            height,
            upper,
            lower,
            upperPlusLower
        };
        Anchor anchor;
        int offset;

        int resolve(int w, int h, int u, int l) const;
    };

    explicit QuellarinAudioProcessorEditor(BasePlugInProcessor& processor);
    ~QuellarinAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void setControlHighlight(juce::AudioProcessorEditor::ParameterControlHighlightInfo info) override;
    int getControlParameterIndex(juce::Component& component) override;
    void updateControlsFromProcessor() override;
    void setTheme(int newThemeId) override;
    void timerCallback() override;

    void handleDragStarted(CurveEditor* sender, int id, CurveHandle* handle) override;
    void handleMoved(CurveEditor* sender, int id, CurveHandle* handle) override;
    void handleDoubleClicked(CurveEditor* sender, int id, CurveHandle* handle) override;
    void bandChanged(EqualizerCurveEditor* sender, int band, EqualizerBand* record) override;
    void bandReset(EqualizerCurveEditor* sender, int band) override;
    void processorStateChanged(int index) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    // Graph coupling.
    float frequencyToProportion(float frequency) const;
    float proportionToFrequency(float proportion) const;
    void updateSampleRate();
    void updateDecayHandles();
    void updateDecayCurve();
    void updateEqualizerBands();
    void applyEqualizerColours();
    void updatePresetProtectedParameters();

    // State, for tests and the host tool.
    bool isRefreshPending() const { return needsRefresh.load(); }
    double getGraphSampleRate() const { return sampleRate; }
    float getMinFrequency() const { return minFrequency; }
    float getMaxFrequency() const { return maxFrequency; }
    float getLowBoostMaximum() const { return lowBoostMaximum; }
    float getLevelDifference() const { return levelDifference; }
    kelm::audio::Reverberation* getReverb() const { return reverb; }
    const juce::ComponentBoundsConstrainer& getResizeLimits() const { return resizeLimits; }
    PlugInEditorHeader& getHeader() { return *header; }
    CurveEditor& getDecayEditor() { return *reverbTimeEditor; }
    EqualizerCurveEditor& getEqualizerEditor() { return *equalizerEditor; }

  private:
    // One parameter slider: its component, its settings, and the parameter it edits (range and step from
    // the parameter's row). updateNow: whether an edit rebuilds at once or leaves it to the timer.
    struct SliderLayout
    {
        std::unique_ptr<ParameterSlider> QuellarinAudioProcessorEditor::*slider;
        const char* name;
        const char* tooltip;
        juce::Slider::SliderStyle style;
        int textBoxWidth;
        double skew; // 0: the slider keeps its linear scale
        int dspIndex;
        bool updateNow;
    };
    static constexpr int numSliders = 9;
    static const SliderLayout sliderLayouts[numSliders];

    // Where resized() puts one child, in the order it places them.
    struct ChildLayout
    {
        juce::Component& (*child)(QuellarinAudioProcessorEditor&);
        Extent x, y, width, height;
    };
    static constexpr int numLaidOutChildren = 37;
    static const ChildLayout childLayouts[numLaidOutChildren];
    template <auto member> static juce::Component& childAt(QuellarinAudioProcessorEditor& editor)
    {
        return *(editor.*member);
    }

    void setParameterAndNotify(int dspIndex, float value);
    // Moves the other level slider by the stored difference when the dry/reverb lock is on.
    void followLevelLock(juce::Slider* moved);
    juce::Component* findHighlightTarget(int dspIndex, int& colourId) const;

    std::atomic<bool> needsRefresh{false};
    kelm::audio::Reverberation* reverb = nullptr;
    double sampleRate = 44100.0;
    float minFrequency = 10.0f;
    float maxFrequency = 22050.0f;
    float lowBoostMaximum = 200.0f;
    float levelDifference = 0.0f;
    juce::ComponentBoundsConstrainer resizeLimits;

    // Children in the order they are added (their drawing order); deleted in this order too.
    std::unique_ptr<juce::Component> lowerPanel;
    std::unique_ptr<juce::Component> upperPanel;
    std::unique_ptr<PlugInEditorHeader> header;
    std::unique_ptr<Axis> timeAxis;
    std::unique_ptr<ParameterSlider> earlyReflectionsLevelSlider;
    std::unique_ptr<ParameterSlider> reverbLevelSlider;
    std::unique_ptr<juce::Label> reverbLevelLabel;
    std::unique_ptr<ParameterSlider> roomSizeSlider;
    std::unique_ptr<juce::Label> roomSizeLabel;
    std::unique_ptr<ParameterSlider> modulationRateSlider;
    std::unique_ptr<juce::Label> modulationRateLabel;
    std::unique_ptr<ParameterSlider> modulationDepthSlider;
    std::unique_ptr<juce::Label> modulationDepthLabel;
    std::unique_ptr<ParameterSlider> preDelaySlider;
    std::unique_ptr<juce::Label> preDelayLabel;
    std::unique_ptr<juce::ComboBox> earlyReflectionsModeList;
    std::unique_ptr<juce::Label> earlyReflectionsModeLabel;
    std::unique_ptr<ParameterSlider> stereoSpreadSlider;
    std::unique_ptr<juce::Label> stereoSpreadLabel;
    std::unique_ptr<ParameterSlider> dryLevelSlider;
    std::unique_ptr<juce::Label> dryLevelLabel;
    std::unique_ptr<Axis> rtFrequencyAxis;
    std::unique_ptr<CurveEditor> reverbTimeEditor;
    std::unique_ptr<Axis> gainAxis;
    std::unique_ptr<Axis> eqFrequencyAxis;
    std::unique_ptr<EqualizerCurveEditor> equalizerEditor;
    std::unique_ptr<juce::Label> reverbTimeEditorLabel;
    std::unique_ptr<juce::Label> equalizerLabel;
    std::unique_ptr<ParameterSlider> reverbTimeSlider;
    std::unique_ptr<juce::Label> reverbTimeLabel;
    std::unique_ptr<juce::Label> erLevelLabel;
    std::unique_ptr<juce::ToggleButton> dryToggle;
    std::unique_ptr<juce::ToggleButton> reverbToggle;
    std::unique_ptr<juce::ToggleButton> earlyReflectionsToggle;
    std::unique_ptr<IconButton> ignoreLevelsButton;
    std::unique_ptr<IconButton> lockLevelsButton;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuellarinAudioProcessorEditor)
};
