/*
 * Draws the editor's buttons and rotary knobs in one fixed palette, with every size derived from
 * the component's own pixel size. The free functions compute scales, colours, knob radii and
 * angles, and the three draw overrides only apply them, so the numbers can be checked without a
 * Graphics context. A knob is painted in layers from the outside in: tick ring, outer track with
 * its value arc, body, inner disc, then the pointer on top. Two boolean component properties on a
 * slider, "hideTicks" and "compactFill", drop the tick ring and move the value arc onto the body's
 * edge.
 */
#include "StillmereLookAndFeel.h"

namespace
{
const juce::Colour accentBlue { 0xff2793ff };
const juce::Colour tickColour { 0xff4b5968 };
const juce::Colour trackColour { 0xff28323d };
const juce::Colour bodyFill { 0xff10161d };
const juce::Colour bodyOutline { 0xff3b4856 };
const juce::Colour innerDiscFill { 0xff151c24 };
const juce::Colour innerDiscOutline { 0xff34414f };

// A missing property yields a void var, which reads as false, so a slider without the flag keeps
// the default look.
bool readFlag (const juce::Component& component, const char* name)
{
    return static_cast<bool> (component.getProperties()[name]);
}

juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path path;
    // The angles use the same clockwise-from-twelve convention as pointAtAngle, so arcs and ticks
    // line up.
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return path;
}

juce::PathStrokeType roundedStroke (float thickness)
{
    // Rounded caps give the ends of the value arc round tips.
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Rectangle<float> squareAround (juce::Point<float> centre, float radius)
{
    // fillEllipse and drawEllipse take a bounding box; this is the square that holds the circle.
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}
} // namespace

float buttonDrawingScale (float buttonHeight) noexcept
{
    // Height 42 gives 1.0; a 21-pixel button gives 0.5, clamped up to 0.6; a 100-pixel button
    // gives 2.38, clamped to 2.0.
    return juce::jlimit (0.6f, 2.0f, buttonHeight / 42.0f);
}

juce::Colour buttonFillColour (juce::Colour backgroundColour, bool highlighted, bool down)
{
    auto fill = backgroundColour;
    if (highlighted)
        fill = fill.brighter (0.08f);
    if (down)
        fill = fill.darker (0.1f);
    return fill;
}

juce::Colour buttonOutlineColour (juce::Colour textColour) noexcept
{
    // Any alpha the text colour had is replaced by 0xd9, 217 of 255.
    return textColour.withAlpha (static_cast<juce::uint8> (0xd9));
}

KnobGeometry knobGeometry (int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle) noexcept
{
    KnobGeometry geometry {};
    // The smaller side against 235 pixels: a 205-pixel knob gives about 0.87, while a 54-pixel
    // knob gives 0.23, clamped up to 0.6.
    const float k = juce::jlimit (0.6f, 2.0f, static_cast<float> (juce::jmin (width, height)) / 235.0f);
    geometry.scale = k;
    // For the 205-pixel knob, 10.5 pixels come off each side, leaving about 184, so the body
    // radius below is about 79.
    geometry.bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (12.0f * k);
    geometry.centre = geometry.bounds.getCentre();
    const float radius = 0.43f * juce::jmin (geometry.bounds.getWidth(), geometry.bounds.getHeight());
    geometry.bodyRadius = radius;
    // Linear in the slider position: 0.5 between 1.25π and 2.75π gives 2π, straight up.
    geometry.valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // The outer arc at radius plus 15k lies inside the tick band from plus 12k to plus 21k, and
    // the inner disc sits 14k inside the body.
    geometry.tickInnerRadius = radius + 12.0f * k;
    geometry.tickOuterRadius = radius + 21.0f * k;
    geometry.outerArcRadius = radius + 15.0f * k;
    geometry.innerDiscRadius = radius - 14.0f * k;
    geometry.pointerInnerRadius = 0.48f * radius;
    geometry.pointerOuterRadius = 0.78f * radius;
    return geometry;
}

