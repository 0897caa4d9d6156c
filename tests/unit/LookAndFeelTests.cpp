/*
 * Checks the editor's look and feel, both its pure geometry and colour helpers and the pixels it
 * actually paints. The helper tests compare scales, radii, angles and colours with worked numbers.
 * The pixel tests paint a real slider through KnobRendering or a real button through renderButton
 * onto a white ARGB image, then sample single pixels at known radii and angles. A pixel that a
 * shape covers fully is compared as an exact ARGB value, and one that a thin stroke only partly
 * covers goes through isNear. Each rendering attaches the look and feel only for the paint and
 * detaches it afterwards.
 */
#include "editor/StillmereLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Unpainted pixels read back as exactly this value, so equality with it proves nothing was drawn
// there.
const juce::Colour white { 0xffffffff };
const juce::Colour accent { 0xff2793ff };
// The sweep runs from 1.25π to 2.75π, 1.5π wide, so position 0.5 lands on 2π, straight up.
const float startAngle = juce::MathConstants<float>::pi * 1.25f;
const float endAngle = juce::MathConstants<float>::pi * 2.75f;

// Flooring both coordinates picks the pixel whose square contains the point, e.g. (117.5, 11.77)
// reads pixel (117, 11).
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    return image.getPixelAt (static_cast<int> (std::floor (point.x)), static_cast<int> (std::floor (point.y)));
}

// Draws a knob the way a slider of that size would be drawn, on white so that every drawn part shows.
struct KnobRendering
{
    // The flags become slider properties before the paint because the look and feel reads them
    // from the slider. The geometry is computed from the same arguments, so the tests can aim at
    // the drawn radii.
    KnobRendering (int size, float position, bool hideTicks, bool compactFill)
        : image (juce::Image::ARGB, size, size, true)
    {
        slider.setBounds (0, 0, size, size);
        if (hideTicks)
            slider.getProperties().set ("hideTicks", true);
        if (compactFill)
            slider.getProperties().set ("compactFill", true);
        slider.setLookAndFeel (&lookAndFeel);

        juce::Graphics g (image);
        g.fillAll (white);
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, startAngle, endAngle, slider);
        geometry = knobGeometry (0, 0, size, size, position, startAngle, endAngle);
    }

    // Detaches before the members go; lookAndFeel is declared before slider, so it is also
    // destroyed after it.
    ~KnobRendering() { slider.setLookAndFeel (nullptr); }

    // Samples the pixel at this radius from the knob's centre, with the angle measured clockwise
    // from twelve o'clock.
    juce::Colour at (float radius, float angle) const { return pixelAt (image, pointAtAngle (geometry.centre, radius, angle)); }

    StillmereLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::Image image;
    KnobGeometry geometry;
};

// Paints the whole component with its alpha level ignored, then detaches so the button keeps no
// pointer to a look and feel that may be destroyed first.
juce::Image renderButton (juce::TextButton& button, StillmereLookAndFeel& lookAndFeel, int width, int height)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (white);
    button.paintEntireComponent (g, true);
    button.setLookAndFeel (nullptr);
    return image;
}

// Thin strokes cover their edge pixels only partly.
bool isNear (juce::Colour a, juce::Colour b)
{
    // Alpha is not compared, and each colour channel may differ by up to 24.
    return std::abs (a.getRed() - b.getRed()) <= 24 && std::abs (a.getGreen() - b.getGreen()) <= 24
        && std::abs (a.getBlue() - b.getBlue()) <= 24;
}

