#include "editor/about_dialog.h"

#include "editor/embedded_art.h"

namespace
{
constexpr juce::uint32 okButtonColour = 0xffffda73;

std::unique_ptr<juce::Label> makeLabel(const juce::String& componentName, const juce::String& text,
                                       const juce::Font& font, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label>(componentName, text);
    label->setFont(font);
    label->setJustificationType(justification);
    label->setEditable(false, false, false);
    label->setColour(juce::Label::textColourId, juce::Colours::black);
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    return label;
}

// The maker and the name want their own face. The design's family is used where this system has it; elsewhere
// a family every supported system has (the setup installs it), so that the bold maker name is really bold and
// the name's metrics are known; the framework's default sans-serif face is the last resort.
juce::String headingFamily()
{
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const char* family : {"Segoe UI", "DejaVu Sans"})
        if (installed.contains(family))
            return family;
    return juce::Font::getDefaultSansSerifFontName();
}
} // namespace

AboutDialog::AboutDialog()
{
    okButton = std::make_unique<juce::TextButton>("okButton");
    okButton->setButtonText(TRANS("OK"));
    okButton->setColour(juce::TextButton::buttonColourId, juce::Colour(okButtonColour));
    okButton->setColour(juce::TextButton::buttonOnColourId, juce::Colour(okButtonColour));
    okButton->addListener(this);

    versionLabel = makeLabel("versionLabel", TRANS("#VERSION"), juce::Font(15.0f, juce::Font::plain),
                             juce::Justification::centredLeft);
    copyrightLabel = makeLabel("copyrightLabel", "Copyright (C) 2026 Kelm.\nAll rights reserved.",
                               juce::Font(14.0f, juce::Font::plain), juce::Justification::topLeft);
    const auto family = headingFamily();
    makerLabel = makeLabel("kelmLabel", TRANS("Kelm"), juce::Font(family, 26.0f, juce::Font::bold),
                           juce::Justification::bottomLeft);
    nameLabel = makeLabel("kelmLabel", TRANS("#NAME"), juce::Font(family, 48.0f, juce::Font::plain),
                          juce::Justification::centredLeft);

    for (juce::Component* child : {(juce::Component*)okButton.get(), (juce::Component*)versionLabel.get(),
                                   (juce::Component*)copyrightLabel.get(), (juce::Component*)makerLabel.get(),
                                   (juce::Component*)nameLabel.get()})
        addAndMakeVisible(child);

    setSize(400, 240);
    theme = std::make_unique<SteelTheme>();
    setLookAndFeel(theme.get());
    logo = createEmbeddedDrawable(EmbeddedSvg::aboutLogo);

    // The version belongs to the dialog; only the word is translated, the number is never part of a
    // translation.
    versionLabel->setText(TRANS("Version") + " " + versionNumber, juce::dontSendNotification);
}

AboutDialog::~AboutDialog()
{
    // Off the theme first, so that no child refers to it while the members are deleted.
    setLookAndFeel(nullptr);
}

void AboutDialog::setProductName(const juce::String& name)
{
    nameLabel->setText(name, juce::dontSendNotification);
}

void AboutDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    if (logo != nullptr)
        logo->drawWithin(g, {48.0f, 20.0f, 352.0f, 100.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void AboutDialog::resized()
{
    okButton->setBounds(288, 200, 94, 24);
    versionLabel->setBounds(16, 112, 368, 24);
    copyrightLabel->setBounds(16, 192, 256, 40);
    makerLabel->setBounds(16, 32, 368, 32);
    // The 48-pixel name needs more than 48 pixels with the label's border: the label reaches 4 pixels further
    // up and down, which keeps the text where a 48-pixel label would centre it and leaves its descenders
    // whole.
    nameLabel->setBounds(13, 60, 371, 56);
}

void AboutDialog::buttonClicked(juce::Button* button)
{
    if (button != okButton.get())
        return;
    if (auto* parent = getParentComponent())
        parent->setVisible(false);
}
