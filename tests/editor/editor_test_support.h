#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <ostream>

namespace editor_test
{
// Renders the component (and its children) into a software image of its own size.
juce::Image snapshot(juce::Component& component);

// Renders a drawing function into a transparent software image of the given size.
template <typename Draw> juce::Image render(int width, int height, Draw&& draw)
{
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    draw(g);
    return image;
}

// The pixel as 0xAARRGGBB (not premultiplied).
std::uint32_t pixel(const juce::Image& image, int x, int y);

// The largest difference of one channel between two colours.
int channelDistance(juce::Colour a, juce::Colour b);

// How many pixels in the rectangle lie within the channel tolerance of the colour.
int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);

// A mouse event on the component at the position (in its coordinates) with the click count and modifiers.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position, int clicks = 1,
                         juce::ModifierKeys modifiers = {});

// Writes the image as a PNG file, replacing the file; false when it cannot be written.
bool writePng(const juce::Image& image, const juce::File& file);

// Writes the image as PNG into the build tree's editor_test_images folder (for looking at failures).
void save(const juce::Image& image, const juce::String& name);

// Call before the framework starts: its desktop set-up asks the system settings service for the display
// scale through a child process, which would leave that service's cache in the home folder; an in-memory
// back end answers the same without a file.
void keepDesktopSettingsInMemory();

// Colours print as hex in failure messages.
struct Argb
{
    std::uint32_t value;
    bool operator==(const Argb& other) const { return value == other.value; }
};
std::ostream& operator<<(std::ostream& out, const Argb& argb);
} // namespace editor_test
