/*
 * Supplies the editor's icons and bitmaps from image data compiled into the program. SVG images
 * are looked up by enum value and parsed into a new drawable on each call, which the caller owns.
 * Bitmaps are decoded on first use and kept in the array of an EmbeddedBitmaps object, under its
 * lock.
 */
#include "editor/embedded_art.h"

#include "kq_resources.h"

namespace
{
struct Blob
{
    const char* data;
    int size;
};

Blob blobFor(EmbeddedSvg which)
{
    using namespace kq_resources;
    switch (which)
    {
    case EmbeddedSvg::padlock:
        return {lock_svg, lock_svgSize};
    case EmbeddedSvg::undoArrow:
        return {undo_svg, undo_svgSize};
    case EmbeddedSvg::redoArrow:
        return {redo_svg, redo_svgSize};
    case EmbeddedSvg::arrowRight:
        return {arrow_right_svg, arrow_right_svgSize};
    case EmbeddedSvg::arrowLeft:
        return {arrow_left_svg, arrow_left_svgSize};
    case EmbeddedSvg::triangleRight:
        return {triangle_right_svg, triangle_right_svgSize};
    case EmbeddedSvg::triangleLeft:
        return {triangle_left_svg, triangle_left_svgSize};
    case EmbeddedSvg::menu:
        return {menu_svg, menu_svgSize};
    case EmbeddedSvg::aboutLogo:
        return {about_logo_svg, about_logo_svgSize};
    case EmbeddedSvg::headerWave:
        return {header_wave_svg, header_wave_svgSize};
    }
    // Reached only for a value that is no enumerator; createEmbeddedDrawable turns the null data
    // into a null result.
    return {nullptr, 0};
}
} // namespace

std::unique_ptr<juce::Drawable> createEmbeddedDrawable(EmbeddedSvg which)
{
    const auto blob = blobFor(which);
    if (blob.data == nullptr)
        return nullptr;
    return juce::Drawable::createFromImageData(blob.data, (size_t)blob.size);
}

juce::Image EmbeddedBitmaps::get(EmbeddedBitmap which)
{
    const juce::ScopedLock hold(lock);
    auto& image = images[static_cast<int>(which)];
    // A failed decode leaves the slot null, so the next call tries again.
    if (image.isNull())
    {
        using namespace kq_resources;
        image = which == EmbeddedBitmap::steelTexture
                    ? juce::ImageFileFormat::loadFrom(brushed_steel_jpg, (size_t)brushed_steel_jpgSize)
                    : juce::ImageFileFormat::loadFrom(header_logo_png, (size_t)header_logo_pngSize);
    }
    // juce::Image is reference counted: the returned copy shares its pixels and outlives this
    // cache.
    return image;
}

juce::Image getHeaderLogoImage()
{
    return juce::SharedResourcePointer<EmbeddedBitmaps>()->get(EmbeddedBitmap::headerLogo);
}
