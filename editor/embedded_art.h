#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's embedded SVG images (icons drawn in black, so that IconButton can recolour them).
enum class EmbeddedSvg
{
    padlock,       // 128 x 96: the level-lock buttons
    undoArrow,     // 128 x 96
    redoArrow,     // 128 x 96
    arrowRight,    // 128 x 96: copy A to B
    arrowLeft,     // 128 x 96: copy B to A
    triangleRight, // 96 x 96: next preset
    triangleLeft,  // 96 x 96: previous preset
    menu,          // 128 x 96
    aboutLogo,     // the about box's logo
    headerWave,    // 400 x 60: the brushed-steel header's decoration
};

// A new drawable parsed from the embedded SVG text.
std::unique_ptr<juce::Drawable> createEmbeddedDrawable(EmbeddedSvg which);

// The editor's embedded bitmaps.
enum class EmbeddedBitmap
{
    steelTexture, // 350 x 350 JPEG: the brushed-steel theme's tiled background
    headerLogo,   // 83 x 32 PNG: the header's logo button
};

// One decoded copy of each embedded bitmap for everything that shows it: whoever draws one holds a
// juce::SharedResourcePointer<EmbeddedBitmaps>, and the copies go with the last holder, i.e. with the last
// editor. The editor keeps its bitmaps here and not in juce::ImageCache, whose purge timer outlives the
// editor and is still running when the framework shuts down at unload.
class EmbeddedBitmaps
{
  public:
    // Decoded on first use.
    juce::Image get(EmbeddedBitmap which);

  private:
    juce::CriticalSection lock;
    juce::Image images[2];
};

// The header's logo (decoded again unless an EmbeddedBitmaps holder is alive).
juce::Image getHeaderLogoImage();