// Requires exact ARGB equality over a's size and stops at the first difference; both images here
// come from renderButton at equal sizes.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (LookAndFeel, ButtonScaleFollowsHeightWithinItsClamps)
{
    const struct
    {
        float height, scale;
    } cases[] = { { 21.0f, 0.6f }, { 25.2f, 0.6f }, { 29.0f, 29.0f / 42.0f }, { 42.0f, 1.0f }, { 84.0f, 2.0f }, { 100.0f, 2.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (buttonDrawingScale (c.height), c.scale) << c.height;
}

TEST (LookAndFeel, OutlineReplacesTheTextAlphaAndFillMovesWithHoverAndPress)
{
    // The outline keeps the RGB of the text colour and always takes alpha 0xd9, even from fully
    // transparent input.
    EXPECT_EQ (buttonOutlineColour (juce::Colour (0xff2793ff)).getARGB(), 0xd92793ffu);
    EXPECT_EQ (buttonOutlineColour (juce::Colour (0x59ff4e57)).getARGB(), 0xd9ff4e57u);
    EXPECT_EQ (buttonOutlineColour (juce::Colour (0x00000000)).getARGB(), 0xd9000000u);

    const juce::Colour base (0xff131920);
    EXPECT_EQ (buttonFillColour (base, false, false), base);
    // Hover brightens by 0.08 and press darkens by 0.1. With both, the brightening comes first,
    // and the input's alpha survives, as the 0x2e check shows.
    EXPECT_EQ (buttonFillColour (base, true, false), base.brighter (0.08f));
    EXPECT_EQ (buttonFillColour (base, false, true), base.darker (0.1f));
    EXPECT_EQ (buttonFillColour (base, true, true), base.brighter (0.08f).darker (0.1f));
    EXPECT_EQ (buttonFillColour (juce::Colour (0x2eff4e57), true, true).getAlpha(), 0x2e);
}

TEST (LookAndFeel, ButtonsWithoutColoursOfTheirOwnUseTheTable)
{
    StillmereLookAndFeel lookAndFeel;
    juce::TextButton button ("BYPASS");
    const auto image = renderButton (button, lookAndFeel, 112, 34);
    // At mid-height and left of the label, this pixel shows the table's button colour as fill.
    EXPECT_EQ (image.getPixelAt (8, 17).getARGB(), 0xff131920u);

    // Bold text in the table's text colour: the stems of the letters are solid.
    int textPixels = 0;
    // Columns 20 to 91 span the label; counting exact matches finds solid text pixels, not just
    // antialiased edges.
    for (int y = 0; y < 34; ++y)
        for (int x = 20; x < 92; ++x)
            textPixels += image.getPixelAt (x, y).getARGB() == 0xff9ca8b7u ? 1 : 0;
    EXPECT_GT (textPixels, 10);

    // The switch's on colour is left to the dark scheme unless the switch sets its own.
    juce::LookAndFeel_V4 base;
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), base.findColour (juce::TextButton::buttonOnColourId));
}

TEST (LookAndFeel, ButtonIsFilledInsetWithOutlineAndUndimmedText)
{
    StillmereLookAndFeel lookAndFeel;
    juce::TextButton button ("TAIL");
    // The button's own colours override the table, so fill, on colour and text can each be told
    // apart below.
    const juce::Colour fill (0xff204060);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff602040));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffff00));

    // At 42 pixels the 1.3 outline runs from 0.15 to 1.45 around an area inset by 0.8.
    const auto off = renderButton (button, lookAndFeel, 200, 42);
    // Column 0 spans 0 to 1, and the outline covers 0.15 to 1 of it, so its red is mostly the
    // outline's rather than the fill's low red.
    EXPECT_GT (off.getPixelAt (0, 21).getRed(), 0xa0) << "the first column is mostly outline";
    // Column 2 starts past the outline's 1.45 edge, inside the fill.
    EXPECT_EQ (off.getPixelAt (2, 21), fill);
    EXPECT_EQ (off.getPixelAt (30, 21), fill);
    // The corner pixel lies outside the rounded outline and keeps the white background.
    EXPECT_EQ (off.getPixelAt (0, 0), white) << "rounded corner";

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = renderButton (button, lookAndFeel, 200, 42);
    EXPECT_EQ (on.getPixelAt (30, 21).getARGB(), 0xff602040u) << "a switch that is on shows its on colour";

    button.setToggleState (false, juce::dontSendNotification);
    button.setEnabled (false);
    // Disabling must not dim anything: the image matches the enabled off image pixel for pixel.
    EXPECT_TRUE (sameImage (renderButton (button, lookAndFeel, 200, 42), off)) << "a disabled button is drawn unchanged";
}

TEST (LookAndFeel, TallButtonsStopGrowingTheirOutline)
{
    StillmereLookAndFeel lookAndFeel;
    juce::TextButton button;
    const juce::Colour fill (0xff204060);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffff00));

    // Capped at twice the design scale, the outline ends at 2.9 pixels; unclamped it would reach 3.45.
    const auto image = renderButton (button, lookAndFeel, 300, 100);
    // Height 100 is clamped to scale 2, giving an inset of 1.6 and a width of 2.6. That leaves
    // column 2 partly outline and column 3 pure fill.
    EXPECT_NE (image.getPixelAt (2, 50), fill);
    EXPECT_EQ (image.getPixelAt (3, 50), fill);
}

