#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing scale of a text button: its height against the 42-pixel design height, kept readable when
// small and sharp when large.
float buttonDrawingScale (float buttonHeight) noexcept;

// A button's fill for its hover and press state; hover brightens first, pressing then darkens.
juce::Colour buttonFillColour (juce::Colour backgroundColour, bool highlighted, bool down);

// The outline always shows the text colour at the same strong alpha, even for faded text.
juce::Colour buttonOutlineColour (juce::Colour textColour) noexcept;

// Every radius and thickness of a knob, derived from the knob's own pixel size.
struct KnobGeometry
{
    float scale;
    juce::Rectangle<float> bounds;
    juce::Point<float> centre;
    float bodyRadius;
    float valueAngle;
    float tickInnerRadius;
    float tickOuterRadius;
    float outerArcRadius;
    float innerDiscRadius;
    float pointerInnerRadius;
    float pointerOuterRadius;
};

KnobGeometry knobGeometry (int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle) noexcept;

// Angle of tick i of the knob's 29 ticks; the first and the last sit on the two end angles.
float knobTickAngle (int tickIndex, float rotaryStartAngle, float rotaryEndAngle) noexcept;

// A point on a circle, with angles running clockwise from twelve o'clock as for juce::Path arcs.
juce::Point<float> pointAtAngle (juce::Point<float> centre, float radius, float angle) noexcept;

inline constexpr int knobTickCount = 29;

class StillmereLookAndFeel : public juce::LookAndFeel_V4
{
public:
    StillmereLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StillmereLookAndFeel)
};
