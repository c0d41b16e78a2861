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

// The header's 83 x 32 PNG logo, decoded once through the image cache.
juce::Image getHeaderLogoImage();
