/*
 * Draws components into software images and measures or stores the result, so that editor tests
 * need no window. Tests take a picture with snapshot, read it through pixel or countNear, and keep
 * it through save, which hands over to writePng. The comparisons rest on channelDistance. The
 * desktop setting is separate and has to be made before JUCE's GUI starts.
 */
#include "editor_test_support.h"

#include <cstdio>
#include <cstdlib>

namespace editor_test
{
juce::Image snapshot(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

std::uint32_t pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

int channelDistance(juce::Colour a, juce::Colour b)
{
    // The 8-bit channels widen to int before the subtraction, so 10 - 250 gives -240 and a
    // distance of 240 instead of wrapping.
    return juce::jmax(std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha()));
}

int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance(image.getPixelAt(x, y), colour) <= tolerance)
                ++count;
    return count;
}

juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position, int clicks,
                         juce::ModifierKeys modifiers)
{
    // One time and one position serve for both the press and the event, which makes it a click
    // without a drag.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, clicks,
                            false);
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file appends, so the old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

void save(const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File(KQ_EDITOR_TEST_IMAGES).getChildFile(name + ".png");
    file.getParentDirectory().createDirectory();
    writePng(image, file);
}

void keepDesktopSettingsInMemory()
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
}

std::ostream& operator<<(std::ostream& out, const Argb& argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", (unsigned)argb.value);
    return out << text;
}
} // namespace editor_test
