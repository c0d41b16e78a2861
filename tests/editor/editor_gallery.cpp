// Renders every widget of the editor in each theme into PNG files, so that a reviewer can look at them:
//   editor_gallery [<folder>]     (default: ./gallery)
// Headless, through the software renderer; nothing here is compared against stored pictures.

#include "editor/about_dialog.h"
#include "editor/axis.h"
#include "editor/curve_editor.h"
#include "editor/embedded_art.h"
#include "editor/equalizer_curve_editor.h"
#include "editor/icon_button.h"
#include "editor/themes/dark_theme.h"
#include "editor/themes/steel_theme.h"
#include "editor_test_support.h"

#include <cstdio>

#if KQ_GALLERY_WITH_EDITOR_WINDOW
// Built only when the macro is nonzero, as is the call in main, so both guards must change
// together. Its result counts towards the exit code.
bool renderEditorWindow(const juce::File& folder); // editor_gallery_window.cpp: <theme>_editor.png
#endif

namespace
{
// A panel painted with the theme's editor background, so that widgets show as they do in the editor.
class Stage : public juce::Component
{
  public:
    // Keeps a reference to the theme and installs it as the look and feel that children inherit,
    // so the theme must outlive the stage.
    Stage(BaseTheme& theme, int width, int height) : theme(theme)
    {
        setLookAndFeel(&theme);
        setSize(width, height);
    }
    ~Stage() override
    {
        // Deletes the widgets while the theme is still installed, then detaches the theme. JUCE
        // expects no component to be using a look and feel when that object is destroyed.
        deleteAllChildren();
        setLookAndFeel(nullptr);
    }
    // Takes ownership: pass a pointer fresh from new, which the destructor deletes. Returns the
    // concrete type so that callers can go on configuring the widget in place.
    template <typename T> T& add(T* child, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible(child);
        child->setBounds(bounds);
        return *child;
    }
    void paint(juce::Graphics& g) override { theme.drawEditorBackground(g, getWidth(), getHeight()); }

  private:
    BaseTheme& theme;
};

using editor_test::snapshot;
using editor_test::writePng;

void buttons(Stage& stage)
{
    // Joined groups as the header has them, plain and toggled.
    const char* texts[] = {"A", "->", "B"};
    const int edges[] = {juce::Button::ConnectedOnRight,
                         juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                         juce::Button::ConnectedOnLeft};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 3; ++i)
        {
            // The 24 pixel step equals the button width, so neighbours touch at x = 40 and 64 and
            // the connected edges meet without a gap.
            auto& b = stage.add(new juce::TextButton(texts[i]), {16 + 24 * i, 16 + 40 * row, 24, 24});
            b.setConnectedEdges(edges[i]);
            // Only "A" in the second row is on, which shows a toggled button joined to a plain
            // one.
            b.setToggleState(row == 1 && i == 0, juce::dontSendNotification);
        }
    stage.add(new juce::TextButton("Default"), {112, 16, 160, 24});
    auto& disabled = stage.add(new juce::TextButton("Disabled"), {112, 56, 160, 24});
    disabled.setEnabled(false);

    // Every icon on an icon button; the second row toggled on.
    const EmbeddedSvg icons[] = {EmbeddedSvg::undoArrow,    EmbeddedSvg::redoArrow,
                                 EmbeddedSvg::arrowRight,   EmbeddedSvg::arrowLeft,
                                 EmbeddedSvg::triangleLeft, EmbeddedSvg::triangleRight,
                                 EmbeddedSvg::padlock,      EmbeddedSvg::menu};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 8; ++i)
        {
            // The last icon gets a 32 pixel wide button, the others 24. It ends at x = 272, clear
            // of the font button at 288.
            auto& b = stage.add(new IconButton("icon"), {16 + 32 * i, 96 + 40 * row, i == 7 ? 32 : 24, 24});
            b.setDrawable(createEmbeddedDrawable(icons[i]));
            b.setToggleState(row == 1, juce::dontSendNotification);
        }
    auto& font = stage.add(new IconButton("font"), {288, 96, 24, 24});
    font.setIconText(juce::String::charToString((juce::juce_wchar)0xf0e2));

    // Toggles and radio buttons.
    for (int i = 0; i < 3; ++i)
    {
        auto& t = stage.add(new juce::ToggleButton(i == 0   ? "Dry"
                                                   : i == 1 ? "Reverb"
                                                            : "Disabled"),
                            {16 + 100 * i, 176, 96, 24});
        // The third toggle is both on and disabled, so the tick is drawn in its disabled look too.
        t.setToggleState(i != 1, juce::dontSendNotification);
        t.setEnabled(i != 2);
        auto& r = stage.add(new juce::ToggleButton("Radio"), {16 + 100 * i, 208, 96, 24});
        // Radio groups work among siblings with the same id, so these three, all children of the
        // stage, exclude one another.
        r.setRadioGroupId(1);
        r.setToggleState(i == 0, juce::dontSendNotification);
    }
}

