#pragma once

#include "editor/themes/steel_theme.h"
#include "kq_version.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The content of the about box: logo, maker, plug-in name, version, copyright notice and an OK button, on a
// fixed 400 x 240 area. It always draws itself with the brushed-steel theme, whatever the editor's theme is.
class AboutDialog : public juce::Component, public juce::Button::Listener
{
  public:
    static constexpr const char* versionNumber = kelm::productVersion;

    AboutDialog();
    ~AboutDialog() override;

    void setProductName(const juce::String& name);

    void paint(juce::Graphics& g) override;
    void resized() override;
    // OK hides the window the dialog sits in; the dialog deletes neither itself nor the window.
    void buttonClicked(juce::Button* button) override;

    juce::TextButton& getOkButton() { return *okButton; }
    juce::Label& getVersionLabel() { return *versionLabel; }
    juce::Label& getCopyrightLabel() { return *copyrightLabel; }
    juce::Label& getMakerLabel() { return *makerLabel; }
    juce::Label& getNameLabel() { return *nameLabel; }

  private:
    // Declared in the reverse order of destruction: the children go first, then the logo, the theme last.
    std::unique_ptr<SteelTheme> theme;
    std::unique_ptr<juce::Drawable> logo;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::Label> makerLabel;
    std::unique_ptr<juce::Label> copyrightLabel;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::TextButton> okButton;
};
