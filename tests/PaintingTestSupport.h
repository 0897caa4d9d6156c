#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Renders drawing code into an image and reads colours back, for the painting tests.
namespace painting_test_support
{
// Renders the given region of the design space at the given scale, over a known background.
inline juce::Image renderRegion (juce::Rectangle<float> region, float scale, juce::Colour background,
                                 const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (region.getWidth() * scale),
                       juce::roundToInt (region.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::translation (-region.getX(), -region.getY()).scaled (scale));
    draw (g);
    return image;
}

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
           + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

inline bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 4)
{
    return colourDistance (actual, expected) <= tolerance;
}

// The pixel of the area that differs most from the background: the ink of any text drawn there.
inline juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Colour strongest = background;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (colourDistance (pixel, background) > colourDistance (strongest, background))
                strongest = pixel;
        }
    return strongest;
}

inline int pixelsDifferingFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), background) > 8)
                ++count;
    return count;
}

inline juce::Colour over (juce::uint32 below, juce::uint32 above)
{
    return juce::Colour (below).overlaidWith (juce::Colour (above));
}

inline void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (STILLMERE_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace painting_test_support