TEST (LookAndFeel, KnobGeometryAtDesignAndCompactSizes)
{
    // 235 is the design size, so the scale is 1 and the centre is at half the side. valueAngle at
    // 0.5 is 1.25π + 0.5 × 1.5π = 2π.
    const auto large = knobGeometry (0, 0, 235, 235, 0.5f, startAngle, endAngle);
    EXPECT_FLOAT_EQ (large.scale, 1.0f);
    EXPECT_FLOAT_EQ (large.centre.x, 117.5f);
    EXPECT_FLOAT_EQ (large.centre.y, 117.5f);
    EXPECT_NEAR (large.bodyRadius, 90.73f, 1e-4f);
    EXPECT_NEAR (large.tickInnerRadius, 102.73f, 1e-4f);
    EXPECT_NEAR (large.tickOuterRadius, 111.73f, 1e-4f);
    EXPECT_NEAR (large.outerArcRadius, 105.73f, 1e-4f);
    EXPECT_NEAR (large.innerDiscRadius, 76.73f, 1e-4f);
    EXPECT_NEAR (large.pointerInnerRadius, 43.5504f, 1e-3f);
    EXPECT_NEAR (large.pointerOuterRadius, 70.7694f, 1e-3f);
    EXPECT_FLOAT_EQ (large.valueAngle, juce::MathConstants<float>::twoPi);

    // 54/235 ≈ 0.23 is floored to 0.6. The centre is the middle of the bounds, 798 + 27 = 825, and
    // position 0 leaves valueAngle on the start angle.
    const auto compact = knobGeometry (798, 552, 54, 54, 0.0f, startAngle, endAngle);
    EXPECT_FLOAT_EQ (compact.scale, 0.6f);
    EXPECT_NEAR (compact.bounds.getWidth(), 39.6f, 1e-4f);
    EXPECT_FLOAT_EQ (compact.centre.x, 825.0f);
    EXPECT_NEAR (compact.bodyRadius, 17.028f, 1e-4f);
    EXPECT_NEAR (compact.innerDiscRadius, 8.628f, 1e-4f);
    EXPECT_FLOAT_EQ (compact.valueAngle, startAngle);

    // The smaller side decides, and very large knobs stop growing their strokes at twice the design.
    EXPECT_FLOAT_EQ (knobGeometry (0, 0, 470, 300, 0.0f, startAngle, endAngle).scale, 300.0f / 235.0f);
    EXPECT_FLOAT_EQ (knobGeometry (0, 0, 600, 600, 0.0f, startAngle, endAngle).scale, 2.0f);
}

TEST (LookAndFeel, TicksSpanBothEndAngles)
{
    // With tick 14 on 2π and the last tick on the end angle, tick 14 sits halfway along the sweep.
    EXPECT_FLOAT_EQ (knobTickAngle (0, startAngle, endAngle), startAngle);
    EXPECT_FLOAT_EQ (knobTickAngle (14, startAngle, endAngle), juce::MathConstants<float>::twoPi);
    EXPECT_FLOAT_EQ (knobTickAngle (knobTickCount - 1, startAngle, endAngle), endAngle);

    // Twelve o'clock is up and angles grow clockwise.
    const auto right = pointAtAngle ({ 10.0f, 10.0f }, 5.0f, juce::MathConstants<float>::halfPi);
    EXPECT_NEAR (right.x, 15.0f, 1e-5f);
    EXPECT_NEAR (right.y, 10.0f, 1e-5f);
    const auto up = pointAtAngle ({ 10.0f, 10.0f }, 5.0f, 0.0f);
    EXPECT_NEAR (up.y, 5.0f, 1e-5f);
}

