/*
 * Builds the reverb's editor window and keeps its controls and graphs in step with the engine. Two
 * tables drive the sliders and the layout. An edit takes an undo state, writes the engine's
 * parameter and tells the host. Changes from elsewhere set a flag, which the timer turns into a
 * full read-back on the message thread. Both graphs work in the engine's own ranges: a dragged
 * position is converted to a parameter value, clamped and written back to the graph.
 */
#include "editor/quellarin_audio_processor_editor.h"

#include "editor/embedded_art.h"

#include "dsp/reverb/reverberation.h"
#include "plugin/quellarin_audio_processor.h"

#include <cmath>

namespace
{
using Rv = kelm::audio::ReverbParameters;

// Settings keys.
constexpr const char* widthKey = "LastWindowWidth";
constexpr const char* heightKey = "LastWindowHeight";
// This string belongs to the ignore-levels button, and the next one to the lock button, although
// its text suggests the reverse. Changing either string would lose the user's saved choice and
// fall back to the default, which is on.
constexpr const char* ignoreLevelsKey = "LockLevels";
constexpr const char* lockLevelsKey = "LockDryWetRelation";

// More than the header's own barHeight of 40. The upper panel starts at y = 48, so the two overlap
// by 8 pixels.
constexpr int headerHeight = 56;
constexpr int textBoxHeight = 20;
constexpr float labelFontHeight = 13.0f;

// Decay graph.
constexpr int crossOverHandle = 0;
constexpr int cutOffHandle = 1;
// Passed to setCurve(), while the two ids above go to setHandle(), so sharing the value 0 with
// crossOverHandle is no clash.
constexpr int decayCurve = 0;
// What a double-click on a handle restores: the low boost in percent and, below, the cut-off in
// hertz.
constexpr float lowBoostReset = 100.0f;
constexpr float cutOffReset = 12000.0f;

// The English text doubles as the key for the translation lookup, so editing it here also means
// editing the translation file. The component name stays untranslated.
std::unique_ptr<juce::Label> makeLabel(const char* name, const char* text, bool bold, bool centred)
{
    auto label = std::make_unique<juce::Label>(name, juce::translate(text));
    label->setFont(juce::Font(labelFontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label->setJustificationType(centred ? juce::Justification::centred : juce::Justification::centredLeft);
    label->setEditable(false, false, false);
    label->setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    return label;
}

// A slider with its layout row's settings; its range and step are its parameter's until it is attached.
std::unique_ptr<ParameterSlider> makeSlider(const char* name, const char* tooltip,
                                            juce::Slider::SliderStyle style, int textBoxWidth, double skew,
                                            const PlugInParameterRow& parameter)
{
    auto slider = std::make_unique<ParameterSlider>(name);
    slider->setTooltip(juce::translate(tooltip));
    slider->setRange(parameter.minimum, parameter.maximum, parameter.interval);
    slider->setSliderStyle(style);
    slider->setTextBoxStyle(juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    // A skew of 0 in the table means a linear slider; it must not reach setSkewFactor(), which
    // divides by it. A skew below 1 gives the low values more travel: with 0.5 the middle of the
    // travel lands at 0.5^(1/0.5) = 0.25 of the range.
    if (skew > 0.0)
        slider->setSkewFactor(skew);
    return slider;
}

std::unique_ptr<juce::ToggleButton> makeToggle(const char* name, const char* tooltip)
{
    auto toggle = std::make_unique<juce::ToggleButton>(name);
    toggle->setTooltip(juce::translate(tooltip));
    // A juce::Button starts with its name as its text, so without this line the component name
    // would be drawn beside the tick box.
    toggle->setButtonText({});
    return toggle;
}

std::unique_ptr<IconButton> makeLockButton(const char* name, const char* tooltip)
{
    auto button = std::make_unique<IconButton>(name);
    button->setTooltip(juce::translate(tooltip));
    button->setButtonText(TRANS("L"));
    return button;
}

// The position in this list is the value of the ERType parameter, so the order has to match the
// engine's numbering. "Chamber" stands at index 4, gets item id 5 and is written to the engine as
// 4.
const char* const modelNames[] = {"Room 1",           "Room 2",  "Hall 1",
                                  "Hall 2",           "Chamber", "Mono plate",
                                  "Stereo plate",     "Outdoor", "Digital 1 (short)",
                                  "Digital 2 (long)", "Tiles"};

// E1: numbers are formatted here; only the words around them come from the translation file.
juce::String hertzText(float frequency)
{
    // One decimal, so 12000 becomes "12000.0 Hz".
    return juce::String(frequency, 1) + " " + TRANS("Hz");
}
} // namespace

// In the order the sliders are attached. Range and step come from the parameter's row; the levels and the
// pre-delay, stereo spread and modulation apply at once, the others (which rebuild the early reflections or
// the delay lines) wait for the timer.
const QuellarinAudioProcessorEditor::SliderLayout QuellarinAudioProcessorEditor::sliderLayouts[numSliders] = {
    {&QuellarinAudioProcessorEditor::dryLevelSlider, "dryLevelSlider",
     "The amount of dry signal in the output mix in dB.", juce::Slider::LinearVertical, 50, 0.0, Rv::DryLevel,
     true},
    {&QuellarinAudioProcessorEditor::reverbLevelSlider, "reverbLevelSlider",
     "The amount of reverberation in the output mix in dB.", juce::Slider::LinearVertical, 50, 0.0,
     Rv::ReverbLevel, true},
    {&QuellarinAudioProcessorEditor::earlyReflectionsLevelSlider, "earlyReflectionsLevelSlider",
     "The amount of early reflections relative to the reverb level in dB.", juce::Slider::LinearVertical, 50,
     0.0, Rv::ERLevel, false},
    {&QuellarinAudioProcessorEditor::reverbTimeSlider, "reverbTimeSlider",
     "The reverberation time in seconds", juce::Slider::RotaryVerticalDrag, 60, 0.5, Rv::ReverbTime, false},
    {&QuellarinAudioProcessorEditor::preDelaySlider, "preDelaySlider", "The pre-delay in milliseconds",
     juce::Slider::RotaryVerticalDrag, 60, 0.4, Rv::PreDelay, true},
    {&QuellarinAudioProcessorEditor::roomSizeSlider, "roomSizeSlider", "The size of the room",
     juce::Slider::RotaryVerticalDrag, 60, 0.7, Rv::RoomSize, false},
    {&QuellarinAudioProcessorEditor::stereoSpreadSlider, "stereoSpreadSlider",
     "The stereo width in percent (0% = mono)", juce::Slider::RotaryVerticalDrag, 60, 0.0, Rv::StereoSpread,
     true},
    {&QuellarinAudioProcessorEditor::modulationRateSlider, "modulationRateSlider",
     "The feedback modulation rate in Hertz", juce::Slider::RotaryVerticalDrag, 60, 0.7, Rv::ModulationRate,
     true},
    {&QuellarinAudioProcessorEditor::modulationDepthSlider, "modulationDepthSlider",
     "The feedback modulation depth in percent", juce::Slider::RotaryVerticalDrag, 60, 0.7,
     Rv::ModulationDepth, true},
};

namespace
{
using Editor = QuellarinAudioProcessorEditor;
using Extent = Editor::Extent;
// px(300) is 300 pixels, fromWidth(-308) the width less 308, and so on.
struct ExtentFrom
{
    // Holds the anchor until the call supplies the offset, which lets each table row below read as
    // four short calls.
    Extent::Anchor anchor;
    constexpr Extent operator()(int offset) const { return {anchor, offset}; }
};
constexpr ExtentFrom px{Extent::fixed};
constexpr ExtentFrom fromWidth{Extent::width};
constexpr ExtentFrom fromHeight{Extent::height};
constexpr ExtentFrom fromUpper{Extent::upper};
constexpr ExtentFrom fromLower{Extent::lower};
// The lower panel starts at l and is u high, so this anchor is its bottom edge.
constexpr ExtentFrom fromUpperPlusLower{Extent::upperPlusLower};
} // namespace

// Turns one table entry into pixels. w and h are the editor's size, u and l the two shares of the
// height computed in resized(). At a height of 700, u is 320 and l is 380: fromLower(21) gives 401
// and fromUpperPlusLower(-48) gives 652. Any anchor may serve any of the four values of a row.
int QuellarinAudioProcessorEditor::Extent::resolve(int w, int h, int u, int l) const
{
    switch (anchor)
    {
    case fixed:
        return offset;
    case width:
        return w + offset;
    case height:
        return h + offset;
    case upper:
        return u + offset;
    case lower:
        return l + offset;
    case upperPlusLower:
        return u + l + offset;
    }
    // The switch has no default, so a compiler can warn when a new anchor lacks its case. A value
    // outside the enumeration ends here as a plain pixel offset.
    return offset;
}

// x, y, width and height of each child. The ignore-levels button's x is moved after the header has placed its
// preset controls.
const QuellarinAudioProcessorEditor::ChildLayout
    QuellarinAudioProcessorEditor::childLayouts[numLaidOutChildren] = {
        {childAt<&Editor::lowerPanel>, px(300), fromLower(0), fromWidth(-308), fromUpper(0)},
        {childAt<&Editor::upperPanel>, px(300), px(48), fromWidth(-308), fromUpper(0)},
        {childAt<&Editor::header>, px(0), px(0), fromWidth(0), px(headerHeight)},
        {childAt<&Editor::timeAxis>, px(300), px(55), px(44), fromUpper(-32)},
        {childAt<&Editor::earlyReflectionsLevelSlider>, px(200), px(88), px(80), px(160)},
        {childAt<&Editor::reverbLevelSlider>, px(112), px(88), px(80), px(160)},
        {childAt<&Editor::reverbLevelLabel>, px(112), px(56), px(80), px(32)},
        {childAt<&Editor::roomSizeSlider>, px(112), px(344), px(88), px(88)},
        {childAt<&Editor::roomSizeLabel>, px(112), px(312), px(88), px(32)},
        {childAt<&Editor::modulationRateSlider>, px(16), px(472), px(88), px(72)},
        {childAt<&Editor::modulationRateLabel>, px(16), px(440), px(88), px(32)},
        {childAt<&Editor::modulationDepthSlider>, px(112), px(472), px(88), px(72)},
        {childAt<&Editor::modulationDepthLabel>, px(112), px(440), px(88), px(32)},
        {childAt<&Editor::preDelaySlider>, px(208), px(360), px(88), px(72)},
        {childAt<&Editor::preDelayLabel>, px(208), px(328), px(88), px(32)},
        {childAt<&Editor::earlyReflectionsModeList>, px(24), px(280), px(256), px(24)},
        {childAt<&Editor::earlyReflectionsModeLabel>, px(16), px(256), px(264), px(24)},
        {childAt<&Editor::stereoSpreadSlider>, px(208), px(472), px(88), px(72)},
        {childAt<&Editor::stereoSpreadLabel>, px(208), px(440), px(88), px(32)},
        {childAt<&Editor::dryLevelSlider>, px(24), px(88), px(80), px(160)},
        {childAt<&Editor::dryLevelLabel>, px(24), px(56), px(80), px(32)},
        {childAt<&Editor::rtFrequencyAxis>, px(328), fromUpper(8), fromWidth(-336), px(40)},
        {childAt<&Editor::reverbTimeEditor>, px(344), px(72), fromWidth(-368), fromUpper(-64)},
        {childAt<&Editor::gainAxis>, px(300), fromLower(4), px(44), fromUpper(-36)},
        {childAt<&Editor::eqFrequencyAxis>, px(328), fromUpperPlusLower(-48), fromWidth(-336), px(40)},
        {childAt<&Editor::equalizerEditor>, px(344), fromLower(21), fromWidth(-368), fromUpper(-68)},
        {childAt<&Editor::reverbTimeEditorLabel>, px(340), px(51), fromWidth(-364), px(24)},
        {childAt<&Editor::equalizerLabel>, px(340), fromLower(0), fromWidth(-364), px(24)},
        {childAt<&Editor::reverbTimeSlider>, px(15), px(344), px(88), px(88)},
        {childAt<&Editor::reverbTimeLabel>, px(15), px(312), px(88), px(32)},
        {childAt<&Editor::erLevelLabel>, px(200), px(56), px(80), px(32)},
        {childAt<&Editor::dryToggle>, px(15), px(226), px(24), px(24)},
        {childAt<&Editor::reverbToggle>, px(103), px(226), px(24), px(24)},
        {childAt<&Editor::earlyReflectionsToggle>, px(191), px(226), px(24), px(24)},
        {childAt<&Editor::ignoreLevelsButton>, px(352), px(8), px(24), px(24)},
        {childAt<&Editor::lockLevelsButton>, px(99), px(148), px(18), px(18)},
        {childAt<&Editor::resizer>, fromWidth(-16), fromHeight(-16), px(16), px(16)},
};

// The stages rely on each other. Every child exists before the first setSize(), because resized()
// places all of them as soon as there is a header. The engine is fetched before any range is asked
// for, and the frequency limits and lowBoostMaximum are known before the controls are read,
// because the decay graph divides by them.
QuellarinAudioProcessorEditor::QuellarinAudioProcessorEditor(BasePlugInProcessor& processor)
    : BasePluginEditor(processor)
{
    // Assigns through the member pointer of each row, so adding a slider means adding a table row
    // rather than another line here. The sliders are bound to their parameters later, in
    // updateControlsFromProcessor().
    for (const SliderLayout& layout : sliderLayouts)
        this->*layout.slider = makeSlider(layout.name, layout.tooltip, layout.style, layout.textBoxWidth,
                                          layout.skew, kelm::plugin::parameterRowFor(layout.dspIndex));
    lowerPanel = std::make_unique<juce::Component>("lowerPanel");
    upperPanel = std::make_unique<juce::Component>("upperPanel");
    header = std::make_unique<PlugInEditorHeader>();
    timeAxis = std::make_unique<Axis>();
    timeAxis->setName("timeAxis");
    reverbLevelLabel = makeLabel("reverbLevelLabel", "Reverb\nlevel (dB)", false, true);
    roomSizeLabel = makeLabel("roomSizeLabel", "Room\nsize (%)", false, true);
    modulationRateLabel = makeLabel("modulationRateLabel", "Modulation\nrate (Hz)", false, true);
    modulationDepthLabel = makeLabel("modulationDepthLabel", "Modulation\ndepth (%)", false, true);
    preDelayLabel = makeLabel("preDelayLabel", "Pre-delay\n(ms)", false, true);
    earlyReflectionsModeList = std::make_unique<juce::ComboBox>("earlyReflectionsModeList");
    earlyReflectionsModeLabel =
        makeLabel("earlyReflectionsModeLabel", "Early reflections mode", false, false);
    stereoSpreadLabel = makeLabel("stereoSpreadLabel", "Stereo\nspread (%)", false, true);
    dryLevelLabel = makeLabel("dryLevelLabel", "Dry level\n(dB)", false, true);
    rtFrequencyAxis = std::make_unique<Axis>();
    rtFrequencyAxis->setName("rtFrequencyAxis");
    reverbTimeEditor = std::make_unique<CurveEditor>();
    reverbTimeEditor->setName("reverbTimeEditor");
    gainAxis = std::make_unique<Axis>();
    gainAxis->setName("gainAxis");
    eqFrequencyAxis = std::make_unique<Axis>();
    eqFrequencyAxis->setName("eqFrequencyAxis");
    equalizerEditor = std::make_unique<EqualizerCurveEditor>();
    equalizerEditor->setName("equalizerEditor");
    reverbTimeEditorLabel = makeLabel("reverbTimeEditorLabel", "Decay editor", true, false);
    equalizerLabel = makeLabel("equalizerLabel", "Output equalizer", true, false);
    reverbTimeLabel = makeLabel("reverbTimeLabel", "Reverb\ntime (s)", false, true);
    erLevelLabel = makeLabel("erLevelLabel", "ER\nlevel (dB)", false, true);
    dryToggle = makeToggle("dryToggle", "Enable or disable the dry signal");
    reverbToggle = makeToggle("reverbToggle", "Enable or disable the late reverberation");
    earlyReflectionsToggle = makeToggle("earlyReflectionsToggle", "Enable or disable the early reflections");
    ignoreLevelsButton = makeLockButton(
        "ignoreLevelsButton",
        "Activate this if you don't want the reverb and dry levels to be affected by the presets");
    lockLevelsButton = makeLockButton(
        "lockLevelsButton", "Activate this to lock the relationship between the dry and the reverb level.");

    earlyReflectionsModeList->setTooltip(TRANS("List of available early reflection models"));
    earlyReflectionsModeList->setEditableText(false);
    earlyReflectionsModeList->setJustificationType(juce::Justification::centredLeft);
    earlyReflectionsModeList->setTextWhenNothingSelected({});
    earlyReflectionsModeList->setTextWhenNoChoicesAvailable(TRANS("(no choices)"));
    // Ids start at 1 because a ComboBox uses 0 for "nothing selected". Code that turns an id into
    // a parameter value has to take the 1 off again.
    for (int i = 0; i < (int)std::size(modelNames); ++i)
        earlyReflectionsModeList->addItem(juce::translate(modelNames[i]), i + 1);

    for (const SliderLayout& layout : sliderLayouts)
        (this->*layout.slider)->addListener(this);
    earlyReflectionsModeList->addListener(this);
    // The casts give the braced list a single element type; with a mix of ToggleButton and
    // IconButton pointers it could not be deduced.
    for (auto* button : {(juce::Button*)dryToggle.get(), (juce::Button*)reverbToggle.get(),
                         (juce::Button*)earlyReflectionsToggle.get(), (juce::Button*)ignoreLevelsButton.get(),
                         (juce::Button*)lockLevelsButton.get()})
        button->addListener(this);

    // The order is also the stacking order, as each added child goes in front of the earlier ones.
    // The panels come first so that they lie behind the controls, and the header comes before the
    // ignore-levels button, which sits on top of it.
    for (auto* child : std::initializer_list<juce::Component*>{lowerPanel.get(),
                                                               upperPanel.get(),
                                                               header.get(),
                                                               timeAxis.get(),
                                                               earlyReflectionsLevelSlider.get(),
                                                               reverbLevelSlider.get(),
                                                               reverbLevelLabel.get(),
                                                               roomSizeSlider.get(),
                                                               roomSizeLabel.get(),
                                                               modulationRateSlider.get(),
                                                               modulationRateLabel.get(),
                                                               modulationDepthSlider.get(),
                                                               modulationDepthLabel.get(),
                                                               preDelaySlider.get(),
                                                               preDelayLabel.get(),
                                                               earlyReflectionsModeList.get(),
                                                               earlyReflectionsModeLabel.get(),
                                                               stereoSpreadSlider.get(),
                                                               stereoSpreadLabel.get(),
                                                               dryLevelSlider.get(),
                                                               dryLevelLabel.get(),
                                                               rtFrequencyAxis.get(),
                                                               reverbTimeEditor.get(),
                                                               gainAxis.get(),
                                                               eqFrequencyAxis.get(),
                                                               equalizerEditor.get(),
                                                               reverbTimeEditorLabel.get(),
                                                               equalizerLabel.get(),
                                                               reverbTimeSlider.get(),
                                                               reverbTimeLabel.get(),
                                                               erLevelLabel.get(),
                                                               dryToggle.get(),
                                                               reverbToggle.get(),
                                                               earlyReflectionsToggle.get(),
                                                               ignoreLevelsButton.get(),
                                                               lockLevelsButton.get()})
        addAndMakeVisible(child);

    // Added last, so the corner stays in front of everything else. It keeps a pointer to
    // resizeLimits, which therefore has to outlive it.
    resizer = std::make_unique<juce::ResizableCornerComponent>(this, &resizeLimits);
    resizer->setName("resizer");
    addAndMakeVisible(resizer.get());

    header->attachToEditor(this, pluginProcessor);
    header->showPresetControls();
    header->addListener(this);

    // The default size is set first because getWidth() and getHeight() supply the fallback below
    // when no size has been stored.
    setSize(defaultWidth, defaultHeight);
    resizeLimits.setMinimumSize(defaultWidth, defaultHeight);
    // A stored size is kept within what the window can sensibly be, so a damaged settings file cannot open
    // a window of zero or of gigantic size.
    auto& settings = getSettings();
    const int storedWidth = settings.getIntValue(widthKey, getWidth());
    const int storedHeight = settings.getIntValue(heightKey, getHeight());
    setSize(juce::jlimit(defaultWidth, maximumStoredSize, storedWidth),
            juce::jlimit(defaultHeight, maximumStoredSize, storedHeight));

    // A precondition of this editor: the processor has to run a Reverberation engine, since the
    // ranges below are read through this pointer.
    reverb = dynamic_cast<kelm::audio::Reverberation*>(pluginProcessor->getDspProcessor());
    jassert(reverb != nullptr);
    // A starting value for the graphs. The timer takes over the processor's rate once that differs
    // and the engine supports it.
    sampleRate = 44100.0;
    levelDifference = 0.0f;

    ignoreLevelsButton->setDrawable(createEmbeddedDrawable(EmbeddedSvg::padlock));
    lockLevelsButton->setDrawable(createEmbeddedDrawable(EmbeddedSvg::padlock));

    minFrequency = 10.0f;
    maxFrequency = (float)sampleRate * 0.5f;
    float minimum = 0.0f, maximum = 0.0f;
    reverb->getParameterRange(Rv::LowBoost, minimum, maximum);
    // The top of the decay graph. It has to be set before updateSampleRate(), which places the
    // handles and divides by it. If the maximum were 200, a boost of 100 would sit at half height.
    lowBoostMaximum = maximum;

    eqFrequencyAxis->setHorizontalLogarithmic();
    eqFrequencyAxis->setTitle(TRANS("Frequency (Hz)"));
    gainAxis->setTitle(TRANS("Gain (dB)"));

    updateSampleRate();

    // The low shelf's gain range scales the whole equalizer graph and its axis. Each band's gain
    // is still clamped to its own parameter's range in bandChanged().
    reverb->getParameterRange(Rv::PostLSGain, minimum, maximum);
    gainAxis->setRange((int)minimum, (int)maximum);
    equalizerEditor->addListener(static_cast<EqualizerCurveEditor::Listener*>(this));
    equalizerEditor->setGainRange(minimum, maximum);

    reverbTimeEditor->addListener(static_cast<CurveEditor::Listener*>(this));
    rtFrequencyAxis->setHorizontalLogarithmic();
    rtFrequencyAxis->setTitle(TRANS("Frequency (Hz)"));
    timeAxis->setTitle(TRANS("Decay (% of reverb time)"));
    timeAxis->setRange(0, juce::roundToInt(lowBoostMaximum));

    // The first read-back: it binds the sliders to their parameters and fills the other controls
    // and both graphs.
    updateControlsFromProcessor();

    pluginProcessor->addListener(static_cast<BasePlugInProcessor::Listener*>(this));

    // A missing setting counts as on. Without dontSendNotification the click handler would run,
    // flip the state back and push an undo state. As the handler is bypassed, the protected
    // parameters have to be updated explicitly below.
    ignoreLevelsButton->setToggleState(settings.getBoolValue(ignoreLevelsKey, true),
                                       juce::dontSendNotification);
    lockLevelsButton->setToggleState(settings.getBoolValue(lockLevelsKey, true), juce::dontSendNotification);
    updatePresetProtectedParameters();

    applyEqualizerColours();

    needsRefresh = false;
    startTimer(timerPeriodMs);
}

// Takes things down so that no callback meets a deleted child: first the listeners, then the
// timer, then the children. The settings are written in between, while the buttons that hold the
// two lock states still exist.
QuellarinAudioProcessorEditor::~QuellarinAudioProcessorEditor()
{
    // Off the processor's list first: a host thread may be notifying right now, and once this returns no
    // notification reaches this object.
    pluginProcessor->removeListener(static_cast<BasePlugInProcessor::Listener*>(this));
    header->removeListener(this);

    auto& settings = getSettings();
    settings.setValue(widthKey, getWidth());
    settings.setValue(heightKey, getHeight());
    settings.setValue(ignoreLevelsKey, ignoreLevelsButton->getToggleState());
    settings.setValue(lockLevelsKey, lockLevelsButton->getToggleState());

    stopTimer();
    // Offline, host changes made while this window was open only marked the expensive rebuilds for the next
    // tick, which will not come now: run them, or the last automation step before closing would stay
    // unheard. The host stops treating this window as open before deleting it, so later changes rebuild at
    // once. (In real time the processor's worker has them already.)
    if (reverb != nullptr)
        pluginProcessor->requestUpdate();

    // A deleted component removes itself from its parent. Doing this in the body means that the
    // editor's other members are still alive, among them resizeLimits, which the resizer points
    // to.
    lowerPanel.reset();
    upperPanel.reset();
    header.reset();
    timeAxis.reset();
    earlyReflectionsLevelSlider.reset();
    reverbLevelSlider.reset();
    reverbLevelLabel.reset();
    roomSizeSlider.reset();
    roomSizeLabel.reset();
    modulationRateSlider.reset();
    modulationRateLabel.reset();
    modulationDepthSlider.reset();
    modulationDepthLabel.reset();
    preDelaySlider.reset();
    preDelayLabel.reset();
    earlyReflectionsModeList.reset();
    earlyReflectionsModeLabel.reset();
    stereoSpreadSlider.reset();
    stereoSpreadLabel.reset();
    dryLevelSlider.reset();
    dryLevelLabel.reset();
    rtFrequencyAxis.reset();
    reverbTimeEditor.reset();
    gainAxis.reset();
    eqFrequencyAxis.reset();
    equalizerEditor.reset();
    reverbTimeEditorLabel.reset();
    equalizerLabel.reset();
    reverbTimeSlider.reset();
    reverbTimeLabel.reset();
    erLevelLabel.reset();
    dryToggle.reset();
    reverbToggle.reset();
    earlyReflectionsToggle.reset();
    ignoreLevelsButton.reset();
    lockLevelsButton.reset();
    resizer.reset();
}

//==============================================================================
// Window

void QuellarinAudioProcessorEditor::paint(juce::Graphics& g)
{
    if (theme != nullptr)
        theme->drawEditorBackground(g, getWidth(), getHeight());
}

// Computes the shared measures once, then resolves every table row against them. A child that
// depends on where another one ended up has to be corrected after the loop, as the ignore-levels
// button is.
void QuellarinAudioProcessorEditor::resized()
{
    if (header == nullptr)
        return; // the base sets a size before the children exist
    const int w = getWidth();
    const int h = getHeight();
    // Shares of the full height, header included; they add up to 1, so the lower panel ends at the
    // window's bottom edge. At 700 pixels u is 320 and l is 380: the upper panel covers 48 to 368
    // and the lower one starts at 380, which leaves a gap of 12.
    const int u = proportionOfHeight(0.4571f);
    const int l = proportionOfHeight(0.5429f);

    for (const ChildLayout& layout : childLayouts)
        layout.child(*this).setBounds(layout.x.resolve(w, h, u, l), layout.y.resolve(w, h, u, l),
                                      layout.width.resolve(w, h, u, l), layout.height.resolve(w, h, u, l));
    // After the header, which has placed its preset controls by now: the button sits just left of them.
    ignoreLevelsButton->setTopLeftPosition(header->getPreviousPresetButtonX() - 32,
                                           ignoreLevelsButton->getY());
}

//==============================================================================
// Bindings

void QuellarinAudioProcessorEditor::setParameterAndNotify(int dspIndex, float value)
{
    // Rebuilds wait for the timer: a drag costs at most one rebuild per tick.
    reverb->setParameter(dspIndex, value, false);
    // The call carries an index and no value, so the engine's parameter is set first.
    pluginProcessor->notifyHostOfParameter(dspIndex);
}

// Brings every control and both graphs to the engine's current values. The list and the toggles
// are set without notification, as their handlers would otherwise treat the read-back as a user
// edit, push an undo state and notify the host.
void QuellarinAudioProcessorEditor::updateControlsFromProcessor()
{
    if (reverb == nullptr)
        return;
    // The same call binds a slider the first time and refreshes it on later read-backs, so
    // attaching an already attached slider has to stay harmless.
    for (const SliderLayout& layout : sliderLayouts)
        (this->*layout.slider)->attachToParameter(pluginProcessor, reverb, layout.dspIndex, layout.updateNow);

    // Adds 1 to get from the parameter value to the item id and 0.5 so that the cast rounds
    // instead of cutting off. A stored 3.9999 becomes 5.4999 and then id 5, the item for 4; an
    // exact 3 becomes 4.5 and then id 4.
    earlyReflectionsModeList->setSelectedId((int)(reverb->getParameter(Rv::ERType) + 1.5f),
                                            juce::dontSendNotification);
    // The parameters say "bypassed" while the toggles say "enabled", so the sense is inverted: 0
    // ticks the box and 1 clears it. buttonClicked() holds the opposite mapping, and the two have
    // to agree.
    dryToggle->setToggleState(reverb->getParameter(Rv::BypassDrySignal) <= 0.5f, juce::dontSendNotification);
    reverbToggle->setToggleState(reverb->getParameter(Rv::BypassLateReverb) <= 0.5f,
                                 juce::dontSendNotification);
    earlyReflectionsToggle->setToggleState(reverb->getParameter(Rv::BypassER) <= 0.5f,
                                           juce::dontSendNotification);

    updateDecayHandles();
    updateDecayCurve();
    updateEqualizerBands();
    header->updatePresetLabel();
    needsRefresh = false;
}

// The argument is not needed, because the refresh reads everything. Several notifications between
// two ticks therefore collapse into one read-back.
void QuellarinAudioProcessorEditor::processorStateChanged(int)
{
    // Any thread: only the flag; the timer does the work on the message thread.
    needsRefresh = true;
}

// Runs on the message thread, which is why the components may be touched here and not in
// processorStateChanged().
void QuellarinAudioProcessorEditor::timerCallback()
{
    // A rate the engine refuses leaves it at the last one it took, and the graphs with it.
    const float rate = (float)pluginProcessor->getSampleRate();
    // JUCE reports a rate of 0 until the host has set one. Taking that over would put the upper
    // frequency limit at 0 and leave the logarithmic scale without a meaning, so the engine's own
    // check comes first.
    if (rate != (float)sampleRate && kelm::audio::isSupportedSampleRate(rate))
    {
        sampleRate = rate;
        updateSampleRate();
    }
    // Offline the changes made meanwhile are rebuilt here; in real time every change woke the processor's
    // worker already.
    if (!pluginProcessor->isRebuildingOnWorker())
        pluginProcessor->requestUpdate();
    // Tested last so that, offline, the controls and the decay curve are read after the rebuild
    // requested above.
    if (needsRefresh)
        updateControlsFromProcessor();
}

// Records the distance between the levels once, at the start of the drag. Measuring it again while
// dragging would take in any clamping at a range end and lose the distance the user had set. The
// undo state is also taken here, so a whole drag is undone in one step.
void QuellarinAudioProcessorEditor::sliderDragStarted(juce::Slider* slider)
{
    if (slider == dryLevelSlider.get() || slider == reverbLevelSlider.get())
        levelDifference = (float)(dryLevelSlider->getValue() - reverbLevelSlider->getValue());
    pluginProcessor->pushUndoState();
}

// Moves the other level slider so that dry minus reverb stays at levelDifference. Does nothing
// while the lock is off.
void QuellarinAudioProcessorEditor::followLevelLock(juce::Slider* moved)
{
    if (!lockLevelsButton->getToggleState())
        return;
    // The caller has to pass one of the two level sliders; anything other than the reverb slider
    // is treated as the dry one.
    ParameterSlider* other =
        moved == reverbLevelSlider.get() ? dryLevelSlider.get() : reverbLevelSlider.get();
    // The sign follows from the difference being dry minus reverb. With dry at -6 and reverb at
    // -10 it is 4: moving reverb to -12 asks for dry at -8, and moving dry to -2 asks for reverb
    // at -6.
    const double target = moved == reverbLevelSlider.get() ? moved->getValue() + levelDifference
                                                           : moved->getValue() - levelDifference;
    // The other slider clamps and snaps the value to its own range and interval, so at a range end the
    // difference is not kept. It writes its parameter and tells the host at once, but its listeners (this
    // editor) are not told: the coupling runs one way per user change, so the clamped slider never pushes
    // the one the user holds back to keep the old difference.
    const double before = other->getValue();
    other->setValue(target, juce::dontSendNotification);
    // Compared after clamping and snapping, so a slider already at its range end sends the host
    // nothing. The call is made by hand because setValue() with dontSendNotification skips it.
    if (other->getValue() != before)
        other->valueChanged();
}

// A slider writes its own parameter; what remains here are the effects on other controls. The
// level sliders may pull each other along, while room size and reverb time change the decay curve.
void QuellarinAudioProcessorEditor::sliderValueChanged(juce::Slider* slider)
{
    if (slider == reverbLevelSlider.get() || slider == dryLevelSlider.get())
        followLevelLock(slider);
    else if (slider == roomSizeSlider.get() || slider == reverbTimeSlider.get())
        updateDecayCurve();
}

// The box already shows the new choice, but the engine still holds the old one, so the undo state
// has to be taken before the parameter is written.
void QuellarinAudioProcessorEditor::comboBoxChanged(juce::ComboBox* box)
{
    pluginProcessor->pushUndoState();
    // The reverse of the id mapping in updateControlsFromProcessor(): "Hall 1" has id 3 and is
    // written as 2.
    if (box == earlyReflectionsModeList.get())
        setParameterAndNotify(Rv::ERType, (float)(box->getSelectedId() - 1));
}

void QuellarinAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    // Taken ahead of the dispatch, so that it precedes every parameter write in the branches
    // below.
    pluginProcessor->pushUndoState();
    // A juce::ToggleButton has already flipped when the click arrives, so its state is the one the
    // user wants. Ticked means not bypassed, hence 0.
    const auto bypassValue = [](juce::Button* toggle) { return toggle->getToggleState() ? 0.0f : 1.0f; };
    if (button == dryToggle.get())
    {
        setParameterAndNotify(Rv::BypassDrySignal, bypassValue(button));
    }
    else if (button == reverbToggle.get())
    {
        setParameterAndNotify(Rv::BypassLateReverb, bypassValue(button));
    }
    else if (button == earlyReflectionsToggle.get())
    {
        setParameterAndNotify(Rv::BypassER, bypassValue(button));
    }
    else if (button == ignoreLevelsButton.get())
    {
        // The lock buttons are flipped here by hand. The notification stays off because it would
        // count as another click and enter this handler again.
        button->setToggleState(!button->getToggleState(), juce::dontSendNotification);
        updatePresetProtectedParameters();
    }
    else if (button == lockLevelsButton.get())
    {
        button->setToggleState(!button->getToggleState(), juce::dontSendNotification);
        // Takes the present distance as the one to keep. With an older value the other slider
        // would jump on the next move after the lock is switched on.
        levelDifference = (float)(dryLevelSlider->getValue() - reverbLevelSlider->getValue());
    }
}

// Replaces the whole list each time, so with the button off an empty list lets presets change
// everything again. The indices are the engine's, not the host's. With the button on, the early
// reflections level and the other two bypass switches still follow the preset.
void QuellarinAudioProcessorEditor::updatePresetProtectedParameters()
{
    juce::Array<int> protectedIndices;
    if (ignoreLevelsButton->getToggleState())
        protectedIndices = {Rv::DryLevel, Rv::ReverbLevel, Rv::BypassDrySignal};
    pluginProcessor->setPresetProtectedParameters(protectedIndices);
}

// Returns the control for an engine parameter and, through colourId, the colour that marks it. The
// slider colour is set up front, so the list and the toggles are the cases that override it.
// Parameters edited in the graphs, such as the cut-off or the equalizer bands, have no control of
// their own and give null.
juce::Component* QuellarinAudioProcessorEditor::findHighlightTarget(int dspIndex, int& colourId) const
{
    colourId = juce::Slider::rotarySliderFillColourId;
    switch (dspIndex)
    {
    case Rv::DryLevel:
        return dryLevelSlider.get();
    case Rv::ReverbLevel:
        return reverbLevelSlider.get();
    case Rv::ReverbTime:
        return reverbTimeSlider.get();
    case Rv::PreDelay:
        return preDelaySlider.get();
    case Rv::RoomSize:
        return roomSizeSlider.get();
    case Rv::StereoSpread:
        return stereoSpreadSlider.get();
    case Rv::ModulationRate:
        return modulationRateSlider.get();
    case Rv::ModulationDepth:
        return modulationDepthSlider.get();
    case Rv::ERLevel:
        return earlyReflectionsLevelSlider.get();
    case Rv::ERType:
        colourId = juce::ComboBox::textColourId;
        return earlyReflectionsModeList.get();
    case Rv::BypassDrySignal:
        colourId = juce::ToggleButton::textColourId;
        return dryToggle.get();
    case Rv::BypassLateReverb:
        colourId = juce::ToggleButton::textColourId;
        return reverbToggle.get();
    case Rv::BypassER:
        colourId = juce::ToggleButton::textColourId;
        return earlyReflectionsToggle.get();
    default:
        return nullptr;
    }
}

void QuellarinAudioProcessorEditor::setControlHighlight(ParameterControlHighlightInfo info)
{
    // The index counts host parameters, and -1 or one past the end is dropped here. It has to be
    // converted to the engine's numbering before the lookup.
    if (!juce::isPositiveAndBelow(info.parameterIndex, pluginProcessor->getNumParameters()))
        return;
    int colourId = 0;
    auto* control = findHighlightTarget(pluginProcessor->getDspParameterIndex(info.parameterIndex), colourId);
    if (control == nullptr)
        return;
    // Ending a highlight takes the colour from the theme, because setColour() has overwritten the
    // component's own and nothing remembers what it was.
    const auto colour = info.isHighlighted ? info.suggestedColour : theme->findColour(colourId);
    control->setColour(colourId, colour);
}

// Tells the host which parameter lies under the mouse, in the host's numbering. A slider knows its
// own index, and the mode list is recognised by its component name, so that name has to stay
// unique among the children. Any other component gives -1, which JUCE takes as no parameter.
int QuellarinAudioProcessorEditor::getControlParameterIndex(juce::Component& component)
{
    if (auto* slider = dynamic_cast<ParameterSlider*>(&component))
        return slider->getParameterIndex();
    if (component.getName() == earlyReflectionsModeList->getName())
        return pluginProcessor->findParameterIndex(Rv::ERType);
    return -1;
}

void QuellarinAudioProcessorEditor::setTheme(int newThemeId)
{
    // The base goes first, because the two calls below pick their colours by the new theme id. The
    // colours are stored in the graphs, so a repaint alone would keep the old ones.
    BasePluginEditor::setTheme(newThemeId);
    updateDecayCurve();
    applyEqualizerColours();
}

//==============================================================================
// Graphs

float QuellarinAudioProcessorEditor::frequencyToProportion(float frequency) const
{
    // Position on a logarithmic axis, 0 at minFrequency and 1 at maxFrequency. With 10 and 22050
    // Hz, 100 Hz lies at about 0.30 and 470 Hz at about 0.5. The frequency has to be above zero;
    // outside the limits the result leaves 0 to 1.
    return std::log(frequency / minFrequency) / std::log(maxFrequency / minFrequency);
}

float QuellarinAudioProcessorEditor::proportionToFrequency(float proportion) const
{
    // The exact inverse of frequencyToProportion(): 0.5 gives 10 * sqrt(2205), about 470 Hz.
    // handleMoved() relies on the pair to go from a position to hertz and back.
    return minFrequency * std::pow(maxFrequency / minFrequency, proportion);
}

// Both graphs end at half the sample rate, the highest frequency a sampled signal can hold. The
// limits are set first, since everything placed on the axes afterwards is converted with them.
void QuellarinAudioProcessorEditor::updateSampleRate()
{
    minFrequency = 10.0f;
    maxFrequency = (float)sampleRate * 0.5f;
    equalizerEditor->setSampleRate((float)sampleRate);
    equalizerEditor->setMinimumFrequency(minFrequency);
    for (auto* axis : {eqFrequencyAxis.get(), rtFrequencyAxis.get()})
    {
        axis->setRange(juce::roundToInt(minFrequency), juce::roundToInt(sampleRate * 0.5));
        axis->repaint();
    }
    // Handles, grid and curve are stored as shares of the old frequency range, so they have to be
    // computed again for the new one.
    updateDecayHandles();
}

// Places the two handles from the engine's values rather than from the mouse, then rebuilds the
// grid and the curve. Every edit of the decay graph ends here, which makes the graph show what the
// engine accepted.
void QuellarinAudioProcessorEditor::updateDecayHandles()
{
    const float crossOver = reverb->getParameter(Rv::CrossOverFreq);
    const float lowBoost = reverb->getParameter(Rv::LowBoost);
    const float cutOff = reverb->getParameter(Rv::CutOffFreq);
    reverbTimeEditor->setHandle(crossOverHandle,
                                CurveHandle(frequencyToProportion(crossOver), lowBoost / lowBoostMaximum,
                                            12.0f, CurveHandle::circle, 0,
                                            CurveHandle::horizontalGuide | CurveHandle::verticalGuide,
                                            juce::Colour(0xffff0000), {}));
    // The cut-off has a frequency but no height, so its y is pinned to 1, the top of the graph,
    // and it gets just the vertical guide.
    reverbTimeEditor->setHandle(cutOffHandle,
                                CurveHandle(frequencyToProportion(cutOff), 1.0f, 24.0f, CurveHandle::triangle,
                                            0, CurveHandle::verticalGuide, juce::Colour(0xff008000), {}));

    // 20, 30, ... 100, 200, ... 1000, 2000, ...: the step grows once f reaches ten steps, before the sum.
    juce::Array<float> vertical;
    const double nyquist = sampleRate * 0.5;
    // The loop below adds its first line before testing anything, so this keeps the 20 Hz line out
    // when the range ends at or below it.
    if (nyquist > 20.0)
    {
        double f = 20.0, step = 10.0;
        do
        {
            vertical.add(frequencyToProportion((float)f));
            // At f = 90 the step stays 10 and the next line is 100. There 100 >= 10 * 10 holds,
            // the step becomes 100 and the next line is 200. At 44100 Hz the last line is 20000,
            // because 30000 lies past 22050.
            if (f >= 10.0 * step)
                step *= 10.0;
            f += step;
        } while (nyquist > f);
    }
    juce::Array<float> horizontal;
    // Tenths of the height; the edges at 0 and 1 get no line.
    for (int i = 1; i <= 9; ++i)
        horizontal.add((float)i / 10.0f);
    reverbTimeEditor->setGridLines(horizontal, vertical);

    updateDecayCurve();
    reverbTimeEditor->repaint();
}

// Draws the engine's decay time over frequency, with one sample for each pixel of the graph's
// width. The colours are chosen by theme id here because they are stored with the curve.
void QuellarinAudioProcessorEditor::updateDecayCurve()
{
    juce::Colour line, fill;
    if (themeId == 0)
    {
        line = juce::Colour(0xffffffff);
        fill = juce::Colour(0x33eeac18);
    }
    else if (themeId == 1)
    {
        // Fully transparent: this theme shows the filled area without an outline.
        line = juce::Colour(0x00000000);
        fill = juce::Colour(0xa0ec6400);
    }
    else
    {
        // Any other theme id leaves the previous curve in place, colours included.
        return;
    }

    const int n = reverbTimeEditor->getWidth();
    // A constant factor between samples gives equal distances on the logarithmic axis, so sample i
    // lands at i / n and the last one just short of the right edge. For a width of 500 and limits
    // of 10 and 22050 Hz the factor is about 1.0155. With a width of 0 the loop does not run and
    // the factor goes unused.
    const float ratio = std::pow(maxFrequency / minFrequency, 1.0f / (float)n);
    const float reverbTime = reverb->getParameter(Rv::ReverbTime);
    juce::Array<juce::Point<float>> points;
    points.ensureStorageAllocated(n);
    float f = minFrequency;
    for (int i = 0; i < n; ++i)
    {
        const float decay = reverb->getDecayTime(f);
        // The decay as a percentage of the reverb time, divided by the top of the axis. With a
        // reverb time of 2 s, a decay of 3 s and a maximum of 200, that is 150 / 200 = 0.75. The
        // division needs a reverb time above zero.
        points.add({frequencyToProportion(f), 100.0f * decay / (reverbTime * lowBoostMaximum)});
        f *= ratio;
    }
    Curve curve(points, line, fill, 1.5f);
    curve.fillBase = 0.0f;
    reverbTimeEditor->setCurve(decayCurve, curve);
    reverbTimeEditor->repaint();
}

void QuellarinAudioProcessorEditor::handleDragStarted(CurveEditor*, int, CurveHandle*)
{
    // Either graph, any handle: the state before the drag.
    pluginProcessor->pushUndoState();
}

// Turns a dragged position into parameter values. The clamped result goes back through the handle
// pointer, so the handle stops at the range's end instead of following the mouse beyond it.
void QuellarinAudioProcessorEditor::handleMoved(CurveEditor* sender, int id, CurveHandle* handle)
{
    // The equalizer's drags are written in bandChanged(), so its handle ids must not be taken for
    // the two decay handles.
    if (sender != reverbTimeEditor.get())
        return;
    float minimum = 0.0f, maximum = 0.0f;
    if (id == cutOffHandle)
    {
        reverb->getParameterRange(Rv::CutOffFreq, minimum, maximum);
        // Clamped in hertz because the parameter's range is in hertz; the position is then derived
        // from the result.
        const float f = juce::jlimit(minimum, maximum, proportionToFrequency(handle->x));
        handle->x = frequencyToProportion(f);
        setParameterAndNotify(Rv::CutOffFreq, f);
        // Cancels any vertical movement, so this handle slides along the top edge.
        handle->y = 1.0f;
        reverbTimeEditor->setValueText(hertzText(f));
    }
    else if (id == crossOverHandle)
    {
        reverb->getParameterRange(Rv::CrossOverFreq, minimum, maximum);
        const float f = juce::jlimit(minimum, maximum, proportionToFrequency(handle->x));
        handle->x = frequencyToProportion(f);
        setParameterAndNotify(Rv::CrossOverFreq, f);
        reverb->getParameterRange(Rv::LowBoost, minimum, maximum);
        // The height is a share of lowBoostMaximum: at a maximum of 200, a y of 0.6 means 120 %.
        // This handle therefore sets two parameters in one drag, and the host is told about each.
        const float g = juce::jlimit(minimum, maximum, lowBoostMaximum * handle->y);
        handle->y = g / lowBoostMaximum;
        setParameterAndNotify(Rv::LowBoost, g);
        reverbTimeEditor->setValueText(hertzText(f) + ", " + juce::String(g, 1) + " %");
    }
    // The decay depends on all three of these parameters, so the curve is redrawn along with the
    // handles.
    updateDecayHandles();
}

// A double-click on the crossover handle resets its boost and leaves its frequency where it is; on
// the other handle it resets the cut-off. The redraw then moves the handle to the new value.
void QuellarinAudioProcessorEditor::handleDoubleClicked(CurveEditor* sender, int id, CurveHandle*)
{
    if (sender != reverbTimeEditor.get())
        return;
    if (id == crossOverHandle)
        setParameterAndNotify(Rv::LowBoost, lowBoostReset);
    else if (id == cutOffHandle)
        setParameterAndNotify(Rv::CutOffFreq, cutOffReset);
    updateDecayHandles();
}

// Rebuilds the four bands from the engine. The band numbers are a fixed agreement with
// bandChanged() and bandReset(): 0 high-pass, 1 low shelf, 2 high shelf, 3 low-pass. Changing the
// order here means changing both switches too.
void QuellarinAudioProcessorEditor::updateEqualizerBands()
{
    const auto p = [this](int index) { return reverb->getParameter(index); };
    // Fills every field of a band. Width and resonance are constants because no parameter is read
    // for them, and the two pass filters get a gain of 0 for the same reason.
    const auto band = [](int type, float frequency, float gain, float slope, juce::uint32 colour)
    {
        EqualizerBand b;
        b.type = type;
        b.frequency = frequency;
        b.gain = gain;
        b.width = 1.0f;
        b.slope = slope;
        b.resonance = 0.0f;
        b.channel = EqualizerBand::allChannels;
        b.fixedSlope = false;
        b.colour = juce::Colour(colour);
        return b;
    };
    equalizerEditor->setBand(
        0, band(EqualizerBand::highPass, p(Rv::PostHPCutOff), 0.0f, p(Rv::PostHPSlope), 0xffff0000));
    equalizerEditor->setBand(1, band(EqualizerBand::lowShelf, p(Rv::PostLSCutOff), p(Rv::PostLSGain),
                                     p(Rv::PostLSSlope), 0xffee82ee));
    equalizerEditor->setBand(2, band(EqualizerBand::highShelf, p(Rv::PostHSCutOff), p(Rv::PostHSGain),
                                     p(Rv::PostHSSlope), 0xff0000ff));
    equalizerEditor->setBand(
        3, band(EqualizerBand::lowPass, p(Rv::PostLPCutOff), 0.0f, p(Rv::PostLPSlope), 0xff008000));
    equalizerEditor->repaint();
}

void QuellarinAudioProcessorEditor::bandChanged(EqualizerCurveEditor* sender, int bandIndex, EqualizerBand* b)
{
    if (sender != equalizerEditor.get())
        return;
    // Takes the field by reference and clamps it in place, so the graph's own band holds the value
    // the engine was given.
    const auto write = [this](int index, float& field)
    {
        float minimum = 0.0f, maximum = 0.0f;
        reverb->getParameterRange(index, minimum, maximum);
        field = juce::jlimit(minimum, maximum, field);
        setParameterAndNotify(index, field);
    };
    // Writes all parameters of the touched band, whichever field moved, so a shelf sends three
    // host notifications per change and a pass filter two. A gain on a pass filter has no
    // parameter and is not written.
    switch (bandIndex)
    {
    case 0:
        write(Rv::PostHPCutOff, b->frequency);
        write(Rv::PostHPSlope, b->slope);
        break;
    case 1:
        write(Rv::PostLSCutOff, b->frequency);
        write(Rv::PostLSGain, b->gain);
        write(Rv::PostLSSlope, b->slope);
        break;
    case 2:
        write(Rv::PostHSCutOff, b->frequency);
        write(Rv::PostHSGain, b->gain);
        write(Rv::PostHSSlope, b->slope);
        break;
    case 3:
        write(Rv::PostLPCutOff, b->frequency);
        write(Rv::PostLPSlope, b->slope);
        break;
    default:
        break;
    }
}

void QuellarinAudioProcessorEditor::bandReset(EqualizerCurveEditor* sender, int bandIndex)
{
    if (sender != equalizerEditor.get())
        return;
    // The reset goes through the processor, which counts parameters the host's way, so the
    // engine's index is translated first.
    const auto reset = [this](int dspIndex)
    { pluginProcessor->resetParameterToDefault(pluginProcessor->findParameterIndex(dspIndex), true); };
    switch (bandIndex)
    {
    case 0:
        reset(Rv::PostHPCutOff);
        break;
    case 1:
        // Frequency and gain go back to their defaults, while the slope keeps its value. The same
        // holds for the high shelf below.
        reset(Rv::PostLSCutOff);
        reset(Rv::PostLSGain);
        break;
    case 2:
        reset(Rv::PostHSCutOff);
        reset(Rv::PostHSGain);
        break;
    case 3:
        reset(Rv::PostLPCutOff);
        break;
    default:
        break;
    }
    // The reset changed the parameters behind the graph's back. Reading the bands again here shows
    // the result at once instead of at a later tick.
    updateEqualizerBands();
}

// Colours set on a component take precedence over those of the look-and-feel. Going from theme 1
// back to theme 0 therefore has to write the theme's colours over the fixed ones; leaving them out
// would keep the old fill.
void QuellarinAudioProcessorEditor::applyEqualizerColours()
{
    if (themeId == 0)
    {
        equalizerEditor->setColour(BaseTheme::equalizerLineColourId,
                                   theme->findColour(BaseTheme::equalizerLineColourId));
        equalizerEditor->setColour(BaseTheme::equalizerFillColourId,
                                   theme->findColour(BaseTheme::equalizerFillColourId));
    }
    else if (themeId == 1)
    {
        // The same transparent line and fill that updateDecayCurve() uses for this theme, so the
        // two graphs match. A change to one belongs in the other as well.
        equalizerEditor->setColour(BaseTheme::equalizerLineColourId, juce::Colour(0x00000000));
        equalizerEditor->setColour(BaseTheme::equalizerFillColourId, juce::Colour(0xa0ec6400));
    }
}

// Returns an owning raw pointer, as JUCE's createEditor() expects: whoever receives it deletes it.
// The processor has to outlive the editor, whose destructor still calls it.
juce::AudioProcessorEditor* createQuellarinEditor(QuellarinAudioProcessor& processor)
{
    return new QuellarinAudioProcessorEditor(processor);
}