float knobTickAngle (int tickIndex, float rotaryStartAngle, float rotaryEndAngle) noexcept
{
    // Divides by 28: tick 0 sits on the start angle, tick 28 on the end, tick 14 halfway;
    // knobTickCount must stay above 1.
    const float fraction = static_cast<float> (tickIndex) / static_cast<float> (knobTickCount - 1);
    return rotaryStartAngle + (rotaryEndAngle - rotaryStartAngle) * fraction;
}

juce::Point<float> pointAtAngle (juce::Point<float> centre, float radius, float angle) noexcept
{
    // Screen y grows downward, so angle 0 points straight up and π/2 points right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

StillmereLookAndFeel::StillmereLookAndFeel()
{
    // Defaults for controls that set no colour of their own; the editor overrides the profile
    // button and the switches on every tick.
    setColour (juce::Slider::rotarySliderFillColourId, accentBlue);
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff303a45));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff131920));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xff9ca8b7));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff131920));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffedf2f7));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x2e2793ff));
    setColour (juce::PopupMenu::highlightedTextColourId, accentBlue);
}

void StillmereLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float k = buttonDrawingScale (static_cast<float> (button.getHeight()));
    // Inset 0.8k so the 1.3k outline, which extends 0.65k outside the path, stays within the
    // bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (0.8f * k);

    g.setColour (buttonFillColour (backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle (area, 8.0f * k);

    // Taken from the text colour, so recolouring a button's text recolours its outline too.
    g.setColour (buttonOutlineColour (button.findColour (juce::TextButton::textColourOffId)));
    g.drawRoundedRectangle (area, 8.0f * k, 1.3f * k);
}

// The highlight and press flags are ignored: the text looks the same in every state.
void StillmereLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const float k = buttonDrawingScale (static_cast<float> (button.getHeight()));
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    g.setFont (juce::Font (juce::FontOptions (14.0f * k, juce::Font::bold)));
    // Text too wide for the button is cut short with an ellipsis.
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

void StillmereLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto geometry = knobGeometry (x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
    const float k = geometry.scale;
    const auto centre = geometry.centre;
    const float radius = geometry.bodyRadius;
    const bool compactFill = readFlag (slider, "compactFill");

    if (! readFlag (slider, "hideTicks"))
    {
        g.setColour (tickColour);
        for (int i = 0; i < knobTickCount; ++i)
        {
            const float tickAngle = knobTickAngle (i, rotaryStartAngle, rotaryEndAngle);
            g.drawLine ({ pointAtAngle (centre, geometry.tickInnerRadius, tickAngle),
                          pointAtAngle (centre, geometry.tickOuterRadius, tickAngle) },
                        2.0f * k);
        }
    }

    if (! compactFill)
    {
        g.setColour (trackColour);
        // The full track first, then the value portion from the start angle over it.
        g.strokePath (arcPath (centre, geometry.outerArcRadius, rotaryStartAngle, rotaryEndAngle), roundedStroke (7.0f * k));
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (arcPath (centre, geometry.outerArcRadius, rotaryStartAngle, geometry.valueAngle), roundedStroke (7.0f * k));
    }

    const auto body = squareAround (centre, radius);
    g.setColour (bodyFill);
    g.fillEllipse (body);
    g.setColour (bodyOutline);
    g.drawEllipse (body, 1.4f * k);

    const auto innerDisc = squareAround (centre, geometry.innerDiscRadius);
    g.setColour (innerDiscFill);
    g.fillEllipse (innerDisc);
    g.setColour (innerDiscOutline);
    g.drawEllipse (innerDisc, k);

    // Drawn after the body and its outline, on the body radius, so the arc covers the outline.
    if (compactFill)
    {
        g.setColour (accentBlue);
        g.strokePath (arcPath (centre, radius, rotaryStartAngle, geometry.valueAngle), roundedStroke (3.0f * k));
    }

    // The pointer is drawn last, from 0.48 to 0.78 of the body radius, so nothing covers it.
    g.setColour (accentBlue);
    g.drawLine ({ pointAtAngle (centre, geometry.pointerInnerRadius, geometry.valueAngle),
                  pointAtAngle (centre, geometry.pointerOuterRadius, geometry.valueAngle) },
                4.0f * k);
}