TEST (LookAndFeel, FullKnobDrawsTicksOuterArcsBodyAndPointer)
{
    const float top = juce::MathConstants<float>::twoPi;
    const KnobRendering full (235, 1.0f, false, false);
    const auto& g = full.geometry;

    // 110.9 lies in the tick band, 102.73 to 111.73, but past the outer arc at 105.73.
    EXPECT_EQ (full.at (110.9f, top).getARGB(), 0xff4b5968u) << "tick beyond the outer arc";
    EXPECT_EQ (full.at (g.outerArcRadius, top), accent) << "value arc over the track";
    EXPECT_EQ (full.at (g.outerArcRadius, endAngle - 0.05f), accent);
    // 40 is inside the inner disc (76.73) and short of the pointer's start at 43.55, and the extra
    // 0.5 radians keeps the sample off the pointer's line.
    EXPECT_EQ (full.at (40.0f, top + 0.5f).getARGB(), 0xff151c24u) << "inner disc";
    EXPECT_EQ (full.at (84.0f, top).getARGB(), 0xff10161du) << "body ring outside the inner disc";
    // 0.63 × 90.73 ≈ 57.2 falls inside the pointer's span of 43.55 to 70.77.
    EXPECT_EQ (full.at (0.63f * g.bodyRadius, endAngle), accent) << "pointer on the end angle";
    EXPECT_EQ (full.at (0.63f * g.bodyRadius, startAngle).getARGB(), 0xff151c24u);
    // 98 lies in the gap between the body's edge at 90.73 and the outer arc at 105.73.
    EXPECT_EQ (full.at (98.0f, top), white) << "nothing between the body and the arc";

    const KnobRendering empty (235, 0.0f, false, false);
    // Position 0 draws no value arc, so the arc radius at the top shows the track colour.
    EXPECT_EQ (empty.at (g.outerArcRadius, top).getARGB(), 0xff28323du) << "only the track at position 0";
    EXPECT_EQ (empty.at (0.63f * g.bodyRadius, startAngle), accent);
    EXPECT_EQ (empty.at (0.63f * g.bodyRadius, endAngle).getARGB(), 0xff151c24u);
}

TEST (LookAndFeel, KnobPropertiesRemoveTicksAndSwapTheArcs)
{
    const float top = juce::MathConstants<float>::twoPi;
    // This angle is half of a 1.5π/28 step past the top, so the sample misses the tick at 2π but
    // stays on the outer arc.
    const float betweenTicks = top + 0.5f * (endAngle - startAngle) / 28.0f;

    const KnobRendering plain (235, 1.0f, false, false);
    EXPECT_EQ (plain.at (plain.geometry.outerArcRadius, betweenTicks), accent);
    // Without compactFill, the body's edge carries no accent arc.
    EXPECT_FALSE (isNear (plain.at (plain.geometry.bodyRadius + 0.5f, top), accent));

    const KnobRendering noTicks (235, 1.0f, true, false);
    // hideTicks clears the tick band but keeps the outer arcs.
    EXPECT_EQ (noTicks.at (110.9f, top), white);
    EXPECT_EQ (noTicks.at (noTicks.geometry.outerArcRadius, betweenTicks), accent);

    const KnobRendering compact (235, 1.0f, false, true);
    // compactFill alone keeps the ticks, drops the outer arcs and draws the value arc on the
    // body's edge instead.
    EXPECT_EQ (compact.at (110.9f, top).getARGB(), 0xff4b5968u);
    EXPECT_EQ (compact.at (compact.geometry.outerArcRadius, betweenTicks), white) << "no outer arcs";
    EXPECT_EQ (compact.at (compact.geometry.bodyRadius + 0.5f, top), accent) << "thin arc on the body's edge";

    // The tail-length knob at its design size: both properties, the 0.6 floor on its scale.
    const KnobRendering tail (54, 1.0f, true, true);
    EXPECT_TRUE (isNear (tail.at (tail.geometry.bodyRadius, top), accent));
    // Four pixels outside the body there is neither outer arc nor tick.
    EXPECT_EQ (tail.at (tail.geometry.bodyRadius + 4.0f, top), white);
    EXPECT_TRUE (isNear (tail.at (0.63f * tail.geometry.bodyRadius, endAngle), accent));
}

TEST (LookAndFeel, ColourTableOverridesTheDarkScheme)
{
    StillmereLookAndFeel lookAndFeel;
    const struct
    {
        int id;
        juce::uint32 argb;
    } table[] = {
        { juce::Slider::rotarySliderFillColourId, 0xff2793ff },
        { juce::Slider::rotarySliderOutlineColourId, 0xff303a45 },
        { juce::TextButton::buttonColourId, 0xff131920 },
        { juce::TextButton::textColourOffId, 0xff9ca8b7 },
        { juce::PopupMenu::backgroundColourId, 0xff131920 },
        { juce::PopupMenu::textColourId, 0xffedf2f7 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x2e2793ff },
        { juce::PopupMenu::highlightedTextColourId, 0xff2793ff },
    };
    // std::hex makes a failure message print the colour id in hex.
    for (const auto& entry : table)
        EXPECT_EQ (lookAndFeel.findColour (entry.id).getARGB(), entry.argb) << std::hex << entry.id;

    // Every other id keeps the base's dark scheme.
    juce::LookAndFeel_V4 base;
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), base.findColour (juce::TextButton::buttonOnColourId));
}