void sliders(Stage& stage)
{
    // Bottom, exact middle and top of the range set below: (-24 + 6) / 2 = -9.
    const double values[] = {-24.0, -9.0, 6.0};
    for (int i = 0; i < 3; ++i)
    {
        auto& s = stage.add(new juce::Slider(juce::Slider::LinearVertical, juce::Slider::TextBoxBelow),
                            {16 + 88 * i, 16, 80, 160});
        s.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 50, 20);
        // The range must come before the value. A new JUCE slider spans 0 to 10 and would clip -24
        // to 0.
        s.setRange(-24.0, 6.0, 0.1);
        s.setValue(values[i], juce::dontSendNotification);
    }
    for (int i = 0; i < 3; ++i)
    {
        auto& s = stage.add(new juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow),
                            {16 + 96 * i, 192, 88, 88});
        s.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 20);
        s.setRange(0.1, 16.0, 0.05);
        // One knob at its minimum, then two at the same value, so that the last pair differs only
        // in being enabled or disabled.
        s.setValue(i == 0 ? 0.1 : 4.0, juce::dontSendNotification);
        s.setEnabled(i != 2);
    }
    auto& h = stage.add(new juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
                        {288, 16, 200, 40});
    h.setRange(0.0, 1.0);
    h.setValue(0.3);
    auto& two = stage.add(new juce::Slider(juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox),
                          {288, 64, 200, 40});
    two.setRange(0.0, 1.0);
    // This style has two thumbs and no single value, so both ends are set in one call, after the
    // range that limits them.
    two.setMinAndMaxValues(0.2, 0.7, juce::dontSendNotification);
    auto& group = stage.add(new juce::GroupComponent("group", "Group"), {288, 120, 200, 100});
    (void)group;
    auto& combo = stage.add(new juce::ComboBox("earlyReflectionsModeList"), {288, 232, 200, 24});
    // Item ids must not be 0, which JUCE reserves for "nothing selected".
    combo.addItem("Hall 1", 1);
    combo.setSelectedId(1, juce::dontSendNotification);
}

void graphs(Stage& stage)
{
    auto& decay = stage.add(new CurveEditor(), {56, 16, 432, 192});
    decay.setGridLines({0.25f, 0.5f, 0.75f}, {0.2f, 0.4f, 0.6f, 0.8f});
    juce::Array<juce::Point<float>> points;
    // 51 points with x from 0 to 1 and y decaying exponentially: 0.75 at i = 0, about 0.36 at i =
    // 25 and about 0.27 at i = 50.
    for (int i = 0; i <= 50; ++i)
        points.add({(float)i / 50.0f, 0.25f + 0.5f * std::exp(-3.0f * (float)i / 50.0f)});
    // The curve takes its colours from DarkTheme whichever theme is being rendered, so it looks
    // alike in both sets of pictures.
    Curve curve(points, juce::Colour(DarkTheme::amber), juce::Colour(DarkTheme::amber).withAlpha(0.2f), 1.5f);
    decay.setCurve(0, curve);
    const int shapes[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
    {
        // Each handle has its own shape value, and the first three add one variation each: a
        // nonzero flag argument, a text, the selected state. Their positions are simply spread out
        // and don't follow the curve.
        CurveHandle handle(0.2f + 0.2f * (float)i, 0.5f + 0.1f * (float)i, 14.0f, shapes[i], i,
                           i == 0 ? 0x11 : 0, juce::Colour(0xff4682b4), i == 1 ? "M" : "");
        handle.selected = i == 2;
        decay.setHandle(i, handle);
    }
    // Ends at x = 56, the graph's left edge, and shares its top and height, so the scale lines up
    // with the plot.
    auto& time = stage.add(new Axis(), {12, 16, 44, 192});
    time.setRange(0, 200);
    time.setTitle("Decay (% of reverb time)");
    // Starts at the graph's bottom edge, 16 + 192 = 208, and reaches 16 pixels past the plot on
    // either side.
    auto& frequency = stage.add(new Axis(), {40, 208, 464, 40});
    frequency.setHorizontalLogarithmic();
    frequency.setRange(10, 22050);
    frequency.setTitle("Frequency (Hz)");

    auto& eq = stage.add(new EqualizerCurveEditor(), {56, 280, 432, 188});
    // The axes below repeat these limits by hand: 10 Hz up to half the sample rate, 44100 / 2 =
    // 22050, and -12 to 12 dB. Change them together, or the labels no longer match the plot.
    eq.setSampleRate(44100.0f);
    eq.setMinimumFrequency(10.0f);
    eq.setGainRange(-12.0f, 12.0f);
    struct Row
    {
        int type;
        float frequency, gain;
        int channel;
        juce::uint32 colour;
    };
    // One band of each type used here. The bell must stay at index 4, because the simulated mouse
    // press below picks its handle by that index.
    const Row bands[] = {{EqualizerBand::highPass, 40.0f, 0.0f, 0, 0xffe04040},
                         {EqualizerBand::lowShelf, 200.0f, 4.0f, 0, 0xff40a040},
                         {EqualizerBand::highShelf, 4000.0f, -5.0f, 0, 0xff4060e0},
                         {EqualizerBand::lowPass, 15000.0f, 0.0f, 0, 0xffc0a020},
                         {EqualizerBand::bell, 1000.0f, 6.0f, EqualizerBand::sideChannel, 0xffa040c0}};
    for (int i = 0; i < 5; ++i)
    {
        EqualizerBand band;
        band.type = bands[i].type;
        band.frequency = bands[i].frequency;
        band.gain = bands[i].gain;
        band.channel = bands[i].channel;
        band.colour = juce::Colour(bands[i].colour);
        eq.setBand(i, band);
    }
    // Select the bell through the mouse, as a user would.
    const auto handle = eq.getHandle(4);
    // Handle positions are proportions of the plot, while mouse events use component pixels. The
    // conversion puts the press on the handle's centre.
    const juce::Point<float> at(eq.proportionToX(handle.x), eq.proportionToY(handle.y));
    const auto now = juce::Time::getCurrentTime();
    // A single click without modifiers or dragging: the press position and time equal the current
    // ones, and the equaliser is both target and originator.
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &eq, &eq, now, at, now, 1, false);
    // Called directly, so no window or message loop is involved. No mouseUp follows, so the
    // picture is taken with the button still held.
    eq.mouseDown(press);
    auto& gain = stage.add(new Axis(), {12, 280, 44, 188});
    gain.setRange(-12, 12);
    gain.setTitle("Gain (dB)");
    auto& eqFrequency = stage.add(new Axis(), {40, 468, 464, 40});
    eqFrequency.setHorizontalLogarithmic();
    eqFrequency.setRange(10, 22050);
    eqFrequency.setTitle("Frequency (Hz)");
}

// Draws straight into an image without a component, using the theme's header painter and then the
// logo on top.
juce::Image header(BaseTheme& theme)
{
    juce::Image image(juce::Image::ARGB, 800, 40, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    theme.drawHeaderBackground(g, 800, 40, "Quellarin");
    // The logo box runs from y = -1 to 41 in a 40 pixel high image, so one row at the top and
    // bottom is clipped. The placement keeps the logo's proportions.
    g.drawImageWithin(getHeaderLogoImage(), 8, -1, 83, 42, juce::RectanglePlacement::centred);
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    editor_test::keepDesktopSettingsInMemory();
    // Declared before the themes and stages, so JUCE shuts down only after they have been
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it stands.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argc > 1 ? argv[1] : "gallery");
    folder.createDirectory();

    // Both themes live outside the loop, so they outlast every stage that refers to them.
    DarkTheme dark;
    SteelTheme steel;
    const std::pair<const char*, BaseTheme*> themes[] = {{"dark", &dark}, {"steel", &steel}};
    bool ok = true;
    for (const auto& [name, theme] : themes)
    {
        const juce::String prefix(name);
        {
            Stage stage(*theme, 800, 560);
            // &= evaluates its right side even when ok is already false, so one failed picture
            // doesn't stop the rest. With && the later ones would be skipped.
            ok &= writePng(snapshot(stage), folder.getChildFile(prefix + "_background.png"));
        }
        ok &= writePng(header(*theme), folder.getChildFile(prefix + "_header.png"));
        {
            // Stage sizes are fitted to the content: the buttons reach x = 312 and y = 232. A
            // widget placed further out needs a larger stage, or it is cut off.
            Stage stage(*theme, 340, 250);
            buttons(stage);
            ok &= writePng(snapshot(stage), folder.getChildFile(prefix + "_buttons.png"));
        }
        {
            Stage stage(*theme, 500, 300);
            sliders(stage);
            ok &= writePng(snapshot(stage), folder.getChildFile(prefix + "_sliders.png"));
        }
        {
            Stage stage(*theme, 510, 520);
            graphs(stage);
            ok &= writePng(snapshot(stage), folder.getChildFile(prefix + "_graphs.png"));
        }
        {
            // The about box draws with its own theme; shown inside each editor theme to make that visible.
            Stage stage(*theme, 420, 260);
            auto& about = stage.add(new AboutDialog(), {10, 10, 400, 240});
            about.setProductName("Quellarin");
            ok &= writePng(snapshot(stage), folder.getChildFile(prefix + "_about.png"));
        }
    }
#if KQ_GALLERY_WITH_EDITOR_WINDOW
    // Runs once, after the loop, and covers all themes itself.
    ok &= renderEditorWindow(folder);
#endif
    std::printf("%s: %s\n", ok ? "written" : "FAILED", folder.getFullPathName().toRawUTF8());
    // Nonzero if any picture failed, so a script can rely on the exit code.
    return ok ? 0 : 1;
}
